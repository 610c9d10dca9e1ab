// Reading the engine3D section of the project script: each scene element is converted
// from ASE when it asks for it, loaded, and configured by its engine script.
#include "VEK_EngineScript.h"
#include "VEK_ImportPluginLibrary.h"
#include "VEK_Scene.h"
#include "VEK_ScriptDocument.h"
#include "VEK_ScriptLog.h"
#include "VEK_ScriptNumber.h"
#include "VEK_ShowFiles.h"
#include "vekFrameWork.h"

#include "vekPlatform.h"

#include <tinyxml.h>

#include <cstdlib>
#include <cstring>
#include <string>
#include <sys/stat.h>

namespace {
constexpr const char* kScriptLog = "XMLScriptError.LOG";
constexpr const char* kCaption = "XML parser";

// Any address inside the engine: the plug-in is loaded from the folder of the module
// that holds it.
const void* EngineModuleAddress() { return reinterpret_cast<const void*>(&EngineModuleAddress); }

bool FileExists(const char* path)
{
    struct stat info;
    return path && ::stat(path, &info) == 0 && S_ISREG(info.st_mode);
}

// The import plug-in while one script is parsed: loaded at the start, unloaded at the end.
class PluginLibrary {
public:
    PluginLibrary(FrameWork& frameWork, const std::string& fileName)
        : frameWork_(frameWork), library_(EngineModuleAddress(), fileName)
    {
        frameWork_.pluginModule = library_.module();
    }
    ~PluginLibrary() { frameWork_.pluginModule = nullptr; }
    PluginLibrary(const PluginLibrary&) = delete;
    PluginLibrary& operator=(const PluginLibrary&) = delete;

    // True when the plug-in is there (after one message per parse when it is not).
    bool available()
    {
        if (library_.loaded()) return true;
        if (!reported_) {
            reported_ = true;
            const std::string text = "vek engine: the import plug-in " + library_.path() + " could not be loaded (" +
                                     library_.loadError() + "); scenes load from their existing binary scene files.";
            plat::ShowMessage(kCaption, text.c_str());
        }
        return false;
    }
    bool convert(const char* ase, const char* file, const ImportConversion& settings) const
    {
        return library_.convert(ase, file, settings);
    }

private:
    FrameWork& frameWork_;
    ImportPluginLibrary library_;
    bool reported_ = false;
};

// What a scene element asks of its conversion: the one animation to keep (animation="NAME")
// and the source's up axis (up="z" for a Z-up file; anything else is Y up).
ImportConversion ConversionOf(const TiXmlElement& element)
{
    ImportConversion settings;
    if (const char* animation = element.Attribute("animation")) settings.animation = animation;
    if (const char* up = element.Attribute("up"); up && std::strcmp(up, "z") == 0) settings.upAxis = 'z';
    return settings;
}

// Converts ase into file. The plug-in has shown why a conversion failed; what the engine
// does next goes to the log. False when the conversion failed and no file of an earlier
// one is there to load.
bool ConvertScene(PluginLibrary& library, const char* name, const char* ase, const char* file,
                  const ImportConversion& settings, ScriptLog& log)
{
    const std::string refusal = showfiles::WriteRefusal(file);
    if (!refusal.empty()) {
        // The converted file would be written outside the show's folder: nothing is
        // written, and a file there is not taken for the scene either.
        const std::string text = std::string("vek engine: scene '") + (name ? name : "") + "' is not converted and not loaded: file=\"" +
                                 file + "\" " + refusal + ".";
        plat::ShowMessage(kCaption, text.c_str());
        return false;
    }
    if (!library.available()) return true;   // the scene loads from its existing file, as without import
    if (library.convert(ase, file, settings)) return true;
    const bool earlier = FileExists(file);
    const std::string text = std::string("vek engine: scene '") + (name ? name : "") + "' could not be converted from " +
                             ase + (earlier ? "; it loads from the existing " + std::string(file) + "."
                                            : "; there is no " + std::string(file) + " to load.");
    log.line(text);
    return earlier;
}

void ReadSceneElement(FrameWork& frameWork, PluginLibrary& library, const TiXmlElement& element, ScriptLog& log,
                      const char* scriptPath)
{
    const char* name = element.Attribute("name");
    const char* file = element.Attribute("file");
    const char* ase = element.Attribute("ASE");
    const char* import = element.Attribute("import");
    if (!name) plat::ShowMessage(kCaption, "vek engine: Fatal Error,No Logid name supplied, DLL clients may cause errors!");
    if (!file) plat::ShowMessage(kCaption, "vek engine: Fatal Error,No binary Scene file supplied!");
    const bool wantsImport = import && ScriptInt(import) == 1;
    bool loadable = file != nullptr;   // no file: nothing to write to or load
    if (ase && wantsImport) {
        if (file) loadable = ConvertScene(library, name, ase, file, ConversionOf(element), log);
    } else if (wantsImport) {
        plat::ShowMessage(kCaption, "vek engine: Fatal Error, ASE file does not exist!");
    }
    const std::string sceneName = name ? name : "";
    if (!loadable) return;
    frameWork.LoadScene(file, sceneName);
    if (Scene* scene = frameWork.findScene(sceneName)) {
        scene->scriptPath = scriptPath;   // where the camera recorder names its camera file
        ApplyScript(*scene, element, log);
    }
}
}  // namespace

void FrameWork::parseScript(const char* path)
{
    PluginLibrary library(*this, pluginFile);
    TiXmlDocument document(path ? path : "");
    if (const char* error = LoadScriptDocument(document, path)) {   // also refuses scripts nested too deep
        WriteScriptErrorLog(kScriptLog, error, ScriptErrorRow(document), ScriptErrorColumn(document));
        return;
    }
    ScriptLog log(kScriptLog);
    const TiXmlElement* root = document.FirstChildElement("demoproject");
    const TiXmlElement* section = root ? root->FirstChildElement("engine3D") : nullptr;
    if (!section) {
        log.line(std::string(path) + ": no demoproject/engine3D section; no 3D scene is loaded.");
        return;
    }
    for (const TiXmlElement* scene = section->FirstChildElement("scene"); scene;
         scene = scene->NextSiblingElement("scene"))
        ReadSceneElement(*this, library, *scene, log, path);
}

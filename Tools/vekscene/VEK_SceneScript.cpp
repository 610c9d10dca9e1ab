/*
 * Shows what the engine3D section of a project script does to one scene without drawing it.
 * ShowSceneScript loads the script and finds the scene elements of that name. It loads the first
 * one's scene file as the engine would, without GL, and runs ApplyScript on it for each element
 * with a trace hook and a log callback. The hook fills a ScriptEffects with every key and value
 * set per record, and the callback fills it with log lines. PrintScene then walks the scene's
 * records in file order and prints what the script set on each.
 */
#include "VEK_SceneScript.h"

#include "VEK_EngineScript.h"
#include "VEK_Scene.h"
#include "VEK_ScriptDocument.h"
#include "VEK_ScriptNumber.h"
#include "vekPlatform.h"

#include <tinyxml.h>

#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace {
namespace fs = std::filesystem;

enum ExitStatus { kShown = 0, kUnreadable = 1 };

// What the script set on each record, in the order it set it, and the lines it logged.
struct ScriptEffects {
    // Keyed by record address, so the entries mean something only while the Scene they point into
    // lives. Each vector keeps repeated keys in the order they were set.
    std::map<const Thing*, std::vector<std::pair<std::string, std::string>>> byRecord;
    std::vector<std::string> logLines;
};

// The format attribute lets the compiler check arguments against the format. Refuse returns
// kUnreadable so a caller can return it.
int Refuse(const char* format, ...) __attribute__((format(printf, 1, 2)));
int Refuse(const char* format, ...)
{
    std::fputs("vekscene: ", stderr);
    va_list arguments;
    va_start(arguments, format);
    std::vfprintf(stderr, format, arguments);
    va_end(arguments);
    std::fputc('\n', stderr);
    return kUnreadable;
}

// The scene elements named name, in document order; names lists every scene name seen.
std::vector<const TiXmlElement*> SceneElements(const TiXmlElement& section, const std::string& name, std::string& names)
{
    std::vector<const TiXmlElement*> found;
    for (const TiXmlElement* e = section.FirstChildElement("scene"); e; e = e->NextSiblingElement("scene")) {
        const char* own = e->Attribute("name");
        names += std::string(names.empty() ? "" : ", ") + "\"" + (own ? own : "") + "\"";
        if (own && name == own) found.push_back(e);
    }
    return found;
}

// A list's records in file order: lists hold the newest first.
template <typename T>
std::vector<const T*> InFileOrder(const ThingList& list)
{
    std::vector<const T*> records;
    for (const T* record : list.each<T>()) records.insert(records.begin(), record);
    return records;
}

void PrintRecord(const ScriptEffects& effects, const Thing& record, const std::string& title, int depth = 0)
{
    const std::string indent(std::size_t(depth) * 2, ' ');
    const auto found = effects.byRecord.find(&record);
    // A record the trace never reported prints as not set.
    if (found == effects.byRecord.end()) {
        std::printf("%s%s: not set by the script\n", indent.c_str(), title.c_str());
        return;
    }
    std::printf("%s%s\n", indent.c_str(), title.c_str());
    for (const auto& [key, value] : found->second) std::printf("%s  %s %s\n", indent.c_str(), key.c_str(), value.c_str());
}

std::string Quoted(const std::string& name) { return "\"" + name + "\""; }

void PrintMaterial(const ScriptEffects& effects, const Material& material)
{
    PrintRecord(effects, material, "material " + Quoted(material.name));
    // Sub-materials start at slot 1 and stop at the smaller of subMaterialCount and kSlots. Empty
    // slots are skipped, and the rest print one level in.
    for (std::uint32_t slot = 1; slot < material.subMaterialCount && slot < Material::kSlots; ++slot)
        if (const Material* sub = material.subMaterials[slot].get())
            PrintRecord(effects, *sub, "sub-material " + Quoted(sub->name), 1);
}

void PrintScene(const Scene& scene, const char* file, const ScriptEffects& effects)
{
    PrintRecord(effects, scene, "scene " + Quoted(scene.name) + " from " + file);
    for (const Camera* camera : InFileOrder<Camera>(scene.cameras))
        PrintRecord(effects, *camera, "camera " + Quoted(camera->name) + (camera == scene.activeCamera ? " (active)" : ""));
    for (const OmniLight* light : InFileOrder<OmniLight>(scene.omniLights))
        PrintRecord(effects, *light, "light " + Quoted(light->name));
    // Target lights get no lookup; their line says the script cannot set them.
    for (const TargetLight* light : InFileOrder<TargetLight>(scene.targetLights))
        std::printf("light %s: a target light, which the script cannot set\n", Quoted(light->name).c_str());
    for (const Material* material : InFileOrder<Material>(scene.materials))
        PrintMaterial(effects, *material);
    for (const SceneObject* object : InFileOrder<SceneObject>(scene.objects))
        PrintRecord(effects, *object, "object " + Quoted(object->name));
    if (effects.logLines.empty()) {
        std::printf("script log: no lines\n");
        return;
    }
    std::printf("script log: %zu line%s\n", effects.logLines.size(), effects.logLines.size() == 1 ? "" : "s");
    for (const std::string& line : effects.logLines) std::printf("  %s\n", line.c_str());
}

// The scene file of the element, read and prepared as the engine does it, without GL. A
// file that does not open and a damaged one are told apart.
std::unique_ptr<Scene> LoadScene(const fs::path& showFolder, const char* file, const std::string& name)
{
    // A relative scene path is taken from the script's folder.
    const fs::path path = fs::path(file).is_absolute() ? fs::path(file) : showFolder / file;
    auto scene = std::make_unique<Scene>(path.string(), name);
    // Failed without being rejected means the file did not open. Failed and rejected, or records
    // that do not read, mean damage, reported with the loader's byte offset.
    if (scene->loader.failed && !scene->loader.rejected()) {
        Refuse("scene \"%s\": cannot open its file %s", name.c_str(), path.c_str());
        return nullptr;
    }
    if (scene->loader.failed || !scene->readRecords()) {
        const scenefile::ReadError& problem = scene->loader.problem();
        Refuse("scene \"%s\": its file %s is damaged at byte %zu: %s", name.c_str(), path.c_str(), problem.offset,
               problem.what.c_str());
        return nullptr;
    }
    // prepareRecords runs only after every record has been read.
    scene->prepareRecords();
    return scene;
}
}  // namespace

int ShowSceneScript(const char* scriptPath, const char* sceneName)
{
    plat::SetBatchMode(true);   // the loader's messages go to standard error
    TiXmlDocument document(scriptPath);
    if (const char* error = LoadScriptDocument(document, scriptPath))
        return Refuse("%s: not a readable project script: %s", scriptPath, error);
    const TiXmlElement* root = document.FirstChildElement("demoproject");
    const TiXmlElement* section = root ? root->FirstChildElement("engine3D") : nullptr;
    if (!section) return Refuse("%s: no demoproject/engine3D section", scriptPath);
    std::string names;
    const std::vector<const TiXmlElement*> elements = SceneElements(*section, sceneName, names);
    if (elements.empty())
        return Refuse("%s: no scene named \"%s\" in engine3D (scenes: %s)", scriptPath, sceneName,
                      names.empty() ? "none" : names.c_str());
    // The engine loads the file of the first element of a name; later ones only apply
    // their script to that scene again.
    const char* file = elements.front()->Attribute("file");
    // A first element without a file ends the run, even when a later element has one.
    if (!file) return Refuse("%s: scene \"%s\" names no file", scriptPath, sceneName);
    std::unique_ptr<Scene> scene = LoadScene(fs::path(scriptPath).parent_path(), file, sceneName);
    if (!scene) return kUnreadable;

    ScriptEffects effects;
    // Log lines are collected, not printed, so they come out after the records.
    ScriptLog log([&](const std::string& line) { effects.logLines.push_back(line); });
    ScriptOptions options;
    // Effects off, the folder set to the script's folder, and the trace recording each key and
    // value against the record it was set on.
    options.applyEffects = false;
    options.folder = fs::path(scriptPath).parent_path().string();
    options.trace = [&](const Thing& record, const std::string& key, const std::string& value) {
        effects.byRecord[&record].emplace_back(key, value);
    };
    // Elements run in document order on the same scene, so a record set twice shows both values in
    // that order.
    for (const TiXmlElement* element : elements) ApplyScript(*scene, *element, log, options);

    const char* ase = elements.front()->Attribute("ASE");
    const char* import = elements.front()->Attribute("import");
    // The import note appears only when both ASE and import are present and import reads as 1. The
    // scene shown is the file as it is on disk.
    if (ase && import && ScriptInt(import) == 1)
        std::printf("(import=\"1\": the engine first converts %s into %s; shown is %s as it is now)\n", ase, file, file);
    PrintScene(*scene, file, effects);
    return kShown;
}

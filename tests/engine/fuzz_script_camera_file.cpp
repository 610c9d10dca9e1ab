// Adds a camerafile line to arbitrary scripts: the result must parse, keep the script's
// bytes around the line, and give the first scene of that name the camerafile as its first
// child element.
#include "VEK_ScriptCameraFile.h"
#include "VEK_ScriptDocument.h"

#include <tinyxml.h>

#include <cstddef>
#include <cstdint>
#include <string>

namespace {
const TiXmlElement* FirstScene(const TiXmlDocument& document)
{
    const TiXmlElement* root = document.FirstChildElement("demoproject");
    const TiXmlElement* section = root ? root->FirstChildElement("engine3D") : nullptr;
    return section ? section->FirstChildElement("scene") : nullptr;
}

// The first scene element of that name (the one the insertion must reach).
const TiXmlElement* SceneNamed(const TiXmlDocument& document, const std::string& name)
{
    for (const TiXmlElement* scene = FirstScene(document); scene; scene = scene->NextSiblingElement("scene"))
        if (const char* own = scene->Attribute("name"); own && name == own) return scene;
    return nullptr;
}
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size)
{
    const std::string script(reinterpret_cast<const char*>(data), size);
    TiXmlDocument document;
    ParseScriptText(document, script);
    const TiXmlElement* scene = document.Error() ? nullptr : FirstScene(document);
    const char* name = scene ? scene->Attribute("name") : nullptr;
    std::string edited, error;
    if (!scriptcamerafile::InsertCameraFile(script, name ? name : "arbol", "escena/a&b\".vek", edited, error)) return 0;
    if (edited.size() <= script.size()) __builtin_trap();
    std::size_t head = 0;   // the bytes before and after the insertion are the script's
    while (head < script.size() && edited[head] == script[head]) ++head;
    if (script.compare(head, std::string::npos, edited, edited.size() - (script.size() - head)) != 0 &&
        script.compare(head + 1, std::string::npos, edited, edited.size() - (script.size() - head - 1)) != 0)
        __builtin_trap();
    TiXmlDocument result;
    ParseScriptText(result, edited);
    const TiXmlElement* changed = result.Error() ? nullptr : SceneNamed(result, name ? name : "arbol");
    const TiXmlElement* line = changed ? changed->FirstChildElement() : nullptr;
    if (!line || std::string(line->Value()) != "camerafile" || !line->Attribute("file") ||
        std::string(line->Attribute("file")) != "escena/a&b\".vek")
        __builtin_trap();
    return 0;
}

/*
 * Adds a camerafile line to a named scene of the project script by splicing text at the scene's
 * start tag, which scriptscan locates, rather than rewriting the document. InsertCameraFile does
 * the edit in memory. AddCameraFileToScript reads the file under the script size limit, runs the
 * edit, and writes the result back with a backup kept.
 */
#include "VEK_ScriptCameraFile.h"

#include "VEK_OutputFile.h"
#include "VEK_ScriptScanner.h"
#include "VEK_ShowFiles.h"

namespace scriptcamerafile {
namespace {

// The first demoproject/engine3D/scene named sceneName, as the engine's reader finds it;
// -1 when there is none.
int FindScene(const scriptscan::Scan& scan, const std::string& sceneName)
{
    const int root = scan.FirstChild(-1, "demoproject");
    const int section = root < 0 ? -1 : scan.FirstChild(root, "engine3D");
    // Only the first demoproject and its first engine3D are searched. Scenes are walked in
    // document order, so with duplicate names the earliest one wins.
    for (int scene = section < 0 ? -1 : scan.FirstChild(section, "scene"); scene >= 0; scene = scan.NextSibling(scene, "scene")) {
        const scriptscan::Attribute* name = scan.elements[std::size_t(scene)].Find("name");
        if (name && name->value == sceneName) return scene;
    }
    return -1;
}
}  // namespace

bool InsertCameraFile(const std::string& script, const std::string& sceneName, const std::string& cameraFile,
                      std::string& edited, std::string& error)
{
    const scriptscan::Scan scan = scriptscan::ScanText(script);
    // The too-deep reason is passed on unchanged so it can still be compared with kScriptTooDeep;
    // other scan errors get a prefix.
    if (scan.error == kScriptTooDeep) return error = kScriptTooDeep, false;
    if (!scan.error.empty()) return error = "the script does not parse: " + scan.error, false;
    const int found = FindScene(scan, sceneName);
    if (found < 0) return error = "the script has no scene element named \"" + sceneName + "\"", false;
    const scriptscan::Element& scene = scan.elements[std::size_t(found)];

    const std::size_t open = scene.start_tag.begin;
    const std::size_t close = scene.start_tag.end - 1;   // the start tag's '>'
    const std::string newline = scriptscan::LineEndOf(script, open);
    const std::string indent = scriptscan::IndentOf(script, open);
    // A tab anywhere in the scene's indent makes the step one tab; otherwise it is four spaces, so
    // an indent of two spaces gives six before <camerafile.
    const std::string step = indent.find('\t') != std::string::npos ? "\t" : "    ";
    const std::string line = indent + step + "<camerafile file=\"" + scriptscan::EncodeValue(cameraFile) + "\"/>";
    // For <scene name="a"/>, close - 1 is the '/', so the text before it plus '>' reopens the tag,
    // and </scene> follows on its own line at the scene's indent. An open tag instead keeps
    // everything through '>' and inserts the line right after it.
    if (scene.self_closing)
        edited = script.substr(0, close - 1) + ">" + newline + line + newline + indent + "</scene>" +
                 script.substr(close + 1);
    else
        edited = script.substr(0, close + 1) + newline + line + script.substr(close + 1);
    return true;
}

bool AddCameraFileToScript(const std::string& scriptPath, const std::string& sceneName, const std::string& cameraFile,
                           std::string& error)
{
    std::string script, why;
    std::vector<std::uint8_t> bytes;
    if (!showfiles::ReadRegularFile(scriptPath, showfiles::kMaxScriptBytes, bytes, &why))
        return error = scriptPath + " cannot be read: " + why, false;
    script.assign(bytes.begin(), bytes.end());
    if (script.find('\0') != std::string::npos) return error = scriptPath + " holds a zero byte", false;
    std::string edited;
    if (!InsertCameraFile(script, sceneName, cameraFile, edited, error)) return error = scriptPath + ": " + error, false;
    return outputfile::ReplaceKeepingBackup(scriptPath, edited.data(), edited.size(), error);
}

}  // namespace scriptcamerafile

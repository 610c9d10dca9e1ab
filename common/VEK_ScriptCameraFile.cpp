#include "VEK_ScriptCameraFile.h"

#include "VEK_OutputFile.h"
#include "VEK_ScriptDocument.h"
#include "VEK_ShowFiles.h"

#include <tinyxml.h>

#include <algorithm>

namespace scriptcamerafile {
namespace {

const TiXmlElement* FindScene(const TiXmlDocument& document, const std::string& sceneName)
{
    const TiXmlElement* root = document.FirstChildElement("demoproject");
    const TiXmlElement* section = root ? root->FirstChildElement("engine3D") : nullptr;
    for (const TiXmlElement* scene = section ? section->FirstChildElement("scene") : nullptr; scene;
         scene = scene->NextSiblingElement("scene")) {
        const char* name = scene->Attribute("name");
        if (name && sceneName == name) return scene;
    }
    return nullptr;
}

// The byte offset of a row and column as the parser counts them with a tab size of 1:
// "\r\n", "\r" and "\n" each end a row, and a column is a byte, or a UTF-8 sequence when
// the parser read the text as UTF-8.
std::size_t OffsetOf(const std::string& text, int row, int column, bool utf8)
{
    std::size_t at = 0;
    for (int r = 1; r < row && at < text.size(); ++r) {
        while (at < text.size() && text[at] != '\n' && text[at] != '\r') ++at;
        if (at < text.size() && text[at] == '\r' && at + 1 < text.size() && text[at + 1] == '\n') ++at;
        ++at;
    }
    for (int c = 1; c < column && at < text.size(); ++c) {
        ++at;
        while (utf8 && at < text.size() && (static_cast<unsigned char>(text[at]) & 0xC0) == 0x80) ++at;
    }
    return std::min(at, text.size());
}

// The offset of the '>' that ends the start tag at `at`, skipping quoted values.
std::size_t EndOfStartTag(const std::string& text, std::size_t at)
{
    char quote = 0;
    for (; at < text.size(); ++at) {
        const char c = text[at];
        if (quote) {
            if (c == quote) quote = 0;
        } else if (c == '"' || c == '\'') {
            quote = c;
        } else if (c == '>') {
            return at;
        }
    }
    return std::string::npos;
}

std::string Escaped(const std::string& value)
{
    std::string text;
    for (char c : value) {
        switch (c) {
        case '&': text += "&amp;"; break;
        case '<': text += "&lt;"; break;
        case '"': text += "&quot;"; break;
        default: text += c;
        }
    }
    return text;
}

// The blanks at the start of the line that holds offset.
std::string IndentOfLine(const std::string& text, std::size_t offset)
{
    std::size_t start = offset;
    while (start > 0 && text[start - 1] != '\n' && text[start - 1] != '\r') --start;
    std::size_t end = start;
    while (end < offset && (text[end] == ' ' || text[end] == '\t')) ++end;
    return text.substr(start, end - start);
}
}  // namespace

bool InsertCameraFile(const std::string& script, const std::string& sceneName, const std::string& cameraFile,
                      std::string& edited, std::string& error)
{
    // The parser recurses once per level: a script nested deeper than any reader takes is
    // refused before it sees it, as the readers do.
    if (ScriptNestingDepth(script) > kMaxScriptNesting) return error = kScriptTooDeep, false;
    TiXmlDocument document;
    document.SetTabSize(1);
    ParseScriptText(document, script);
    if (document.Error()) return error = std::string("the script does not parse: ") + document.ErrorDesc(), false;
    const TiXmlElement* scene = FindScene(document, sceneName);
    if (!scene) return error = "the script has no scene element named \"" + sceneName + "\"", false;
    // Which way the parser counted columns depends on the encoding it settled on; the
    // element's tag must stand at the offset either way.
    std::size_t open = OffsetOf(script, scene->Row(), scene->Column(), true);
    if (script.compare(open, 6, "<scene") != 0) open = OffsetOf(script, scene->Row(), scene->Column(), false);
    const std::size_t close = script.compare(open, 6, "<scene") == 0 ? EndOfStartTag(script, open) : std::string::npos;
    if (close == std::string::npos)
        return error = "the scene element \"" + sceneName + "\" was not found where the parser read it", false;

    const std::string newline = script.find("\r\n") != std::string::npos ? "\r\n" : "\n";
    const std::string indent = IndentOfLine(script, open);
    const std::string step = indent.find('\t') != std::string::npos ? "\t" : "    ";
    const std::string line = indent + step + "<camerafile file=\"" + Escaped(cameraFile) + "\"/>";
    const bool selfClosing = close > open && script[close - 1] == '/';
    if (selfClosing)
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

/*
 * Keeps TinyXML away from over-deep scripts and reads script files under the size limit.
 * LoadScriptDocument reads the file and passes the text to ParseScriptText, which checks the
 * nesting depth before the parser sees anything. The row and column helpers report where a failed
 * parse stopped.
 */
#include "VEK_ScriptDocument.h"

#include "VEK_ShowFiles.h"

#include <tinyxml.h>

#include <cstdio>
#include <string>
#include <sys/stat.h>

int ScriptNestingDepth(std::string_view text, int limit) { return scriptscan::ScanText(text, limit, false).deepest; }

const char* ParseScriptText(TiXmlDocument& document, std::string_view text)
{
    // Both clears come first so that a reused document keeps nothing from an earlier parse, even
    // when the depth check returns early.
    document.Clear();
    document.ClearError();
    if (ScriptNestingDepth(text) > kMaxScriptNesting) return kScriptTooDeep;
    std::string padded = scriptscan::ParserText(text);
    padded.append(4, '\0');
    document.Parse(padded.c_str());
    return document.Error() ? document.ErrorDesc() : nullptr;
}

int ScriptErrorRow(const TiXmlDocument& document) { return document.Error() ? document.ErrorRow() : 0; }

int ScriptErrorColumn(const TiXmlDocument& document) { return document.Error() ? document.ErrorCol() : 0; }

int LoadedScript::ErrorRow() const { return ScriptErrorRow(document_); }

int LoadedScript::ErrorColumn() const { return ScriptErrorColumn(document_); }

const char* LoadScriptDocument(TiXmlDocument& document, const char* path)
{
    std::string why;
    std::FILE* file = path ? showfiles::OpenRegularFile(path, showfiles::kMaxScriptBytes, &why) : nullptr;
    if (!file) {
        // A device or a pipe would never end; a folder or a missing file does not open.
        struct stat info;
        if (path && ::stat(path, &info) == 0 && !S_ISDIR(info.st_mode)) return kScriptNotAFile;
        // When no file is open, including for a null path, loading from null makes the parser set
        // its own open failure, and that description is returned.
        document.LoadFile(static_cast<std::FILE*>(nullptr));   // the parser's own "cannot open"
        return document.ErrorDesc();
    }
    std::string text;
    char chunk[16384];
    // The loop ends once the text exceeds the limit, so a file that grows reads at most one chunk
    // beyond it.
    for (std::size_t got; text.size() <= showfiles::kMaxScriptBytes && (got = std::fread(chunk, 1, sizeof chunk, file)) > 0;)
        text.append(chunk, got);
    const bool failed = std::ferror(file) != 0;
    std::fclose(file);
    if (failed) {
        document.LoadFile(static_cast<std::FILE*>(nullptr));
        return document.ErrorDesc();
    }
    if (text.size() > showfiles::kMaxScriptBytes) return kScriptNotAFile;   // it grew while read
    return ParseScriptText(document, text);
}

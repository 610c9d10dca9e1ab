// Loading the project script for a reader: a script is handed to TinyXML only when its
// elements nest no deeper than kMaxScriptNesting, because the parser recurses once per
// level and a deep enough file overflows the stack.
#pragma once

#include "VEK_ScriptScanner.h"

#include <tinyxml.h>

#include <string>
#include <string_view>

// The reason a reader logs for a script that is not a regular file (a device, a pipe) or
// is larger than 64 MB: such a file is never read.
constexpr const char* kScriptNotAFile = "Not a regular file of at most 64 MB (a device, a pipe, or too large); not read.";

// The deepest element nesting the parser reaches on text (see scriptscan::ScanText).
// Counting stops at limit + 1.
int ScriptNestingDepth(std::string_view text, int limit = kMaxScriptNesting);

// Loads path into document; the script ends at its first zero byte. Returns nullptr when
// it parsed; otherwise the description a reader logs: the parser's own, kScriptTooDeep or
// kScriptNotAFile (the parser then never sees the file).
const char* LoadScriptDocument(TiXmlDocument& document, const char* path);

// Parses script text already in memory as the script readers parse a file: up to its
// first zero byte, CR LF and CR read as LF, followed by zero bytes (the parser's UTF-8
// reading steps from a lead byte over the byte that ends its text, up to three bytes, and
// reads on into whatever follows). A script nested deeper than kMaxScriptNesting never
// reaches the parser. Returns nullptr when it parsed; otherwise the parser's description
// or kScriptTooDeep (the document is then empty and without an error of its own).
const char* ParseScriptText(TiXmlDocument& document, std::string_view text);

// A project script read from its file and parsed once, for every reader that takes a
// section of it: its document, or why it could not be loaded (see LoadScriptDocument).
class LoadedScript {
public:
    explicit LoadedScript(std::string path) : path_(std::move(path)), error_(LoadScriptDocument(document_, path_.c_str())) {}
    LoadedScript(const LoadedScript&) = delete;
    LoadedScript& operator=(const LoadedScript&) = delete;

    const std::string& Path() const { return path_; }
    const TiXmlDocument& Document() const { return document_; }
    // nullptr when it parsed; otherwise the description a reader logs.
    const char* Error() const { return error_; }
    int ErrorRow() const;
    int ErrorColumn() const;

private:
    std::string path_;
    TiXmlDocument document_;
    const char* error_;   // into document_ or a constant
};

// Where the parser stopped on a script it could not read (line and column from 1); 0 when
// it does not know, or never saw the script (a file that does not open, nesting too deep).
int ScriptErrorRow(const TiXmlDocument& document);
int ScriptErrorColumn(const TiXmlDocument& document);

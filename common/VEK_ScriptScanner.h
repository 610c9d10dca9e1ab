// ScriptScanner: where the elements of a project script lie in its bytes, found by reading
// the text exactly as the script's parser (TinyXML, fed as ParseScriptText feeds it) reads
// it: up to the first zero byte, CR and CR LF read as LF, comments, CDATA, declarations and
// other markup skipped the parser's way, quoted and unquoted attribute values, character
// references, and UTF-8 once a declaration or a byte-order mark selects it. Where the parser
// stops with an error the scan stops too, so a script the scan accepts is one the parser
// reads, with the same elements and values.
//
// Tools that change the script as text (the show editor, the camera-file line) splice their
// edits into these ranges so that every other byte stays as the maker wrote it.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

// Deeper than any show needs, shallow enough for the parser's recursion on any stack.
constexpr int kMaxScriptNesting = 256;

// The reason given for a script that nests deeper.
constexpr const char* kScriptTooDeep = "Elements are nested too deeply (more than 256 levels).";

namespace scriptscan {

struct Range {
    std::size_t begin = 0;
    std::size_t end = 0;   // one past the last byte
};

struct Attribute {
    std::string name;
    std::string value;   // as a reader gets it: references resolved, up to a zero they make
    char quote = '"';    // '"', '\'', or 0 for a value the parser took without quotes
    Range value_range;   // the value's bytes, without its quotes
    Range whole;         // from the end of what precedes it in the tag to its closing quote
};

struct Element {
    std::string name;
    int parent = -1;                   // index of the enclosing element; -1 at the top level
    bool self_closing = false;
    Range start_tag;                   // '<' to '>' inclusive
    Range end_tag;                     // "</name>" inclusive; empty when self-closing
    Range whole;                       // from the start tag to the end of the element
    std::size_t attributes_end = 0;    // after the last attribute: where one added goes
    std::vector<Attribute> attributes;

    const Attribute* Find(std::string_view attribute) const;
};

struct Scan {
    std::vector<Element> elements;   // in document order; empty unless asked for
    int deepest = 0;                 // the deepest nesting reached; stops at the limit + 1
    std::string error;               // empty when the parser reads the text without an error
    std::size_t error_at = 0;        // the byte where the parser gave up

    // The first element named name under parent (-1: the top level), as the parser's
    // FirstChildElement finds it; -1 when there is none.
    int FirstChild(int parent, std::string_view name) const;
    // The next element after `element` with the same parent and that name; -1 when none.
    int NextSibling(int element, std::string_view name) const;
};

// The text as the parser is given it: up to the first zero byte, with CR LF and CR as LF
// (as the parser's own file reading does).
std::string ParserText(std::string_view raw);

// Reads text the parser's way. Nesting deeper than depthLimit stops the scan with
// kScriptTooDeep. keepElements false only measures (deepest, error) without recording.
Scan ScanText(std::string_view text, int depthLimit = kMaxScriptNesting, bool keepElements = true);

// The raw bytes to write for a value between the given quotes.
std::string EncodeValue(std::string_view value, char quote = '"');

// The bytes of a line that holds nothing but the range: from the start of its line (when
// only blanks precede it) to after its line end (when only blanks follow); otherwise the
// range itself.
Range LineOf(std::string_view text, Range range);
// The blanks that start the line the position is on.
std::string IndentOf(std::string_view text, std::size_t position);
// The line end of the line the position is on ("\r\n", "\n" or "\r"); for a last line
// without one, the text's first line end; "\n" for a text without any.
std::string LineEndOf(std::string_view text, std::size_t position);

}  // namespace scriptscan

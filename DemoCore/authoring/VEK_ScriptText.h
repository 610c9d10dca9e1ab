// ScriptText: where the editable parts of a project script lie in its bytes. The editor
// writes a script back by splicing its edits into the original text, so that comments,
// element order, attribute order and the formatting of untouched lines stay exactly as the
// author wrote them; for that it must know the byte range of the engineDEMO start tag, of
// every FX element in it and of every attribute value of those tags.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace scripttext {

struct Range {
    std::size_t begin = 0;
    std::size_t end = 0;   // one past the last byte
};

struct AttributeSpan {
    std::string name;
    std::string value;    // with the character references resolved
    char quote = '"';
    Range value_range;    // the bytes between the quotes
    Range whole;          // from the whitespace before the name to the closing quote
};

struct TagSpan {
    Range tag;                   // from '<' to '>' inclusive
    std::size_t attributes_end;  // where an attribute added at the end goes
    std::vector<AttributeSpan> attributes;
};

struct ScriptLayout {
    TagSpan project;                    // the first demoproject/engineDEMO start tag
    std::vector<TagSpan> events;        // its FX children, in document order
    std::size_t section_close = 0;      // the '<' of </engineDEMO>; 0 when it closes itself
    bool self_closing = false;          // <engineDEMO .../>
};

// Finds the layout of text; false with the reason in error when the text has no
// demoproject/engineDEMO or is not well formed where the scanner reads it.
bool ScanScript(std::string_view text, ScriptLayout& layout, std::string& error);

// Attribute values as a reader sees them and as they are written back.
std::string DecodeValue(std::string_view raw);
std::string EncodeValue(std::string_view value, char quote = '"');

// The bytes of a line that holds nothing but the element: from the start of its line
// (when only blanks precede it) to after its line break (when only blanks follow);
// otherwise the element's own range.
Range LineOf(std::string_view text, Range element);
// The blanks that start the line the position is on.
std::string IndentOf(std::string_view text, std::size_t position);

}  // namespace scripttext

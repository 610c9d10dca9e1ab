/*
 * Scans script markup by hand into a ScriptLayout: byte ranges of the first demoproject/engineDEMO
 * start tag, its direct FX children and its end tag, without building a tree. Scanner jumps from
 * '<' to '<', skipping comments, CDATA and declarations, checks each end tag against a path of
 * open element names and keeps only the first error with its byte position, which stops the scan.
 * Text between tags is never examined. DecodeValue and EncodeValue turn raw attribute bytes into
 * values and back for five named references. LineOf and IndentOf give the line range and
 * indentation that edits splice by.
 */
#include "VEK_ScriptText.h"

#include "VEK_ScriptDocument.h"


namespace scripttext {
namespace {

bool IsBlank(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; }
// A name stops at a blank or markup punctuation, so in "<a/>" the name is "a".
bool IsNameEnd(char c) { return IsBlank(c) || c == '=' || c == '>' || c == '/' || c == '<'; }

// Reads the text one markup item at a time, keeping the path of open elements.
class Scanner {
public:
    // Keeps only a view: the text must outlive Run. Results are written straight into the caller's
    // layout.
    Scanner(std::string_view text, ScriptLayout& layout) : text_(text), layout_(layout) {}

    bool Run(std::string& error)
    {
        // Ends at the first error or when no '<' is left; anything after the last tag is ignored.
        while (error_.empty()) {
            const std::size_t open = text_.find('<', position_);
            if (open == std::string_view::npos) break;
            position_ = open;
            Item();
        }
        if (error_.empty() && !sawProject_) error_ = "the script has no demoproject/engineDEMO element";
        else if (error_.empty() && !layout_.self_closing && layout_.section_close == 0)
            error_ = "<engineDEMO> is never closed";
        error = error_;
        return error_.empty();
    }

private:
    // A prefix that runs past the end of the text compares unequal.
    bool Starts(std::string_view prefix) const { return text_.substr(position_, prefix.size()) == prefix; }

    void SkipPast(std::string_view end, const char* what)
    {
        const std::size_t found = text_.find(end, position_);
        // On failure the position stays put; the set error stops Run's loop.
        if (found == std::string_view::npos) return Fail(std::string("unterminated ") + what);
        position_ = found + end.size();
    }

    void Fail(std::string why)
    {
        // Only the first failure is kept, with the byte position it happened at.
        if (error_.empty()) error_ = why + " at byte " + std::to_string(position_);
    }

    void Item()
    {
        // Longer openers are tested before "<!" so that a comment or CDATA section is not ended by
        // its first '>'.
        if (Starts("<!--")) return SkipPast("-->", "comment");
        if (Starts("<![CDATA[")) return SkipPast("]]>", "CDATA section");
        if (Starts("<?")) return SkipPast("?>", "declaration");
        if (Starts("<!")) return SkipPast(">", "declaration");
        if (Starts("</")) return CloseTag();
        OpenTag();
    }

    // Returns an empty name when the current byte already ends a name.
    std::string_view Name()
    {
        const std::size_t begin = position_;
        while (position_ < text_.size() && !IsNameEnd(text_[position_])) ++position_;
        return text_.substr(begin, position_ - begin);
    }

    void SkipBlanks()
    {
        while (position_ < text_.size() && IsBlank(text_[position_])) ++position_;
    }

    void CloseTag()
    {
        const std::size_t begin = position_;
        position_ += 2;
        const std::string_view name = Name();
        // Anything between the name and '>' is passed over unchecked.
        SkipPast(">", "end tag");
        if (!error_.empty()) return;
        if (path_.empty() || path_.back() != name) return Fail("</" + std::string(name) + "> closes nothing open");
        // Recorded only for the engineDEMO that counts, at depth 2 (demoproject, engineDEMO);
        // begin is the position of "</".
        if (InProjectSection() && name == "engineDEMO" && path_.size() == 2) {
            layout_.section_close = begin;
            projectDepthOpen_ = false;
        }
        path_.pop_back();
    }

    bool InProjectSection() const { return sawProject_ && projectDepthOpen_; }

    // attributes_end starts right after the name and moves past each attribute, marking where a
    // new attribute can be inserted.
    void OpenTag()
    {
        TagSpan tag;
        tag.tag.begin = position_;
        ++position_;
        const std::string_view name = Name();
        if (name.empty()) return Fail("a '<' without an element name");
        tag.attributes_end = position_;
        bool selfClosing = false;
        for (;;) {
            SkipBlanks();
            if (position_ >= text_.size()) return Fail("unterminated start tag <" + std::string(name) + ">");
            if (Starts("/>")) {
                selfClosing = true;
                position_ += 2;
                break;
            }
            if (text_[position_] == '>') {
                ++position_;
                break;
            }
            // Attribute has already recorded why it failed.
            if (!Attribute(tag)) return;
        }
        tag.tag.end = position_;
        Place(name, std::move(tag), selfClosing);
    }

    // Accepts blanks around '='; the value must be quoted, value_range excludes the quotes, and
    // whole runs from the previous attributes_end, so it includes leading blanks.
    bool Attribute(TagSpan& tag)
    {
        AttributeSpan attribute;
        attribute.whole.begin = tag.attributes_end;
        attribute.name = std::string(Name());
        if (attribute.name.empty()) {
            Fail("a stray character in a start tag");
            return false;
        }
        SkipBlanks();
        if (position_ >= text_.size() || text_[position_] != '=') {
            Fail("attribute " + attribute.name + " without a value");
            return false;
        }
        ++position_;
        SkipBlanks();
        if (position_ >= text_.size() || (text_[position_] != '"' && text_[position_] != '\'')) {
            Fail("attribute " + attribute.name + " without quotes");
            return false;
        }
        attribute.quote = text_[position_];
        // The value ends at the next matching quote, so the other quote kind may appear inside it.
        const std::size_t close = text_.find(attribute.quote, position_ + 1);
        if (close == std::string_view::npos) {
            Fail("unterminated value of " + attribute.name);
            return false;
        }
        attribute.value_range = {position_ + 1, close};
        attribute.value = DecodeValue(text_.substr(position_ + 1, close - position_ - 1));
        position_ = close + 1;
        attribute.whole.end = position_;
        tag.attributes_end = position_;
        tag.attributes.push_back(std::move(attribute));
        return true;
    }

    // Readers take the first demoproject and its first engineDEMO; FX counts only there.
    void Place(std::string_view name, TagSpan tag, bool selfClosing)
    {
        // Only the first engineDEMO whose single open ancestor is demoproject counts; later ones
        // are scanned but not recorded.
        const bool projectTag = !sawProject_ && name == "engineDEMO" && path_.size() == 1 && path_[0] == "demoproject";
        if (projectTag) {
            sawProject_ = true;
            // A self-closing engineDEMO never opens the section, so it has no FX children and no
            // end tag.
            projectDepthOpen_ = !selfClosing;
            layout_.self_closing = selfClosing;
            layout_.project = std::move(tag);
        } else if (InProjectSection() && name == "FX" && path_.size() == 2) {
            layout_.events.push_back(std::move(tag));
        }
        if (selfClosing) return;
        // Fails before pushing once the path holds kMaxScriptNesting names.
        if (int(path_.size()) >= kMaxScriptNesting) return Fail("elements nested too deeply");
        path_.emplace_back(name);
    }

    std::string_view text_;
    ScriptLayout& layout_;
    std::size_t position_ = 0;
    // Names of the open elements, outermost first.
    std::vector<std::string> path_;
    bool sawProject_ = false;
    bool projectDepthOpen_ = false;   // inside the engineDEMO that counts
    std::string error_;
};

struct Reference {
    std::string_view name;
    char character;
};
constexpr Reference kReferences[] = {{"amp", '&'}, {"lt", '<'}, {"gt", '>'}, {"quot", '"'}, {"apos", '\''}};

}  // namespace

bool ScanScript(std::string_view text, ScriptLayout& layout, std::string& error)
{
    // Reset so a previous scan's ranges never remain; after a failure the layout may hold partial
    // results.
    layout = ScriptLayout{};
    return Scanner(text, layout).Run(error);
}

// Only "&name;" with one of the five names is replaced: "a&amp;b" gives "a&b", while "&x;",
// "&#38;" and an '&' with no later ';' stay as written.
std::string DecodeValue(std::string_view raw)
{
    std::string value;
    for (std::size_t i = 0; i < raw.size(); ++i) {
        const std::size_t semicolon = raw[i] == '&' ? raw.find(';', i) : std::string_view::npos;
        bool replaced = false;
        if (semicolon != std::string_view::npos) {
            const std::string_view name = raw.substr(i + 1, semicolon - i - 1);
            for (const Reference& reference : kReferences)
                if (name == reference.name) {
                    value += reference.character;
                    i = semicolon;
                    replaced = true;
                    break;
                }
        }
        if (!replaced) value += raw[i];
    }
    return value;
}

// &, < and > are always escaped, but only the quote that delimits the value: with quote '\'' the
// value it's "x" becomes it&apos;s "x".
std::string EncodeValue(std::string_view value, char quote)
{
    std::string raw;
    for (const char c : value) {
        switch (c) {
        case '&': raw += "&amp;"; break;
        case '<': raw += "&lt;"; break;
        case '>': raw += "&gt;"; break;
        case '"': raw += quote == '"' ? "&quot;" : "\""; break;
        case '\'': raw += quote == '\'' ? "&apos;" : "'"; break;
        default: raw += c;
        }
    }
    return raw;
}

// Widens the element's range to its whole line, trailing '\n' included, only when the line holds
// nothing else but blanks; "  <marker/>\r\n" is taken whole. Otherwise the range comes back
// unchanged.
Range LineOf(std::string_view text, Range element)
{
    std::size_t begin = element.begin;
    while (begin > 0 && (text[begin - 1] == ' ' || text[begin - 1] == '\t')) --begin;
    // Position 0 counts as a line start.
    if (begin > 0 && text[begin - 1] != '\n') return element;
    std::size_t end = element.end;
    while (end < text.size() && (text[end] == ' ' || text[end] == '\t' || text[end] == '\r')) ++end;
    if (end < text.size() && text[end] != '\n') return element;
    // On the last line, with no newline after it, the range ends at the end of the text.
    return {begin, end < text.size() ? end + 1 : end};
}

// The spaces and tabs that open the line holding position; a position of 0 takes the first line.
std::string IndentOf(std::string_view text, std::size_t position)
{
    const std::size_t lineStart = position == 0 ? std::string_view::npos : text.rfind('\n', position - 1);
    const std::size_t begin = lineStart == std::string_view::npos ? 0 : lineStart + 1;
    std::size_t end = begin;
    while (end < text.size() && (text[end] == ' ' || text[end] == '\t')) ++end;
    return std::string(text.substr(begin, end - begin));
}

}  // namespace scripttext

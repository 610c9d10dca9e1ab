#include "VEK_ScriptScanner.h"

#include <algorithm>
#include <cstdint>

namespace scriptscan {
namespace {

constexpr std::size_t kFail = std::string::npos;

// The parser's own descriptions of the ways it stops.
constexpr const char* kEmptyDocument = "Error document empty.";
constexpr const char* kBadElement = "Error parsing Element.";
constexpr const char* kBadElementName = "Failed to read Element name";
constexpr const char* kBadElementValue = "Error reading Element value.";
constexpr const char* kBadAttributes = "Error reading Attributes.";
constexpr const char* kBadEmptyTag = "Error: empty tag.";
constexpr const char* kBadEndTag = "Error reading end tag.";

// The text as the parser gets it: up to the first zero byte, CR LF and CR read as LF. An
// offset in it maps back to the original bytes through the places where a CR LF became
// one byte.
class Readable {
public:
    explicit Readable(std::string_view raw)
    {
        raw = raw.substr(0, raw.find('\0'));
        text_.reserve(raw.size());
        for (std::size_t i = 0; i < raw.size(); ++i) {
            if (raw[i] != '\r') {
                text_ += raw[i];
                continue;
            }
            if (i + 1 < raw.size() && raw[i + 1] == '\n') {
                collapsed_.push_back(text_.size());
                ++i;
            }
            text_ += '\n';
        }
    }

    std::string_view Text() const { return text_; }

    std::size_t Raw(std::size_t at) const
    {
        return at + std::size_t(std::lower_bound(collapsed_.begin(), collapsed_.end(), at) - collapsed_.begin());
    }
    void Map(Range& range) const { range = {Raw(range.begin), Raw(range.end)}; }

private:
    std::string text_;
    std::vector<std::size_t> collapsed_;   // where a "\n" in text_ stands for "\r\n"
};

// The parser's character classes, in the "C" locale whatever the process's locale is;
// every byte from 127 up counts as a letter.
bool IsWhite(unsigned char c) { return c == ' ' || (c >= '\t' && c <= '\r'); }
bool IsAsciiLetter(unsigned char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }
bool IsLetter(unsigned char c) { return c >= 127 || IsAsciiLetter(c); }
bool IsNameChar(unsigned char c)
{
    return IsLetter(c) || (c >= '0' && c <= '9') || c == '_' || c == '-' || c == '.' || c == ':';
}
unsigned char Lower(unsigned char c) { return c >= 'A' && c <= 'Z' ? c + ('a' - 'A') : c; }

// Bytes the parser takes as one character in UTF-8, whatever follows the first.
int Utf8Length(unsigned char lead)
{
    if (lead >= 0xC2 && lead <= 0xDF) return 2;
    if (lead >= 0xE0 && lead <= 0xEF) return 3;
    if (lead >= 0xF0 && lead <= 0xF4) return 4;
    return 1;
}

int HexDigit(unsigned char c)
{
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

// A character number as the parser writes it in UTF-8: nothing from 0x200000 up.
void AppendUtf8(std::uint64_t code, std::string& out)
{
    const int length = code < 0x80 ? 1 : code < 0x800 ? 2 : code < 0x10000 ? 3 : code < 0x200000 ? 4 : 0;
    if (length == 0) return;
    constexpr unsigned char kFirstByteMark[] = {0x00, 0x00, 0xC0, 0xE0, 0xF0};
    char bytes[4];
    for (int i = length - 1; i > 0; --i) {
        bytes[i] = char((code | 0x80) & 0xBF);
        code >>= 6;
    }
    bytes[0] = char(code | kFirstByteMark[length]);
    out.append(bytes, std::size_t(length));
}

struct NamedReference {
    std::string_view text;
    char character;
};
constexpr NamedReference kNamedReferences[] = {
    {"&amp;", '&'}, {"&lt;", '<'}, {"&gt;", '>'}, {"&quot;", '"'}, {"&apos;", '\''}};

enum class Encoding { unknown, legacy, utf8 };
enum class Node { declaration, comment, cdata, unknown, element };

struct OpenElement {
    int index;   // in the scan's elements; -1 when they are not kept
    std::string name;
};

class Scanner {
public:
    Scanner(const Readable& readable, int limit, bool keep)
        : readable_(readable), text_(readable.Text()), limit_(limit), keep_(keep)
    {
    }

    Scan Run()
    {
        ReadDocument();
        if (!scan_.error.empty()) scan_.error_at = readable_.Raw(std::min(scan_.error_at, text_.size()));
        for (Element& element : scan_.elements) MapToRaw(element);
        return std::move(scan_);
    }

private:
    // ---- bytes ------------------------------------------------------------------------

    // Past the text the parser reads zero bytes (ParseScriptText pads it with them).
    unsigned char At(std::size_t p) const { return p < text_.size() ? static_cast<unsigned char>(text_[p]) : 0; }
    bool End(std::size_t p) const { return p == kFail || At(p) == 0; }
    bool Utf8() const { return encoding_ == Encoding::utf8; }

    bool StartsWith(std::size_t p, std::string_view word) const
    {
        return p < text_.size() && text_.substr(p, word.size()) == word;
    }
    bool StartsWithNoCase(std::size_t p, std::string_view word) const
    {
        if (p >= text_.size() || text_.size() - p < word.size()) return false;
        for (std::size_t i = 0; i < word.size(); ++i)
            if (Lower(At(p + i)) != Lower(static_cast<unsigned char>(word[i]))) return false;
        return true;
    }

    // kFail when p is already at the end; in UTF-8 byte-order marks count as blanks.
    std::size_t SkipWhite(std::size_t p) const
    {
        if (End(p)) return kFail;
        while (!End(p)) {
            if (Utf8() && At(p) == 0xEF &&
                ((At(p + 1) == 0xBB && At(p + 2) == 0xBF) || (At(p + 1) == 0xBF && (At(p + 2) == 0xBE || At(p + 2) == 0xBF)))) {
                p += 3;
            } else if (IsWhite(At(p))) {
                ++p;
            } else {
                break;
            }
        }
        return p;
    }

    std::size_t ReadName(std::size_t p) const
    {
        if (End(p) || !(IsLetter(At(p)) || At(p) == '_')) return kFail;
        while (!End(p) && IsNameChar(At(p))) ++p;
        return p;
    }

    // One character of a value or of text: a UTF-8 lead byte takes the bytes after it
    // along, whatever they are; '&' starts a reference. What it reads goes to out.
    std::size_t ReadChar(std::size_t p, std::string* out) const
    {
        const int length = Utf8() ? Utf8Length(At(p)) : 1;
        if (length == 1) {
            if (At(p) == '&') return ReadReference(p, out);
            if (out) *out += char(At(p));
            return p + 1;
        }
        bool zero = false;
        for (int i = 0; i < length && out; ++i) {
            zero = zero || At(p + std::size_t(i)) == 0;
            *out += zero ? '\0' : char(At(p + std::size_t(i)));
        }
        return p + std::size_t(length);
    }

    // A numeric reference runs to the next ';' anywhere after it and is read backwards
    // from there to its '#' or 'x'; an '&' that starts no known reference is dropped.
    std::size_t ReadReference(std::size_t p, std::string* out) const
    {
        if (At(p + 1) == '#' && At(p + 2)) {
            const bool hex = At(p + 2) == 'x';
            if (hex && !At(p + 3)) return kFail;
            const std::size_t semicolon = text_.find(';', p + (hex ? 3 : 2));
            if (semicolon == std::string_view::npos) return kFail;
            std::uint64_t code = 0;
            std::uint32_t weight = 1;
            for (std::size_t q = semicolon - 1; At(q) != (hex ? 'x' : '#'); --q) {
                const int digit = hex ? HexDigit(At(q)) : (At(q) >= '0' && At(q) <= '9' ? At(q) - '0' : -1);
                if (digit < 0) return kFail;
                code += std::uint32_t(weight * std::uint32_t(digit));
                weight *= hex ? 16 : 10;
            }
            if (out) {
                if (Utf8()) AppendUtf8(code, *out);
                else *out += char(code);
            }
            return semicolon + 1;
        }
        for (const NamedReference& reference : kNamedReferences)
            if (StartsWith(p, reference.text)) {
                if (out) *out += reference.character;
                return p + reference.text.size();
            }
        return p + 1;
    }

    // Characters up to the word that ends them; past it, or kFail when nothing follows.
    // Text between elements (trimmed) steps over blanks byte by byte.
    std::size_t ReadUntil(std::size_t p, std::string_view word, bool trimmed, std::string* out) const
    {
        if (trimmed) p = SkipWhite(p);
        while (!End(p) && !StartsWith(p, word)) p = trimmed && IsWhite(At(p)) ? p + 1 : ReadChar(p, out);
        if (!End(p)) p += word.size();
        return End(p) ? kFail : p;
    }

    // ---- markup -----------------------------------------------------------------------

    void Fail(const char* why, std::size_t at)
    {
        if (!scan_.error.empty()) return;   // the first error is the parser's
        scan_.error = why;
        scan_.error_at = at == kFail ? text_.size() : at;
    }

    Node Identify(std::size_t p) const
    {
        if (StartsWithNoCase(p, "<?xml")) return Node::declaration;
        if (StartsWith(p, "<!--")) return Node::comment;
        if (StartsWith(p, "<![CDATA[")) return Node::cdata;
        if (StartsWith(p, "<!")) return Node::unknown;
        if (IsLetter(At(p + 1)) || At(p + 1) == '_') return Node::element;
        return Node::unknown;
    }

    // A node that is not an element; the position after it (maybe the end) or kFail.
    std::size_t ReadOther(std::size_t p, Node kind, std::string* declaredEncoding)
    {
        switch (kind) {
        case Node::declaration: return ReadDeclaration(p, declaredEncoding);
        case Node::comment:
            p += 4;
            while (!End(p) && !StartsWith(p, "-->")) ++p;
            return End(p) ? p : p + 3;
        case Node::cdata:
            p += 9;
            while (!End(p) && !StartsWith(p, "]]>")) ++p;
            return ReadUntil(p, "]]>", false, nullptr);
        default:
            ++p;
            while (!End(p) && At(p) != '>') ++p;
            return End(p) ? p : p + 1;
        }
    }

    // Only version, encoding and standalone are read as attributes (never with an error);
    // any other word ends at a blank or '>'.
    std::size_t ReadDeclaration(std::size_t p, std::string* declaredEncoding)
    {
        p += 5;
        while (!End(p)) {
            if (At(p) == '>') return p + 1;
            p = SkipWhite(p);
            if (End(p)) break;
            if (StartsWithNoCase(p, "version") || StartsWithNoCase(p, "encoding") || StartsWithNoCase(p, "standalone")) {
                Attribute attribute;
                const bool encoding = StartsWithNoCase(p, "encoding");
                p = ReadAttribute(p, attribute, false);
                if (encoding && p != kFail && declaredEncoding) *declaredEncoding = attribute.value;
            } else {
                while (!End(p) && At(p) != '>' && !IsWhite(At(p))) ++p;
            }
        }
        return kFail;
    }

    // An attribute of a tag at p (not a blank, '/' or '>'): the position after it, or kFail.
    std::size_t ReadAttribute(std::size_t p, Attribute& attribute, bool reportErrors)
    {
        const auto failed = [&](std::size_t at) {
            if (reportErrors) Fail(kBadAttributes, at);
            return kFail;
        };
        const std::size_t nameStart = p;
        p = ReadName(p);
        if (End(p)) return failed(nameStart);
        attribute.name.assign(text_.substr(nameStart, p - nameStart));
        p = SkipWhite(p);
        if (End(p) || At(p) != '=') return failed(p);
        p = SkipWhite(p + 1);
        if (End(p)) return failed(p);
        std::string value;
        if (At(p) == '"' || At(p) == '\'') {
            attribute.quote = char(At(p));
            attribute.value_range.begin = p + 1;
            p = ReadUntil(p + 1, std::string_view(&attribute.quote, 1), false, &value);
            attribute.value_range.end = p == kFail ? text_.size() : p - 1;
        } else {
            // The parser takes a value without quotes up to a blank, '/' or '>', as it is.
            attribute.quote = 0;
            attribute.value_range.begin = p;
            for (; !End(p) && !IsWhite(At(p)) && At(p) != '/' && At(p) != '>'; ++p) {
                if (At(p) == '"' || At(p) == '\'') return failed(p);
                value += char(At(p));
            }
            attribute.value_range.end = p;
        }
        attribute.value = value.substr(0, value.find('\0'));   // what a reader's C string holds
        return p;
    }

    // The start tag of an element at p. Opens the element (on open) unless it closes itself.
    std::size_t ReadStartTag(std::size_t p, std::vector<OpenElement>& open, bool& closed)
    {
        const int depth = int(open.size()) + 1;
        scan_.deepest = std::max(scan_.deepest, depth);
        if (depth > limit_) {
            Fail(kScriptTooDeep, p);
            return kFail;
        }
        Element element;
        element.parent = open.empty() ? -1 : open.back().index;
        element.start_tag.begin = element.whole.begin = p;
        std::size_t q = SkipWhite(p + 1);
        const std::size_t nameStart = q;
        q = ReadName(q);
        if (End(q)) {
            Fail(kBadElementName, nameStart);
            return kFail;
        }
        element.name.assign(text_.substr(nameStart, q - nameStart));
        element.attributes_end = q;
        for (;;) {
            q = SkipWhite(q);
            if (End(q)) {
                Fail(kBadAttributes, q);
                return kFail;
            }
            if (At(q) == '/' || At(q) == '>') break;
            Attribute attribute;
            attribute.whole.begin = element.attributes_end;
            const std::size_t after = ReadAttribute(q, attribute, true);
            if (End(after) || element.Find(attribute.name)) {
                Fail(kBadElement, q);
                return kFail;
            }
            attribute.whole.end = element.attributes_end = q = after;
            element.attributes.push_back(std::move(attribute));
        }
        closed = At(q) == '/';
        if (closed && At(q + 1) != '>') {
            Fail(kBadEmptyTag, q + 1);
            return kFail;
        }
        q += closed ? 2 : 1;
        element.self_closing = closed;
        element.start_tag.end = element.whole.end = q;
        element.end_tag = {q, q};
        int index = -1;
        if (keep_) {
            index = int(scan_.elements.size());
            scan_.elements.push_back(std::move(element));
        }
        if (!closed) open.push_back({index, index >= 0 ? scan_.elements.back().name : element.name});
        return q;
    }

    // The end tag at p ("</"), which must close the innermost open element.
    std::size_t ReadEndTag(std::size_t p, std::vector<OpenElement>& open)
    {
        const OpenElement& element = open.back();
        if (!StartsWith(p + 2, element.name)) {
            Fail(kBadEndTag, p);
            return kFail;
        }
        std::size_t q = SkipWhite(p + 2 + element.name.size());
        if (End(q) || At(q) != '>') {
            Fail(kBadEndTag, q);
            return kFail;
        }
        ++q;
        if (element.index >= 0) {
            Element& closing = scan_.elements[std::size_t(element.index)];
            closing.end_tag = {p, q};
            closing.whole.end = q;
        }
        open.pop_back();
        return q;
    }

    // An element at p with all it holds; the position after it, or kFail. The parser
    // recurses once per level; this keeps the open elements in a list of its own.
    std::size_t ReadElementTree(std::size_t p)
    {
        std::vector<OpenElement> open;
        bool closed = false;
        p = ReadStartTag(p, open, closed);
        if (p == kFail || closed) return p;
        p = SkipWhite(p);
        while (!open.empty()) {
            if (End(p)) {
                Fail(p == kFail ? kBadElementValue : kBadEndTag, p);
                return kFail;
            }
            if (At(p) != '<') {
                const std::size_t after = ReadUntil(p, "<", true, nullptr);   // text
                p = after == kFail ? kFail : after - 1;
            } else if (StartsWith(p, "</")) {
                p = ReadEndTag(p, open);
                if (p == kFail) return kFail;
                if (open.empty()) return p;
            } else if (const Node kind = Identify(p); kind == Node::element) {
                p = ReadStartTag(p, open, closed);
                if (p == kFail) return kFail;
            } else {
                p = ReadOther(p, kind, nullptr);   // a declaration in an element chooses nothing
            }
            p = SkipWhite(p);
        }
        return p;
    }

    void ReadDocument()
    {
        if (text_.empty()) return Fail(kEmptyDocument, 0);
        if (StartsWith(0, "\xEF\xBB\xBF")) encoding_ = Encoding::utf8;
        std::size_t p = SkipWhite(0);
        bool anyNode = false;
        // Text at the top level ends the document without an error.
        while (!End(p) && At(p) == '<') {
            anyNode = true;
            const Node kind = Identify(p);
            std::string declared;
            p = kind == Node::element ? ReadElementTree(p) : ReadOther(p, kind, &declared);
            if (kind == Node::declaration && encoding_ == Encoding::unknown) ChooseEncoding(declared);
            p = SkipWhite(p);
        }
        if (!anyNode) Fail(kEmptyDocument, 0);
    }

    // The first declaration at the top level chooses: UTF-8 when it names none or names
    // UTF-8 (a name that starts so, in any case), bytes otherwise.
    void ChooseEncoding(const std::string& declared)
    {
        const auto startsNoCase = [&](std::string_view word) {
            if (declared.size() < word.size()) return false;
            for (std::size_t i = 0; i < word.size(); ++i)
                if (Lower(static_cast<unsigned char>(declared[i])) != Lower(static_cast<unsigned char>(word[i]))) return false;
            return true;
        };
        encoding_ = declared.empty() || startsNoCase("utf-8") || startsNoCase("utf8") ? Encoding::utf8 : Encoding::legacy;
    }

    void MapToRaw(Element& element) const
    {
        readable_.Map(element.start_tag);
        readable_.Map(element.end_tag);
        readable_.Map(element.whole);
        element.attributes_end = readable_.Raw(element.attributes_end);
        for (Attribute& attribute : element.attributes) {
            readable_.Map(attribute.value_range);
            readable_.Map(attribute.whole);
        }
    }

    const Readable& readable_;
    std::string_view text_;
    int limit_;
    bool keep_;
    Encoding encoding_ = Encoding::unknown;
    Scan scan_;
};

bool IsBlank(char c) { return c == ' ' || c == '\t'; }
bool IsLineEnd(char c) { return c == '\n' || c == '\r'; }

// The line end that starts at `at`, or "" when none does.
std::string_view LineEndAt(std::string_view text, std::size_t at)
{
    if (at >= text.size() || !IsLineEnd(text[at])) return {};
    if (text[at] == '\r' && at + 1 < text.size() && text[at + 1] == '\n') return text.substr(at, 2);
    return text.substr(at, 1);
}

}  // namespace

const Attribute* Element::Find(std::string_view attribute) const
{
    for (const Attribute& candidate : attributes)
        if (candidate.name == attribute) return &candidate;
    return nullptr;
}

int Scan::FirstChild(int parent, std::string_view name) const
{
    const std::size_t from = parent < 0 ? 0 : std::size_t(parent) + 1;
    for (std::size_t i = from; i < elements.size(); ++i) {
        if (parent >= 0 && elements[i].whole.begin >= elements[std::size_t(parent)].whole.end) break;
        if (elements[i].parent == parent && elements[i].name == name) return int(i);
    }
    return -1;
}

int Scan::NextSibling(int element, std::string_view name) const
{
    if (element < 0 || std::size_t(element) >= elements.size()) return -1;
    const int parent = elements[std::size_t(element)].parent;
    for (std::size_t i = std::size_t(element) + 1; i < elements.size(); ++i) {
        if (parent >= 0 && elements[i].whole.begin >= elements[std::size_t(parent)].whole.end) break;
        if (elements[i].parent == parent && elements[i].name == name) return int(i);
    }
    return -1;
}

std::string ParserText(std::string_view raw) { return std::string(Readable(raw).Text()); }

Scan ScanText(std::string_view text, int depthLimit, bool keepElements)
{
    const Readable readable(text);
    return Scanner(readable, depthLimit, keepElements).Run();
}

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

Range LineOf(std::string_view text, Range range)
{
    std::size_t begin = range.begin;
    while (begin > 0 && IsBlank(text[begin - 1])) --begin;
    if (begin > 0 && !IsLineEnd(text[begin - 1])) return range;
    std::size_t end = range.end;
    while (end < text.size() && IsBlank(text[end])) ++end;
    if (end == text.size()) return {begin, end};
    const std::string_view lineEnd = LineEndAt(text, end);
    if (lineEnd.empty()) return range;
    return {begin, end + lineEnd.size()};
}

std::string IndentOf(std::string_view text, std::size_t position)
{
    std::size_t begin = std::min(position, text.size());
    while (begin > 0 && !IsLineEnd(text[begin - 1])) --begin;
    std::size_t end = begin;
    while (end < text.size() && IsBlank(text[end])) ++end;
    return std::string(text.substr(begin, end - begin));
}

std::string LineEndOf(std::string_view text, std::size_t position)
{
    for (std::size_t from : {std::min(position, text.size()), std::size_t(0)}) {
        const std::size_t at = text.find_first_of("\r\n", from);
        if (at != std::string_view::npos) return std::string(LineEndAt(text, at));
    }
    return "\n";
}

}  // namespace scriptscan

#include "VEK_AseText.h"

#include <algorithm>
#include <bit>
#include <charconv>
#include <cstdlib>
#include <cstring>

namespace aseimport {
namespace {
// Character classes, looked up: the scanners below test every character they pass.
enum CharClass : unsigned char { kWord = 1, kBlank = 2, kLineEnd = 4 };

struct CharClasses {
    unsigned char of[256] = {};
    constexpr CharClasses()
    {
        for (int c = 'a'; c <= 'z'; ++c) of[c] = kWord;
        for (int c = 'A'; c <= 'Z'; ++c) of[c] = kWord;
        for (int c = '0'; c <= '9'; ++c) of[c] = kWord;
        of[int('_')] = kWord;
        // Blanks separate tokens on a line; '\r' counts as one so CRLF text reads like LF text.
        for (const char c : {' ', '\t', '\r', '\v', '\f'}) of[int(c)] = kBlank;
        of[int('\n')] = kLineEnd;
    }
};
constexpr CharClasses kClasses;

bool IsWordChar(char c) { return kClasses.of[static_cast<unsigned char>(c)] & kWord; }
bool IsBlank(char c) { return kClasses.of[static_cast<unsigned char>(c)] & kBlank; }
bool EndsToken(char c) { return kClasses.of[static_cast<unsigned char>(c)] & (kBlank | kLineEnd); }
bool IsDigit(char c) { return static_cast<unsigned char>(c - '0') < 10; }

// Whether text begins with prefix, compared here eight characters at a time rather than
// by a call to memcmp: the words compared (keywords, labels) are a few characters long and
// compared on every line.
bool StartsWith(std::string_view text, std::string_view prefix)
{
    if (text.size() < prefix.size()) return false;
    std::size_t i = 0;
    for (; prefix.size() - i >= 8; i += 8) {
        std::uint64_t got, wanted;
        std::memcpy(&got, text.data() + i, 8);
        std::memcpy(&wanted, prefix.data() + i, 8);
        if (got != wanted) return false;
    }
    for (; i < prefix.size(); ++i)
        if (text[i] != prefix[i]) return false;
    return true;
}

bool SameWord(std::string_view a, std::string_view b) { return a.size() == b.size() && StartsWith(a, b); }

// Offset of the next c in [from, end), or end.
std::size_t NextOf(const char* data, char c, std::size_t from, std::size_t end)
{
    if (from >= end) return end;
    const void* hit = std::memchr(data + from, c, end - from);
    return hit ? std::size_t(static_cast<const char*>(hit) - data) : end;
}

// Offset of the first needle (of at least two characters) in [from, limit), or limit.
// Sixteen places at a time are tested for the needle's first and last character at once,
// and only where both are found is the rest compared: a keyword that a file lacks is
// looked for to its end (the scene's ambient colour, while the file arrives), and text
// seldom has both characters at the needle's distance. (The C library's memmem takes about
// four times as long on such text.)
std::size_t FindText(const char* data, std::size_t from, std::size_t limit, std::string_view needle)
{
    using Bytes = unsigned char __attribute__((vector_size(16)));
    constexpr std::size_t kLanes = sizeof(Bytes);
    const std::size_t size = needle.size();
    std::size_t at = from;
    if constexpr (std::endian::native == std::endian::little) {
        const auto first = static_cast<unsigned char>(needle.front());
        const auto last = static_cast<unsigned char>(needle.back());
        // Every place tested starts a needle that ends before limit.
        for (; limit - at >= size + kLanes - 1; at += kLanes) {
            Bytes starts, ends;
            std::memcpy(&starts, data + at, kLanes);
            std::memcpy(&ends, data + at + size - 1, kLanes);
            const auto both = (starts == first) & (ends == last);
            std::uint64_t halves[2];   // a lane where both match is a byte of ones
            std::memcpy(halves, &both, kLanes);
            if ((halves[0] | halves[1]) == 0) continue;
            for (std::size_t half = 0; half < 2; ++half)
                for (std::uint64_t hits = halves[half]; hits != 0;) {
                    const int bit = std::countr_zero(hits);
                    const std::size_t place = at + 8 * half + std::size_t(bit / 8);
                    if (std::memcmp(data + place + 1, needle.data() + 1, size - 2) == 0) return place;
                    hits &= ~(std::uint64_t(0xFF) << bit);
                }
        }
    }
    if (limit - at < size) return limit;
    const void* hit = memmem(data + at, limit - at, needle.data(), size);
    return hit ? std::size_t(static_cast<const char*>(hit) - data) : limit;
}

void AppendUtf8(std::string& text, std::uint32_t code)
{
    if (code < 0x80) {
        text.push_back(char(code));
    } else if (code < 0x800) {
        text.push_back(char(0xC0 | (code >> 6)));
        text.push_back(char(0x80 | (code & 0x3F)));
    } else if (code < 0x10000) {
        text.push_back(char(0xE0 | (code >> 12)));
        text.push_back(char(0x80 | ((code >> 6) & 0x3F)));
        text.push_back(char(0x80 | (code & 0x3F)));
    } else {
        text.push_back(char(0xF0 | (code >> 18)));
        text.push_back(char(0x80 | ((code >> 12) & 0x3F)));
        text.push_back(char(0x80 | ((code >> 6) & 0x3F)));
        text.push_back(char(0x80 | (code & 0x3F)));
    }
}

std::string DecodeUtf16(std::string_view bytes, bool bigEndian)
{
    constexpr std::uint32_t kReplacement = 0xFFFD;
    const std::size_t units = (bytes.size() - 2) / 2;   // after the byte-order mark
    auto unit = [&](std::size_t i) -> std::uint32_t {
        const auto first = static_cast<unsigned char>(bytes[2 + 2 * i]);
        const auto second = static_cast<unsigned char>(bytes[3 + 2 * i]);
        return bigEndian ? (first << 8) | second : (second << 8) | first;
    };
    std::string text;
    text.reserve(units);
    for (std::size_t i = 0; i < units; ++i) {
        std::uint32_t code = unit(i);
        if (code >= 0xD800 && code < 0xDC00 && i + 1 < units && unit(i + 1) >= 0xDC00 && unit(i + 1) < 0xE000)
            code = 0x10000 + ((code - 0xD800) << 10) + (unit(++i) - 0xDC00);
        else if (code >= 0xD800 && code < 0xE000)
            code = kReplacement;
        AppendUtf8(text, code);
    }
    return text;
}

// A decimal number (sign, digits, fraction, exponent) with at most 19 significant digits
// and a power of ten up to 22: both the digits and the power are exact doubles, so one
// multiplication or division rounds exactly as strtod does. False for anything else.
bool FastReal(const char* at, const char* end, double& value, const char*& after)
{
    static constexpr double kPowers[] = {1e0,  1e1,  1e2,  1e3,  1e4,  1e5,  1e6,  1e7,  1e8,  1e9,  1e10, 1e11,
                                         1e12, 1e13, 1e14, 1e15, 1e16, 1e17, 1e18, 1e19, 1e20, 1e21, 1e22};
    const char* p = at;
    bool negative = false;
    if (p < end && (*p == '-' || *p == '+')) negative = *p++ == '-';
    std::uint64_t digits = 0;
    const char* first = p;
    for (; p < end && IsDigit(*p); ++p) digits = digits * 10 + std::uint64_t(*p - '0');
    std::ptrdiff_t count = p - first;
    int exponent = 0;
    if (p < end && *p == '.') {
        const char* fraction = ++p;
        for (; p < end && IsDigit(*p); ++p) digits = digits * 10 + std::uint64_t(*p - '0');
        exponent = -int(p - fraction);
        count += p - fraction;
    }
    // More than 19 digits may have overflowed; exponents are rare: both go the long way.
    if (count == 0 || count > 19 || (p < end && (*p == 'e' || *p == 'E'))) return false;
    if (digits > (std::uint64_t(1) << 53) || exponent < -22) return false;
    const double magnitude = exponent < 0 ? double(digits) / kPowers[-exponent] : double(digits);
    value = negative ? -magnitude : magnitude;
    after = p;
    return true;
}
}  // namespace

bool IsUtf16Text(std::string_view bytes)
{
    return bytes.size() >= 2 && ((bytes[0] == '\xFF' && bytes[1] == '\xFE') || (bytes[0] == '\xFE' && bytes[1] == '\xFF'));
}

std::string_view DecodeAseText(std::string_view bytes, std::string& storage)
{
    if (IsUtf16Text(bytes)) {
        storage = DecodeUtf16(bytes, bytes[0] == '\xFE');
        return storage;
    }
    if (bytes.size() >= 3 && bytes.substr(0, 3) == "\xEF\xBB\xBF") bytes.remove_prefix(3);
    return bytes;
}

bool IsIndexedKeyword(std::string_view word, std::string_view keyword, std::string_view& glued)
{
    if (!StartsWith(word, keyword)) return false;
    glued = word.substr(keyword.size());
    for (const char c : glued)
        if (!IsDigit(c)) return false;
    return true;
}

long long ParseInteger(std::string_view token)
{
    std::size_t i = 0;
    bool negative = false;
    if (i < token.size() && (token[i] == '+' || token[i] == '-')) negative = token[i++] == '-';
    // Saturates instead of overflowing; callers range-check what they keep.
    constexpr long long limit = 1LL << 62, largestToExtend = (limit - 9) / 10;
    long long value = 0;
    for (; i < token.size() && IsDigit(token[i]); ++i)
        value = value > largestToExtend ? limit : value * 10 + (token[i] - '0');
    return negative ? -value : value;
}

double ParseReal(std::string_view token)
{
    if (token.empty()) return 0.0;
    std::string_view digits = token;
    if (digits[0] == '+') {
        digits.remove_prefix(1);
        if (digits.empty() || digits[0] == '+' || digits[0] == '-') return 0.0;
    }
    double value = 0.0;
    const auto [end, error] = std::from_chars(digits.data(), digits.data() + digits.size(), value);
    if (error == std::errc() && end == digits.data() + digits.size()) return value;
    // Hexadecimal, out-of-range or trailing characters: the C library decides, as atof does.
    const std::string copy(token);
    return std::strtod(copy.c_str(), nullptr);
}

// ---- AseText ----------------------------------------------------------------------------

namespace {
std::size_t LineStart(std::string_view text, std::size_t at)
{
    const std::size_t newline = at == 0 ? std::string_view::npos : text.rfind('\n', at - 1);
    return newline == std::string_view::npos ? 0 : newline + 1;
}

// The first word of the line (starting at lineStart) that a '{' stands on ("*GEOMOBJECT",
// "*MATERIAL"); empty when the line does not start with a word of keyword size, so a
// line of any length costs only the first few characters.
std::string_view OpeningKeyword(std::string_view text, std::size_t lineStart, std::size_t openAt)
{
    constexpr std::size_t kLongestIndent = 64, kLongestKeyword = 32;
    std::size_t begin = lineStart;
    while (begin < openAt && begin - lineStart < kLongestIndent && IsBlank(text[begin])) ++begin;
    std::size_t end = begin;
    while (end < openAt && end - begin <= kLongestKeyword && !IsBlank(text[end])) ++end;
    if (end - begin > kLongestKeyword || (begin < openAt && IsBlank(text[begin]))) return {};
    return text.substr(begin, end - begin);
}

// Whether the '{' at openAt ends a line "*GEOMOBJECT {" that starts at the left margin.
bool OpensObjectBlock(std::string_view text, std::size_t openAt)
{
    constexpr std::string_view kObject = "*GEOMOBJECT";
    const std::size_t lineStart = LineStart(text, openAt);
    std::string_view line = text.substr(lineStart, openAt - lineStart);
    while (!line.empty() && (line.back() == ' ' || line.back() == '\t')) line.remove_suffix(1);
    return line == kObject;
}

// Blocks that cannot stand inside a block of their own kind, so one opening inside
// another means a '}' is missing before it. The top-level sections of an export stand in
// the file itself or in a group, never in one another; materials of a list and
// sub-materials of a material never hold one of their own kind.
enum BlockKind : std::size_t { kSection, kMaterial, kSubMaterial, kKinds, kGroup, kOther };

BlockKind KindOf(std::string_view keyword)
{
    static constexpr std::string_view kSections[] = {"*SCENE",       "*MATERIAL_LIST", "*GEOMOBJECT", "*SHAPEOBJECT",
                                                     "*HELPEROBJECT", "*CAMERAOBJECT",  "*LIGHTOBJECT"};
    if (std::find(std::begin(kSections), std::end(kSections), keyword) != std::end(kSections)) return kSection;
    if (keyword == "*GROUP") return kGroup;
    if (keyword == "*MATERIAL") return kMaterial;
    if (keyword == "*SUBMATERIAL") return kSubMaterial;
    return kOther;
}

// The kind of open block a block of this kind cannot stand in (kKinds: none).
BlockKind CannotStandIn(BlockKind kind) { return kind == kGroup ? kSection : kind < kKinds ? kind : kKinds; }
}  // namespace

bool AseText::indexBlocks(std::string* error)
{
    const std::size_t size = text_.size();
    return indexBlocks([size](std::size_t) { return size; }, error);
}

bool AseText::indexBlocks(const ArrivedBytes& arrived, std::string* error)
{
    blocks_.clear();
    closedObjects_.clear();
    std::vector<std::size_t> open;
    // For each kind, the place in open of the outermost open block of that kind.
    constexpr std::size_t kNone = SIZE_MAX;
    std::size_t outermost[kKinds] = {kNone, kNone, kNone};
    const auto forgetClosed = [&] {
        for (std::size_t& at : outermost)
            if (at != kNone && at >= open.size()) at = kNone;
    };
    const char* data = text_.data();
    constexpr std::size_t kWindow = std::size_t(64) << 10;
    // The text read so far: its first size bytes, and whether that is all of it.
    std::size_t size = 0;
    bool ended = false;
    const auto waitFor = [&](std::size_t wanted) {
        if (wanted <= size || ended) return;
        size = std::max(size, arrived(wanted));
        ended = size < wanted;
        text_ = {data, size};
    };
    // The first line end after at (the text's end when no line ends there), waiting for
    // more of the text as long as the line goes on.
    const auto lineEndAfter = [&](std::size_t at) {
        std::size_t from = at + 1;
        while (true) {
            const std::size_t end = NextOf(data, '\n', from, size);
            if (end < size || ended) return end;
            from = std::max(from, size);
            waitFor(size + kWindow);
        }
    };
    // The next brace and quote, each found with memchr and moved only forward, are looked
    // for a window of the text at a time, so that the three searches read the text from
    // memory once (the window stays in the cache); windowEnd for one means "not before it".
    waitFor(kWindow);
    std::size_t windowEnd = std::min(size, kWindow);
    std::size_t openAt = NextOf(data, '{', 0, windowEnd), closeAt = NextOf(data, '}', 0, windowEnd);
    std::size_t quoteAt = NextOf(data, '"', 0, windowEnd), lineEndAt = 0;
    // The line of the last '{', found by looking back from each '{' only as far as the one
    // before it: braces are few, lines are many.
    std::size_t lineStart = 0, lookedBackTo = 0;
    std::size_t topLevelObjectAt = kNone;   // the '{' of the open top-level object block
    while (true) {
        const std::size_t at = std::min({openAt, closeAt, quoteAt});
        if (at >= windowEnd) {
            const std::size_t from = windowEnd;
            waitFor(from + kWindow);
            if (from >= size) break;
            windowEnd = std::min(size, from + kWindow);
            openAt = NextOf(data, '{', from, windowEnd);
            closeAt = NextOf(data, '}', from, windowEnd);
            quoteAt = NextOf(data, '"', from, windowEnd);
        } else if (at == quoteAt) {
            // A name runs to its closing quote or, when that is missing, to the line end.
            if (lineEndAt <= at) lineEndAt = lineEndAfter(at);
            const std::size_t close = NextOf(data, '"', at + 1, lineEndAt);
            const std::size_t after = close < lineEndAt ? close + 1 : lineEndAt;
            // A name running past the window starts a new window after it (all three
            // searches then lie before the name's end and go on after it).
            if (after > windowEnd) {
                waitFor(after + kWindow);
                windowEnd = std::min(size, after + kWindow);
            }
            if (openAt < after) openAt = NextOf(data, '{', after, windowEnd);
            if (closeAt < after) closeAt = NextOf(data, '}', after, windowEnd);
            quoteAt = NextOf(data, '"', after, windowEnd);
        } else if (at == openAt) {
            if (const void* newline = memrchr(data + lookedBackTo, '\n', at - lookedBackTo))
                lineStart = std::size_t(static_cast<const char*>(newline) - data) + 1;
            lookedBackTo = at;
            const std::string_view keyword = OpeningKeyword(text_, lineStart, at);
            const BlockKind kind = KindOf(keyword);
            const BlockKind outer = CannotStandIn(kind);
            if (outer != kKinds && outermost[outer] != kNone) {
                endBlocksLeftOpen(open, outermost[outer], lineStart, at, keyword);
                forgetClosed();
            }
            if (kind < kKinds && outermost[kind] == kNone) outermost[kind] = open.size();
            if (open.empty() && keyword == "*GEOMOBJECT") topLevelObjectAt = at;
            open.push_back(blocks_.size());
            blocks_.emplace_back(at, std::size_t(0));
            openAt = NextOf(data, '{', at + 1, windowEnd);
        } else {
            if (!open.empty()) {
                const std::size_t openedAt = blocks_[open.back()].first;
                blocks_[open.back()].second = at;
                open.pop_back();
                forgetClosed();
                if (open.empty() && openedAt == topLevelObjectAt) closedObjects_.push_back({openedAt + 1, at});
            }
            closeAt = NextOf(data, '}', at + 1, windowEnd);
        }
    }
    if (open.empty()) return true;
    if (open.size() == 1 && OpensObjectBlock(text_, blocks_[open.front()].first)) {
        blocks_[open.front()].second = size;
        objectClosedAtEnd_ = lineOf(blocks_[open.front()].first);
        return true;
    }
    if (error) {
        *error = "The block opened at line " + std::to_string(lineOf(blocks_[open.front()].first)) +
                 " is never closed: the file is cut short or its braces do not balance";
    }
    return false;
}

// A block opening inside one that cannot hold it (a top-level keyword inside a section, a
// material inside a material) means a '}' is missing before it (some exporters forget one
// after a material): the blocks open from open[from] on end just before the keyword.
void AseText::endBlocksLeftOpen(std::vector<std::size_t>& open, std::size_t from, std::size_t lineStart,
                                std::size_t openAt, std::string_view keyword)
{
    // The blocks "end" on the character before the keyword, so that stepping past their
    // end lands on the keyword.
    std::size_t keywordAt = lineStart;
    while (keywordAt < openAt && IsBlank(text_[keywordAt])) ++keywordAt;
    const std::size_t end = keywordAt > 0 ? keywordAt - 1 : 0;
    // Line numbers cost a pass over the text: a hostile file of unclosed sections gets
    // the first few named and the rest counted.
    if (blocksEndedAtKeyword_.size() < kEndedBlocksNamed)
        blocksEndedAtKeyword_.push_back({lineOf(blocks_[open[from]].first), lineOf(openAt), std::string(keyword)});
    else
        ++moreBlocksEndedAtKeyword_;
    for (std::size_t i = from; i < open.size(); ++i)
        blocks_[open[i]].second = std::max(end, blocks_[open[i]].first + 1);
    open.resize(from);
}

bool AseText::blockAt(std::size_t openAt, Span& inside) const
{
    const auto found = std::lower_bound(blocks_.begin(), blocks_.end(), openAt,
                                        [](const auto& block, std::size_t offset) { return block.first < offset; });
    if (found == blocks_.end() || found->first != openAt || found->second <= openAt) return false;
    inside = {openAt + 1, found->second};
    return true;
}

std::size_t AseText::lineOf(std::size_t offset) const
{
    offset = std::min(offset, text_.size());
    return 1 + std::size_t(std::count(text_.begin(), text_.begin() + std::ptrdiff_t(offset), '\n'));
}

std::vector<Span> AseText::blocksAfterKeyword(std::string_view keyword) const
{
    std::vector<Span> found;
    Cursor cursor(*this, all());
    const char* data = text_.data();
    std::size_t lineEnd = 0;   // the end of the last line searched
    for (const auto& [openAt, closeAt] : blocks_) {
        if (openAt < lineEnd || openAt < cursor.position()) continue;
        const void* newline = memrchr(data + lineEnd, '\n', openAt - lineEnd);
        const std::size_t lineStart = newline ? std::size_t(static_cast<const char*>(newline) - data) + 1 : lineEnd;
        lineEnd = NextOf(data, '\n', openAt, text_.size());
        cursor.seek(std::max(cursor.position(), lineStart));
        while (cursor.findBefore(keyword, lineEnd)) {
            const Span inside = cursor.block();
            if (cursor.position() > inside.begin) found.push_back(inside);
        }
    }
    return found;
}

// ---- FirstKeyword -------------------------------------------------------------------------

void FirstKeyword::lookThrough(const AseText& arrived)
{
    if (found_) return;
    const std::size_t size = arrived.text().size();
    Cursor cursor(arrived, {from_, size});
    if (!cursor.find(keyword_)) {
        // An occurrence may begin in the last few characters and go on in text still to come.
        from_ = std::max(from_, size >= keyword_.size() ? size - keyword_.size() + 1 : 0);
    } else if (cursor.position() < size) {
        found_ = true;
        after_ = cursor.position();
    } else {
        // It ends where the arrived text does: the character after it decides.
        from_ = cursor.position() - keyword_.size();
    }
}

bool FirstKeyword::find(const AseText& whole, std::size_t& after)
{
    if (!found_) {
        Cursor cursor(whole, {from_, whole.text().size()});
        found_ = cursor.find(keyword_);
        after_ = cursor.position();
    }
    after = after_;
    return found_;
}

// ---- Cursor -----------------------------------------------------------------------------

Cursor::Cursor(const AseText& text, Span span) : text_(text), data_(text.text().data()), span_(span), pos_(span.begin)
{
    span_.end = std::min(span_.end, text.text().size());
    span_.begin = std::min(span_.begin, span_.end);
    pos_ = span_.begin;
}

std::size_t Cursor::search(std::string_view keyword, std::size_t from, std::size_t limit) const
{
    if (keyword.empty()) return limit;
    while (from < limit && limit - from >= keyword.size()) {
        const std::size_t at = keyword.size() == 1 ? NextOf(data_, keyword[0], from, limit)
                                                   : FindText(data_, from, limit, keyword);
        if (at >= limit) break;
        const std::size_t after = at + keyword.size();
        if (after >= limit || !IsWordChar(data_[after]) || !IsWordChar(keyword.back())) return at;
        from = at + 1;
    }
    return limit;
}

bool Cursor::find(std::string_view keyword)
{
    const std::size_t at = search(keyword, pos_, span_.end);
    if (at >= span_.end) return false;
    pos_ = at + keyword.size();
    return true;
}

std::string_view Cursor::nextKeywordAtLevel(std::size_t* keywordAt)
{
    if (pos_ < braceFrom_ || pos_ > braceAt_) {
        braceFrom_ = pos_;
        braceAt_ = NextOf(data_, '{', pos_, span_.end);
    }
    while (pos_ < span_.end) {
        const std::size_t starAt = NextOf(data_, '*', pos_, span_.end);
        if (braceAt_ < starAt) {
            Span inside;
            pos_ = text_.blockAt(braceAt_, inside) ? std::min(inside.end + 1, span_.end) : braceAt_ + 1;
            braceFrom_ = pos_;
            braceAt_ = NextOf(data_, '{', pos_, span_.end);
            continue;
        }
        if (starAt >= span_.end) break;
        std::size_t end = starAt + 1;
        while (end < span_.end && IsWordChar(data_[end])) ++end;
        pos_ = end;
        if (end == starAt + 1) continue;
        if (keywordAt) *keywordAt = starAt;
        return {data_ + starAt + 1, end - starAt - 1};
    }
    pos_ = span_.end;
    return {};
}

bool Cursor::findAtLevel(std::string_view keyword)
{
    const std::size_t start = pos_;
    const std::string_view word = keyword.substr(1);   // without its '*'
    for (std::string_view next = nextKeywordAtLevel(); !next.empty(); next = nextKeywordAtLevel())
        if (next == word) return true;
    pos_ = start;
    return false;
}

bool Cursor::findBeforeBlockEnd(std::string_view keyword) { return findBefore(keyword, NextOf(data_, '}', pos_, span_.end)); }

bool Cursor::findBefore(std::string_view keyword, std::size_t limit)
{
    limit = std::min(limit, span_.end);
    const std::size_t at = search(keyword, pos_, limit);
    if (at >= limit) return false;
    pos_ = at + keyword.size();
    return true;
}

std::size_t Cursor::lineEnd() const { return NextOf(data_, '\n', pos_, span_.end); }

Span Cursor::block()
{
    // The brace comes before the line's end and before any other keyword.
    for (std::size_t at = pos_; at < span_.end && data_[at] != '\n' && data_[at] != '*'; ++at) {
        if (data_[at] == '"') {
            while (at + 1 < span_.end && data_[at + 1] != '"' && data_[at + 1] != '\n') ++at;
            ++at;
            if (at >= span_.end || data_[at] == '\n') break;
            continue;
        }
        if (data_[at] != '{') continue;
        Span inside;
        if (!text_.blockAt(at, inside)) return {pos_, pos_};
        inside.end = std::min(inside.end, span_.end);
        pos_ = std::min(inside.end + 1, span_.end);
        return inside;
    }
    return {pos_, pos_};
}

std::string_view Cursor::nextKeyword()
{
    while (pos_ < span_.end) {
        // The next keyword is usually a few blanks away: look there before asking memchr.
        std::size_t starAt = pos_;
        const std::size_t nearEnd = std::min(span_.end, pos_ + 16);
        while (starAt < nearEnd && data_[starAt] != '*') ++starAt;
        if (starAt == nearEnd) starAt = NextOf(data_, '*', nearEnd, span_.end);
        if (starAt >= span_.end) break;
        std::size_t end = starAt + 1;
        while (end < span_.end && IsWordChar(data_[end])) ++end;
        pos_ = end;
        if (end > starAt + 1) return {data_ + starAt + 1, end - starAt - 1};
    }
    pos_ = span_.end;
    return {};
}

void Cursor::skipBlanks()
{
    while (pos_ < span_.end && IsBlank(data_[pos_])) ++pos_;
}

bool Cursor::atTokenEnd(std::size_t at) const { return at >= span_.end || EndsToken(data_[at]); }

std::string_view Cursor::token()
{
    skipBlanks();
    const std::size_t begin = pos_;
    while (!atTokenEnd(pos_)) ++pos_;
    return {data_ + begin, pos_ - begin};
}

long long Cursor::integer()
{
    skipBlanks();
    // ParseInteger of the token, in the same pass that finds the token's end.
    bool negative = false;
    if (pos_ < span_.end && (data_[pos_] == '-' || data_[pos_] == '+')) negative = data_[pos_++] == '-';
    constexpr long long limit = 1LL << 62, largestToExtend = (limit - 9) / 10;
    long long value = 0;
    for (; pos_ < span_.end && IsDigit(data_[pos_]); ++pos_)
        value = value > largestToExtend ? limit : value * 10 + (data_[pos_] - '0');
    while (!atTokenEnd(pos_)) ++pos_;
    return negative ? -value : value;
}

float Cursor::real()
{
    skipBlanks();
    double value = 0.0;
    const char* after = nullptr;
    if (FastReal(data_ + pos_, data_ + span_.end, value, after) && atTokenEnd(std::size_t(after - data_))) {
        pos_ = std::size_t(after - data_);
        return float(value);
    }
    return float(ParseReal(token()));
}

std::string Cursor::quoted()
{
    skipBlanks();
    if (pos_ >= span_.end || data_[pos_] != '"') return std::string(restOfLine());
    const std::size_t begin = ++pos_;
    const std::size_t end = lineEnd();
    const std::size_t quote = NextOf(data_, '"', begin, end);
    std::size_t stop = quote;
    pos_ = quote < end ? quote + 1 : end;
    if (quote >= end)
        while (stop > begin && IsBlank(data_[stop - 1])) --stop;
    return std::string(data_ + begin, stop - begin);
}

std::string_view Cursor::restOfLine()
{
    skipBlanks();
    const std::size_t begin = pos_;
    std::size_t end = lineEnd();
    pos_ = end;
    while (end > begin && IsBlank(data_[end - 1])) --end;
    return {data_ + begin, end - begin};
}

std::pair<std::size_t, std::size_t> Cursor::keywordsOnLine(std::string_view first, std::string_view second)
{
    constexpr std::size_t kNone = std::string_view::npos;
    std::pair<std::size_t, std::size_t> ends{kNone, kNone};
    // The stars of the line are found with memchr: a face line is mostly other fields.
    const std::size_t end = lineEnd();
    while (pos_ < end && (ends.first == kNone || ends.second == kNone)) {
        pos_ = NextOf(data_, '*', pos_, end);
        if (pos_ >= end) break;
        const std::size_t begin = ++pos_;
        while (pos_ < span_.end && IsWordChar(data_[pos_])) ++pos_;
        const std::string_view word(data_ + begin, pos_ - begin);
        if (ends.first == kNone && SameWord(word, first)) ends.first = pos_;
        else if (ends.second == kNone && SameWord(word, second)) ends.second = pos_;
    }
    return ends;
}

bool Cursor::skipToToken(std::string_view label)
{
    for (std::string_view next = token(); !next.empty(); next = token())
        if (SameWord(next, label)) return true;
    return false;
}

}  // namespace aseimport

// ASE text as the converter reads it: the whole file in memory as 8-bit text, the extent
// of every { } block, and a cursor that reads forward inside one span of the text.
//
// Every read is confined to a span, so a search never runs from one object into the next
// and nothing is read outside the text. Values follow the C library's conversions of a
// token (atoi, atol, atof), and a missing token reads as the empty text would: 0 or "".
// Each scan moves forward only, so reading a file takes time in proportion to its size
// whatever its lines look like.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace aseimport {

// [begin, end) offsets into the text.
struct Span {
    std::size_t begin = 0;
    std::size_t end = 0;
    bool empty() const { return end <= begin; }
};

// The text of an ASE file's bytes. A UTF-8 byte-order mark is dropped; UTF-16 text
// (little or big endian, with its byte-order mark) is converted into storage as UTF-8,
// so names keep every character and match the UTF-8 of the project script (a broken
// surrogate pair becomes U+FFFD). Other bytes are the text as they are.
std::string_view DecodeAseText(std::string_view bytes, std::string& storage);
// Whether bytes begin with a UTF-16 byte-order mark (little or big endian).
bool IsUtf16Text(std::string_view bytes);

// Whether word (a keyword without its '*') is keyword, or keyword with its index glued on,
// as a fixed-width index field leaves "MESH_VERTEX123456"; glued gets those digits.
bool IsIndexedKeyword(std::string_view word, std::string_view keyword, std::string_view& glued);

// The C library's atol and atof of a token; both read a leading part and ignore the rest.
long long ParseInteger(std::string_view token);
double ParseReal(std::string_view token);

// How much of a text read on another thread has arrived: arrived(count) waits until at
// least count bytes are there or the text has ended, and returns how many are there (fewer
// than count only once the text has ended).
using ArrivedBytes = std::function<std::size_t(std::size_t count)>;

// The text (which must outlive it) and its blocks.
class AseText {
public:
    explicit AseText(std::string_view text) : text_(text) {}

    // Pairs every '{' with its '}' (braces inside quoted names do not count). False, with
    // the reason in *error, when a block is never closed (a truncated file or unbalanced
    // braces). A '}' that closes nothing is ignored. A top-level "*GEOMOBJECT" block that
    // the end of the file leaves open (some exporters forget its '}') ends there; a section
    // left open where the next top-level keyword begins ends before that keyword, and so
    // does a material (sub-material) left open where the next one begins.
    bool indexBlocks(std::string* error);
    // The same for a text still arriving at text().data(): the blocks are indexed as its
    // bytes come in, and text() is the whole text once this returns.
    bool indexBlocks(const ArrivedBytes& arrived, std::string* error);
    // The line of the object block that indexBlocks closed at the end of the file; 0 when none.
    std::size_t objectClosedAtEnd() const { return objectClosedAtEnd_; }
    // Blocks that indexBlocks ended at the next keyword that cannot stand in them
    // ("*GEOMOBJECT" inside a material list whose '}' is missing): where each opened, and
    // the keyword's line.
    struct EndedBlock {
        std::size_t openedLine = 0;
        std::size_t keywordLine = 0;
        std::string keyword;
    };
    // The first kEndedBlocksNamed of them; moreBlocksEndedAtKeyword() counts the others.
    static constexpr std::size_t kEndedBlocksNamed = 8;
    const std::vector<EndedBlock>& blocksEndedAtKeyword() const { return blocksEndedAtKeyword_; }
    std::size_t moreBlocksEndedAtKeyword() const { return moreBlocksEndedAtKeyword_; }

    // The insides of the top-level "*GEOMOBJECT" blocks that indexBlocks has closed at their
    // '}' so far, in file order. While the text still arrives (from the callback of
    // indexBlocks) they and every block inside them are indexed for good, so they may be read
    // before the rest of the text is there.
    const std::vector<Span>& closedObjects() const { return closedObjects_; }

    std::string_view text() const { return text_; }
    Span all() const { return {0, text_.size()}; }
    // The inside of the block whose '{' is at openAt; false when no indexed block opens there.
    bool blockAt(std::size_t openAt, Span& inside) const;
    // 1-based line number of an offset, for messages.
    std::size_t lineOf(std::size_t offset) const;
    // The insides of the blocks that a walk through the whole text meets by finding keyword
    // and taking the block opened after it on its line (Cursor::find, then Cursor::block,
    // which steps over the block found), in file order. Only the lines on which a block
    // opens can hold one, so only they are searched.
    std::vector<Span> blocksAfterKeyword(std::string_view keyword) const;

private:
    std::string_view text_;
    std::vector<std::pair<std::size_t, std::size_t>> blocks_;   // '{' and '}' offsets, by '{'
    std::vector<Span> closedObjects_;
    std::size_t objectClosedAtEnd_ = 0;
    std::vector<EndedBlock> blocksEndedAtKeyword_;
    std::size_t moreBlocksEndedAtKeyword_ = 0;
    void endBlocksLeftOpen(std::vector<std::size_t>& open, std::size_t from, std::size_t lineStart, std::size_t openAt,
                           std::string_view keyword);
};

// The first "*KEYWORD" of a text as Cursor::find finds it from the start, looked for
// while the text arrives: each part once, as the block index reads it (while it is in the
// cache), instead of in another pass over the whole text.
class FirstKeyword {
public:
    explicit FirstKeyword(std::string_view keyword) : keyword_(keyword) {}
    // Looks through the text arrived so far (text only grows between calls).
    void lookThrough(const AseText& arrived);
    // Just past the keyword in the whole text; false when the text holds none.
    bool find(const AseText& whole, std::size_t& after);

private:
    std::string_view keyword_;
    std::size_t from_ = 0;      // no occurrence begins before it
    std::size_t after_ = 0;     // just past the one found
    bool found_ = false;
};

class Cursor {
public:
    Cursor(const AseText& text, Span span);

    // Moves just past the next occurrence of keyword that is not followed by a letter,
    // digit or '_' (so "*MESH_VERTEX" does not stop at "*MESH_VERTEX_LIST"). Returns false
    // and stays where it is when the span holds none.
    bool find(std::string_view keyword);
    // Like find for a "*KEYWORD", but only among the lines of this block itself: the
    // blocks nested in it are stepped over without being read.
    bool findAtLevel(std::string_view keyword);
    // Like find, but gives up at the first '}' (the end of the block the cursor is in).
    bool findBeforeBlockEnd(std::string_view keyword);
    // Like find, but only for a keyword that ends before limit.
    bool findBefore(std::string_view keyword, std::size_t limit);
    // The block opened on the rest of the current line (before another keyword); the
    // cursor moves past its '}'. An empty span (cursor unmoved) when the line opens none.
    Span block();
    // The next "*KEYWORD" in the span (without the '*'); empty at the end of the span.
    std::string_view nextKeyword();
    // Like nextKeyword, but steps over nested blocks; keywordAt gets the offset of the '*'.
    std::string_view nextKeywordAtLevel(std::size_t* keywordAt = nullptr);

    // Values on the current line. Blanks before a token are skipped; a token ends at a
    // blank or the line end; a missing token reads as 0.
    std::string_view token();
    long long integer();
    float real();
    // A name in double quotes (or, without quotes, the rest of the line).
    std::string quoted();
    // The rest of the line without surrounding blanks.
    std::string_view restOfLine();
    // Moves past the next token on the current line that is exactly label; false (having
    // read the rest of the line) when there is none.
    bool skipToToken(std::string_view label);
    // Where the first "*first" and the first "*second" on the rest of the current line end
    // (npos for one the line lacks), found in one scan that leaves the cursor at the line
    // end, or just past the later of the two when both are there.
    std::pair<std::size_t, std::size_t> keywordsOnLine(std::string_view first, std::string_view second);

    std::size_t position() const { return pos_; }
    void seek(std::size_t offset) { pos_ = offset < span_.begin ? span_.begin : (offset > span_.end ? span_.end : offset); }
    Span span() const { return span_; }
    Span rest() const { return {pos_, span_.end}; }
    bool atEnd() const { return pos_ >= span_.end; }

private:
    std::size_t search(std::string_view keyword, std::size_t from, std::size_t limit) const;
    std::size_t lineEnd() const;
    void skipBlanks();
    bool atTokenEnd(std::size_t at) const;

    const AseText& text_;
    const char* data_;
    Span span_;
    std::size_t pos_;
    // The next '{' at or after braceFrom_ (the span's end when none), kept between calls
    // so that walking a level finds each brace once.
    std::size_t braceFrom_ = SIZE_MAX;
    std::size_t braceAt_ = 0;
};

}  // namespace aseimport

// Reading ASE text: decoding, number conversion, keyword search and block extents.
#include "ase/VEK_AseText.h"

#include "AseTestSupport.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <string>
#include <vector>

using namespace aseimport;

namespace {
// Text with its blocks indexed.
struct Indexed : AseText {
    explicit Indexed(std::string content) : AseText(std::string_view()), storage(std::move(content))
    {
        static_cast<AseText&>(*this) = AseText(storage);
        std::string error;
        EXPECT_TRUE(indexBlocks(&error)) << error;
    }
    std::string storage;
};

std::string Inside(const AseText& text, Span span)
{
    return std::string(text.text().substr(span.begin, span.end - span.begin));
}
}  // namespace

TEST(AseDecoding, ByteOrderMarksDecideTheEncoding)
{
    const struct {
        const char* what;
        std::string bytes;
        std::string text;
    } cases[] = {
        {"8-bit", "*A 1\n", "*A 1\n"},
        {"UTF-8 mark", "\xEF\xBB\xBF*A 1\n", "*A 1\n"},
        {"UTF-16 LE", std::string("\xFF\xFE*\0A\0 \0" "1\0\n\0", 12), "*A 1\n"},
        {"UTF-16 BE", std::string("\xFE\xFF\0*\0A\0 \0" "1\0\n", 12), "*A 1\n"},
        {"UTF-16 LE beyond ASCII", std::string("\xFF\xFE\xE9\0\xE5\x65\x3D\xD8\x00\xDE", 10),
         "\xC3\xA9\xE6\x97\xA5\xF0\x9F\x98\x80"},
        {"UTF-16 BE broken surrogate pair", std::string("\xFE\xFF\xD8\x3D\0A", 6), "\xEF\xBF\xBD" "A"},
        {"UTF-16 with an odd last byte", std::string("\xFF\xFE*\0A", 5), "*"},
        {"lone byte-order mark", "\xFF\xFE", ""},
    };
    for (const auto& each : cases) {
        std::string storage;
        EXPECT_EQ(DecodeAseText(each.bytes, storage), each.text) << each.what;
    }
}

TEST(AseNumbers, RealsReadAsTheCLibraryReadsThem)
{
    for (const char* token : {"0.0000", "-29.3447", "1e3", "-.5", "5.", "+1.25", "1.5x", "0x10", "abc", "", "+-1",
                              "1e400", "-1e400", "3.4028236e38", "1e-50", "0.1000", "nan", "-inf"}) {
        const double expected = std::atof(token);
        const double actual = ParseReal(token);
        if (std::isnan(expected)) EXPECT_TRUE(std::isnan(actual)) << token;
        else EXPECT_EQ(actual, expected) << token;
    }
}

TEST(AseNumbers, IntegersReadTheirLeadingDigitsAndSaturate)
{
    const struct {
        const char* token;
        long long value;
    } cases[] = {{"12", 12}, {"-7", -7}, {"+3", 3}, {"0:", 0}, {"12abc", 12}, {"", 0}, {"x1", 0},
                 {"99999999999999999999999", 1LL << 62}, {"-99999999999999999999999", -(1LL << 62)}};
    for (const auto& each : cases) EXPECT_EQ(ParseInteger(each.token), each.value) << each.token;
}

TEST(AseNumbers, IndexedKeywordsAcceptGluedDigitsOnly)
{
    std::string_view glued;
    EXPECT_TRUE(IsIndexedKeyword("MESH_VERTEX", "MESH_VERTEX", glued));
    EXPECT_TRUE(glued.empty());
    EXPECT_TRUE(IsIndexedKeyword("MESH_VERTEX123456", "MESH_VERTEX", glued));
    EXPECT_EQ(glued, "123456");
    EXPECT_FALSE(IsIndexedKeyword("MESH_VERTEXNORMAL", "MESH_VERTEX", glued));
    EXPECT_FALSE(IsIndexedKeyword("MESH_VERTEX_LIST", "MESH_VERTEX", glued));
    EXPECT_FALSE(IsIndexedKeyword("MESH_VERTE", "MESH_VERTEX", glued));
}

TEST(AseCursor, KeywordsMatchWholeWordsOnly)
{
    const Indexed text("*MESH_VERTEX_LIST {\n\t*MESH_VERTEXNORMAL 1\n\t*MESH_VERTEX 2\n}\n");
    Cursor cursor(text, text.all());
    ASSERT_TRUE(cursor.find("*MESH_VERTEX"));
    EXPECT_EQ(cursor.integer(), 2);
    EXPECT_FALSE(cursor.find("*MESH_VERTEX"));
}

// A keyword is found at whatever place of the span it stands, also after decoys that share
// its first and last characters, and never when the span ends inside it; the next search
// finds the next one.
TEST(AseCursor, KeywordsAreFoundAtEveryPlaceOfTheSpan)
{
    for (const std::string keyword : {"*A", "*SCENE_AMBIENT_STATIC", "*A_KEYWORD_LONGER_THAN_SIXTEEN_CHARACTERS"}) {
        std::string decoy = keyword;
        decoy[decoy.size() / 2] = '#';
        for (std::size_t place = 0; place <= 48; ++place) {
            std::string before;
            while (before.size() < place) before += decoy + " ";
            before.resize(place);
            const Indexed text(before + keyword + " 7\n" + decoy + " " + keyword + " 8\n");
            const std::string where = keyword + " at " + std::to_string(place);
            Cursor cursor(text, text.all());
            ASSERT_TRUE(cursor.find(keyword)) << where;
            EXPECT_EQ(cursor.position(), place + keyword.size()) << where;
            EXPECT_EQ(cursor.integer(), 7) << where;
            ASSERT_TRUE(cursor.find(keyword)) << where;
            EXPECT_EQ(cursor.integer(), 8) << where;
            Cursor cut(text, {0, place + keyword.size() - 1});
            EXPECT_FALSE(cut.find(keyword)) << where;
        }
    }
}

TEST(AseCursor, FailedSearchLeavesTheCursorWhereItWas)
{
    const Indexed text("*A 1\n*C 3\n");
    Cursor cursor(text, text.all());
    ASSERT_TRUE(cursor.find("*A"));
    EXPECT_FALSE(cursor.find("*B"));
    EXPECT_EQ(cursor.integer(), 1);
}

TEST(AseCursor, SearchesStayInsideTheirSpan)
{
    const Indexed text("*OBJ {\n\t*NAME \"first\"\n}\n*OBJ {\n\t*VALUE 2\n}\n");
    Cursor top(text, text.all());
    ASSERT_TRUE(top.find("*OBJ"));
    const Span first = top.block();
    Cursor inside(text, first);
    EXPECT_FALSE(inside.find("*VALUE"));
    EXPECT_FALSE(inside.findAtLevel("*VALUE"));
    ASSERT_TRUE(top.find("*OBJ"));
    Cursor second(text, top.block());
    ASSERT_TRUE(second.find("*VALUE"));
    EXPECT_EQ(second.integer(), 2);
}

TEST(AseCursor, LevelSearchStepsOverNestedBlocks)
{
    const Indexed text("*OBJ {\n\t*MESH {\n\t\t*MATERIAL_REF 9\n\t}\n\t*MATERIAL_REF 2\n\t*TAIL \"{\"\n\t*END 3\n}\n");
    Cursor top(text, text.all());
    ASSERT_TRUE(top.find("*OBJ"));
    Cursor object(text, top.block());
    ASSERT_TRUE(object.findAtLevel("*MATERIAL_REF"));
    EXPECT_EQ(object.integer(), 2);
    ASSERT_TRUE(object.findAtLevel("*END"));   // a brace in a name opens nothing
    EXPECT_EQ(object.integer(), 3);
    EXPECT_FALSE(object.findAtLevel("*MESH"));
}

TEST(AseCursor, FindBeforeBlockEndStopsAtTheFirstClosingBrace)
{
    const Indexed text("*NODE_NAME \"A\"\n*NODE_TM {\n*X 1\n}\n*NODE_PARENT \"B\"\n");
    Cursor cursor(text, text.all());
    EXPECT_FALSE(cursor.findBeforeBlockEnd("*NODE_PARENT"));
    EXPECT_TRUE(cursor.findBeforeBlockEnd("*NODE_TM"));
}

TEST(AseCursor, BracesInsideNamesDoNotOpenOrCloseBlocks)
{
    const Indexed text("*OBJ {\n\t*NAME \"odd } name {\"\n\t*INNER {\n\t\t*V 1\n\t}\n}\n*AFTER 2\n");
    Cursor cursor(text, text.all());
    ASSERT_TRUE(cursor.find("*OBJ"));
    const Span object = cursor.block();
    EXPECT_EQ(Inside(text, object), "\n\t*NAME \"odd } name {\"\n\t*INNER {\n\t\t*V 1\n\t}\n");
    Cursor name(text, object);
    ASSERT_TRUE(name.find("*NAME"));
    EXPECT_EQ(name.quoted(), "odd } name {");
    EXPECT_TRUE(cursor.find("*AFTER"));
}

TEST(AseCursor, ValuesAreReadFromTheCurrentLineOnly)
{
    const Indexed text("*POS 1.5\n2.5 3.5\n*NAME unquoted name  \r\n*Q \"open quote\n");
    Cursor cursor(text, text.all());
    ASSERT_TRUE(cursor.find("*POS"));
    EXPECT_EQ(cursor.real(), 1.5f);
    EXPECT_EQ(cursor.real(), 0.0f);   // the line ends: a missing value reads as 0
    ASSERT_TRUE(cursor.find("*NAME"));
    EXPECT_EQ(cursor.quoted(), "unquoted name");
    ASSERT_TRUE(cursor.find("*Q"));
    EXPECT_EQ(cursor.quoted(), "open quote");
}

TEST(AseCursor, LabelsOnALineMatchWholeTokens)
{
    const Indexed text("*MESH_FACE 0:  AB: 7 A: 1 B: 2\n*NEXT 3\n");
    Cursor cursor(text, text.all());
    ASSERT_TRUE(cursor.find("*MESH_FACE"));
    ASSERT_TRUE(cursor.skipToToken("A:"));
    EXPECT_EQ(cursor.integer(), 1);
    ASSERT_TRUE(cursor.skipToToken("B:"));
    EXPECT_EQ(cursor.integer(), 2);
    EXPECT_FALSE(cursor.skipToToken("C:"));
}

TEST(AseCursor, NextKeywordWalksTheKeywordsOfASpan)
{
    const Indexed text("*A 1 * 2 *B_C3\n*");
    Cursor cursor(text, text.all());
    EXPECT_EQ(cursor.nextKeyword(), "A");
    EXPECT_EQ(cursor.nextKeyword(), "B_C3");
    EXPECT_EQ(cursor.nextKeyword(), "");
    EXPECT_TRUE(cursor.atEnd());
}

TEST(AseBlocks, UnclosedBlockIsReportedWithItsLine)
{
    const struct {
        const char* text;
        const char* message;
    } cases[] = {
        {"*A {\n*B {\n}\n", "The block opened at line 1 is never closed"},
        {"*A {\n}\n*B {\n*C 1", "The block opened at line 3 is never closed"},
        {"*A {\n*NAME \"x}\n", "The block opened at line 1 is never closed"},
    };
    for (const auto& each : cases) {
        const std::string content = each.text;
        AseText text(content);
        std::string error;
        EXPECT_FALSE(text.indexBlocks(&error)) << each.text;
        EXPECT_EQ(error.rfind(each.message, 0), 0u) << error;
    }
    const std::string stray = "}\n*A {\n}\n}\n";
    AseText strayClose(stray);
    EXPECT_TRUE(strayClose.indexBlocks(nullptr));
}

// Indexed while it arrives, a text has the blocks, the failure and the repairs of the
// whole text, wherever the steps cut its names, braces and lines.
TEST(AseBlocks, TextIndexedAsItArrivesHasTheBlocksOfTheWholeText)
{
    const std::string longLine = "*L \"" + std::string(70000, 'q') + "\" {\n}\n";   // longer than a window
    const std::string texts[] = {
        "*A {\n*NAME \"x{}\"\n*B {\n}\n}\n",
        "*A {\n*NAME \"no closing quote {\n}\n",
        "*GEOMOBJECT {\n*MESH {\n}\n",                            // the object the end leaves open
        "*MATERIAL_LIST {\n*MATERIAL 0 {\n}\n*GEOMOBJECT {\n}\n",   // ended at the next section
        "*A {\n*B {\n}\n",                                        // never closed
        longLine + "*M {\n" + longLine + "}\n\"",
        "",
    };
    for (const std::string& content : texts)
        for (const std::size_t step : {1, 2, 7, 65536, 65537}) {
            const std::string what = content.substr(0, 30) + " in steps of " + std::to_string(step);
            AseText whole(content), arriving(std::string_view(content.data(), 0));
            std::string wholeError, arrivingError;
            const bool indexed = whole.indexBlocks(&wholeError);
            EXPECT_EQ(arriving.indexBlocks(asetest::InSteps(content.size(), step), &arrivingError), indexed) << what;
            EXPECT_EQ(arrivingError, wholeError) << what;
            EXPECT_EQ(arriving.text().size(), content.size()) << what;
            EXPECT_EQ(arriving.objectClosedAtEnd(), whole.objectClosedAtEnd()) << what;
            EXPECT_EQ(arriving.blocksEndedAtKeyword().size(), whole.blocksEndedAtKeyword().size()) << what;
            for (std::size_t at = content.find('{'); at != std::string::npos; at = content.find('{', at + 1)) {
                Span wholeBlock, arrivingBlock;
                EXPECT_EQ(arriving.blockAt(at, arrivingBlock), whole.blockAt(at, wholeBlock)) << what << " " << at;
                EXPECT_EQ(arrivingBlock.end, wholeBlock.end) << what << " " << at;
            }
        }
}

// The objects the index hands out as closed, to be read while the rest of the text still
// arrives, are the top-level objects closed by their own brace, however the text arrives:
// not one in a group or another block, one the end of the file leaves open or one ended at
// the next object.
TEST(AseBlocks, ClosedObjectsAreTheTopLevelObjectsClosedByTheirBrace)
{
    const struct {
        std::string text;
        std::vector<std::string> closed;   // the insides of the objects handed out
    } cases[] = {
        {"*GEOMOBJECT {\n*A 1\n}\n*GEOMOBJECT {\n*MESH {\n}\n}\n", {"\n*A 1\n", "\n*MESH {\n}\n"}},
        {"*GROUP \"g\" {\n*GEOMOBJECT {\n*A 1\n}\n}\n*GEOMOBJECT {\n*B \"}\"\n}\n", {"\n*B \"}\"\n"}},
        {"*GEOMOBJECT {\n*A 1\n}\n*GEOMOBJECT {\n*MESH {\n}\n", {"\n*A 1\n"}},
        {"*GEOMOBJECT {\n*MESH {\n*GEOMOBJECT {\n*B 2\n}\n", {"\n*B 2\n"}},
        {"*CAMERAOBJECT {\n}\n*UNKNOWN {\n*GEOMOBJECT {\n}\n}\n", {}},
    };
    for (const auto& [content, closed] : cases)
        for (const std::size_t step : {1, 5, 65536}) {
            AseText text(std::string_view(content.data(), 0));
            text.indexBlocks(asetest::InSteps(content.size(), step), nullptr);
            std::vector<std::string> handedOut;
            for (const Span& object : text.closedObjects()) handedOut.push_back(Inside(text, object));
            EXPECT_EQ(handedOut, closed) << content << " in steps of " << step;
        }
}

// The first keyword looked for while the text arrives is the one a search of the whole text
// finds, also where a step ends inside it or just after it.
TEST(AseCursor, FirstKeywordFoundAsTheTextArrivesIsTheOneOfTheWholeText)
{
    for (const std::string content : {"*K 1\n*K 2\n", "*KX 1\n*K_ 2\n*K 3", "x*K", "*KX", "**K\n", "none\n", "*", ""}) {
        const AseText whole(content);
        Cursor search(whole, whole.all());
        const bool present = search.find("*K");
        for (std::size_t step = 1; step <= content.size() + 1; ++step) {
            FirstKeyword first("*K");
            for (std::size_t there = 0; there < content.size(); there += step)
                first.lookThrough(AseText(std::string_view(content.data(), std::min(content.size(), there + step))));
            std::size_t after = 0;
            EXPECT_EQ(first.find(whole, after), present) << content << " in steps of " << step;
            if (present) {
                EXPECT_EQ(after, search.position()) << content << " in steps of " << step;
            }
        }
    }
}

TEST(AseBlocks, LineWithoutABlockGivesAnEmptySpan)
{
    const Indexed text("*A\n{\n}\n");
    Cursor cursor(text, text.all());
    ASSERT_TRUE(cursor.find("*A"));
    const std::size_t at = cursor.position();
    EXPECT_TRUE(cursor.block().empty());
    EXPECT_EQ(cursor.position(), at);
}

// The blocks after a keyword are found by searching only the lines on which a block opens;
// they must be those a walk through the whole text finds (find, then block), which the
// converter relied on before.
TEST(AseBlocks, BlocksAfterAKeywordAreThoseAWalkThroughTheTextFinds)
{
    const struct {
        const char* text;
        std::vector<std::string> insides;
    } cases[] = {
        {"*K {\n a\n}\n*L {\n}\n*K {\n b\n}\n", {"\n a\n", "\n b\n"}},
        {"*K\n{\n}\n*K 1\n*KX {\n}\n", {}},                                // no block on the line, glued word
        {"*K {\n *K {\n }\n}\n*K {x}\n", {"\n *K {\n }\n", "x"}},          // a nested one is stepped over
        {"*K {\n} *K {y}\n", {"\n", "y"}},                                  // the next one after '}' on its line
        {"*K \"a*{\" {z}\n", {"z"}},                                        // a quoted name before the brace
        {"*K *L {\n}\n", {}},                                               // the brace belongs to another keyword
        {"*A { *K {w} *K {u} }\r\n*K {v}", {"w", "u", "v"}},                // several on a line, no final line end
        {"*K {}\n", {""}},
    };
    for (const auto& each : cases) {
        const Indexed text(each.text);
        std::vector<std::string> walked;
        Cursor cursor(text, text.all());
        while (cursor.find("*K")) {
            const std::size_t at = cursor.position();
            const Span inside = cursor.block();
            if (cursor.position() != at) walked.push_back(Inside(text, inside));
        }
        std::vector<std::string> found;
        for (const Span& inside : text.blocksAfterKeyword("*K")) found.push_back(Inside(text, inside));
        EXPECT_EQ(found, each.insides) << each.text;
        EXPECT_EQ(found, walked) << each.text;
    }
}

// A face line names its smoothing groups and its material id in either order, or not at
// all; both are looked for on that line only.
TEST(AseCursor, TwoKeywordsOnALineAreFoundInOneScan)
{
    constexpr std::size_t kNone = std::string_view::npos;
    const struct {
        const char* text;
        const char* smoothing;   // the token after the first keyword; null when it is missing
        long long id;            // the number after the second; -1 when it is missing
        const char* next;        // the keyword after the cursor once the line is read
    } cases[] = {
        {"*F 0: A: 1 *S 1,2 *ID 3 *S 9\n*ID 9\n", "1,2", 3, "S"},
        {"*F 0: *ID 4 *S 5\n*N\n", "5", 4, "S"},
        {"*F 0: *S\n*ID 7\n", "", -1, "ID"},
        {"*F 0: *SX 1 *IDS 2\n*N\n", nullptr, -1, "N"},
        {"*F *S *ID 6\n*N", "*ID", 6, "N"},
    };
    for (const auto& each : cases) {
        const Indexed text(each.text);
        Cursor cursor(text, text.all());
        ASSERT_TRUE(cursor.find("*F"));
        const auto [smoothingEnd, idEnd] = cursor.keywordsOnLine("S", "ID");
        const std::size_t scanned = cursor.position();
        ASSERT_EQ(smoothingEnd != kNone, each.smoothing != nullptr) << each.text;
        ASSERT_EQ(idEnd != kNone, each.id >= 0) << each.text;
        if (each.smoothing) {
            cursor.seek(smoothingEnd);
            EXPECT_EQ(cursor.token(), each.smoothing) << each.text;
        }
        if (each.id >= 0) {
            cursor.seek(idEnd);
            EXPECT_EQ(cursor.integer(), each.id) << each.text;
        } else {
            cursor.seek(scanned);
        }
        EXPECT_EQ(cursor.nextKeyword(), each.next) << each.text;
    }
}

// Braces and names are found however far into a long text they lie: a short name in a
// block, then a name hiding braces and longer than the stretch of text searched at a time,
// and braces just before, on and after the ends of such stretches.
TEST(AseBlocks, BracesAndNamesFarIntoALongTextAreFound)
{
    const std::string longName = "\"{ " + std::string(70000, 'n') + " }\"";
    for (std::size_t pad = 65520; pad <= 65540; ++pad) {
        const std::string before = "*S {\n*N \"short\"\n}\n" + std::string(pad, ' ') + "*A {\n";
        const Indexed text(before + "*NAME " + longName + "\n*B {x}\n" + std::string(pad, ' ') + "*C {y}\n}\n");
        Cursor cursor(text, text.all());
        ASSERT_TRUE(cursor.find("*A"));
        const Span a = cursor.block();
        EXPECT_EQ(a.end, text.text().size() - 2) << pad;   // the last '}' closes *A
        Cursor inside(text, a);
        ASSERT_TRUE(inside.find("*NAME"));
        EXPECT_EQ(inside.quoted().size(), longName.size() - 2) << pad;
        for (const char* keyword : {"*B", "*C"}) {
            ASSERT_TRUE(inside.find(keyword)) << pad;
            EXPECT_EQ(Inside(text, inside.block()), keyword[1] == 'B' ? "x" : "y") << pad << keyword;
        }
    }
}

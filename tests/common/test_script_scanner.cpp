// The script scanner: it must read every text exactly as the parser does, and give the
// bytes of each element, end tag and attribute value that tools splice their edits into.
#include "ScriptTreeMatch.h"
#include "VEK_ScriptDocument.h"

#include <gtest/gtest.h>

#include <string>
#include <string_view>

namespace {

using namespace std::string_literals;

// Each case goes through both the scanner and the parser. Both must succeed or both fail, as
// `parses` says, and where they succeed TreeDifference must report nothing.
TEST(ScriptScanner, ReadsTextAsTheParserDoes)
{
    // `text` is a std::string so a case can hold a zero byte. The zero-byte case uses the s
    // suffix, which keeps the bytes after the zero that a plain literal would drop.
    const struct {
        const char* what;
        std::string text;
        bool parses;
    } cases[] = {
        {"elements, both quotes", "<a x=\"1\" y='2'><b/><c z=\"3\"></c></a>", true},
        {"markup inside values", "<a t=\"/>\" u='<b>' v=\"a>b\"/>", true},
        {"comment, CDATA, declaration, doctype inside", "<a><!-- <x> --><![CDATA[<y>]]><?xml version='1'?><!D x><b/></a>", true},
        {"end tag with blanks", "<a><b></b\n ></a >", true},
        {"names with dots, colons, dashes", "<a.b x:y=\"1\" z-w=\"2\"><_c/></a.b>", true},
        {"a value without quotes", "<a v=12/><b w=x>t</b>", true},
        {"a quote inside a value without quotes", "<a v=x\"y/>", false},
        {"blanks and line ends in a tag", "<a\n\t v\r\n =\t'1'\r\n/>", true},
        {"CR LF inside a value", "<a v=\"1\r\n2\r3\"/>", true},
        {"named references", "<a v=\"&lt;&gt;&amp;&quot;&apos;\"/>", true},
        {"an unknown '&' is dropped", "<a v=\"x&y &foo; z\"/>", true},
        {"decimal and hexadecimal references, bytes", "<a v=\"&#52;&#x77;&#233;\"/>", true},
        {"references in UTF-8", "<?xml version=\"1.0\"?><a v=\"&#52;&#x77;&#233;&#x20AC;&#x1F600;\"/>", true},
        {"a reference to nothing", "<a v=\"&#;z\"/>", true},
        {"an upper-case X is no hexadecimal", "<a v=\"&#X41;\"/>", false},
        {"a reference without ';'", "<a v=\"&#12\"/>", false},
        {"a reference that runs past its quote to a ';'", "<a v=\"&#1\" w=\"a;\"/>", false},
        {"a reference read back to its nearest 'x'", "<a v=\"&#x1\" w=\"x;\"/>", true},
        {"bytes: a lead byte before the quote", "<a v=\"\xC3\" w=\"1\"/>", true},
        {"UTF-8: a lead byte takes the quote along", "<?xml version=\"1.0\"?><a v=\"\xC3\" w=\"1\"/>", false},
        {"UTF-8 from a byte-order mark", "\xEF\xBB\xBF<a v=\"\xC3\xA9\">\xE2\x82\xAC</a>", true},
        {"a declaration naming another encoding", "<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?><a v=\"\xC3\"/>", true},
        {"an attribute given twice", "<a v=\"1\" v=\"2\"/>", false},
        {"an end tag of another element", "<a><b></a></b>", false},
        {"an end tag that only starts alike", "<a></ab>", false},
        {"an element never closed", "<a><b/>", false},
        {"'/' without '>'", "<a / >", false},
        {"a name that starts with a digit", "<a 1=\"2\"/>", false},
        {"text at the top level ends the document", "<a/>text<b/>", true},
        {"two top-level elements", "<a/><b x=\"1\"/>", true},
        {"nothing but blanks", " \r\n\t", false},
        {"empty", "", false},
        {"the text ends at a zero byte", "<a/>\0<b>"s, true},
        {"an unterminated comment at the top", "<a/><!-- <b>", true},
        {"an unterminated comment inside", "<a><!-- </a>", false},
    };
    for (const auto& c : cases) {
        const scriptscan::Scan scan = scriptscan::ScanText(c.text);
        TiXmlDocument document;
        const char* failure = ParseScriptText(document, c.text);
        // The parser returns a null pointer on success and a message otherwise. The message is
        // printed with the case name.
        EXPECT_EQ(failure == nullptr, c.parses) << c.what << ": " << (failure ? failure : "");
        EXPECT_EQ(scan.error.empty(), c.parses) << c.what << ": " << scan.error;
        if (c.parses) {
            // An empty difference means both built the same tree. It is checked only for texts
            // expected to parse.
            EXPECT_EQ(scripttreematch::TreeDifference(scan, document), "") << c.what;
        }
    }
}

// Cases traced: an unknown '&' is dropped, so "x&y &foo; z" reads "xy foo; z". &#233; gives one
// byte without an XML declaration and two UTF-8 bytes with one. CR LF and a lone CR both become a
// line feed. &#0; ends the value at "x". An unquoted value keeps "&amp;" as written.
TEST(ScriptScanner, ValuesAreWhatAReaderGets)
{
    const struct {
        std::string text;
        const char* value;
    } cases[] = {
        {"<a v=\"x&y &foo; z\"/>", "xy foo; z"},
        {"<a v=\"&#52;&#x77;hite\"/>", "4white"},
        {"<a v=\"&#233;\"/>", "\xE9"},
        {"<?xml version=\"1.0\"?><a v=\"&#233;\"/>", "\xC3\xA9"},
        {"<a v=\"1\r\n2\r3\"/>", "1\n2\n3"},
        {"<a v=\"x&#0;y\"/>", "x"},
        {"<a v=a&amp;b/>", "a&amp;b"},
    };
    for (const auto& c : cases) {
        const scriptscan::Scan scan = scriptscan::ScanText(c.text);
        ASSERT_EQ(scan.error, "") << c.text;
        // A parent of -1 searches the top level. A negative result means no match, so the ASSERT
        // stops the case before the index is used.
        const int a = scan.FirstChild(-1, "a");
        ASSERT_GE(a, 0) << c.text;
        EXPECT_EQ(scan.elements[std::size_t(a)].Find("v")->value, c.value) << c.text;
    }
}

// Ranges are half-open byte offsets into the scanned text. For example, {3, 7} gives the four
// bytes starting at offset 3.
std::string_view Bytes(std::string_view text, scriptscan::Range range)
{
    return text.substr(range.begin, range.end - range.begin);
}

TEST(ScriptScanner, GivesTheBytesOfElementsAndValuesInTheOriginalText)
{
    // The text mixes CR LF line ends, a start tag broken over two lines, a single-quoted
    // reference, an unquoted value, UTF-8 bytes and an end tag with a blank before '>'. Every
    // range below is checked against these raw bytes.
    const std::string text = "<?xml version=\"1.0\"?>\r\n<p>\r\n  <FX a=\"1\"\r\n      b='&#52;' c=x>"
                             "<n t=\"\xC3\xA9\"/>text</FX >\r\n  <FX d=\"2\"/>\r\n</p>\r\n";
    const scriptscan::Scan scan = scriptscan::ScanText(text);
    ASSERT_EQ(scan.error, "");
    const int p = scan.FirstChild(-1, "p");
    const int first = scan.FirstChild(p, "FX");
    const int second = scan.NextSibling(first, "FX");
    ASSERT_GE(second, 0);
    EXPECT_EQ(scan.NextSibling(second, "FX"), -1);
    // Here the child "n" sits at the index right after its parent.
    EXPECT_EQ(scan.FirstChild(first, "n"), first + 1);
    const scriptscan::Element& fx = scan.elements[std::size_t(first)];
    EXPECT_EQ(Bytes(text, fx.start_tag), "<FX a=\"1\"\r\n      b='&#52;' c=x>");
    EXPECT_EQ(Bytes(text, fx.end_tag), "</FX >");
    EXPECT_EQ(Bytes(text, fx.whole), "<FX a=\"1\"\r\n      b='&#52;' c=x><n t=\"\xC3\xA9\"/>text</FX >");
    EXPECT_FALSE(fx.self_closing);
    ASSERT_EQ(fx.attributes.size(), 3u);
    // An attribute's whole range includes the blanks and line end before its name, not just
    // name=value.
    EXPECT_EQ(Bytes(text, fx.attributes[1].whole), "\r\n      b='&#52;'");
    // value_range covers the raw bytes between the quotes, while value holds the decoded "4".
    EXPECT_EQ(Bytes(text, fx.attributes[1].value_range), "&#52;");
    EXPECT_EQ(fx.attributes[1].value, "4");
    EXPECT_EQ(fx.attributes[1].quote, '\'');
    EXPECT_EQ(Bytes(text, fx.attributes[2].value_range), "x");
    EXPECT_EQ(fx.attributes[2].quote, 0);
    // Here attributes_end is the offset of the start tag's final '>'.
    EXPECT_EQ(fx.attributes_end, fx.start_tag.end - 1);
    const scriptscan::Element& closed = scan.elements[std::size_t(second)];
    EXPECT_TRUE(closed.self_closing);
    EXPECT_EQ(Bytes(text, closed.whole), "<FX d=\"2\"/>");
    // A self-closing element has an empty end-tag range, with begin equal to end.
    EXPECT_EQ(closed.end_tag.begin, closed.end_tag.end);
}

TEST(ScriptScanner, StopsCountingPastTheNestingLimit)
{
    std::string deep;
    for (int i = 0; i < 40; ++i) deep += "<a>";
    // With a limit of 10, counting stops one level past it. So 40 nested start tags report deepest
    // 11 and the too-deep error.
    const scriptscan::Scan limited = scriptscan::ScanText(deep, 10);
    EXPECT_EQ(limited.deepest, 11);
    EXPECT_EQ(limited.error, kScriptTooDeep);
    // With the third argument false, the scan measures all 40 levels and keeps no elements. It
    // still reports an error because no element is closed.
    const scriptscan::Scan measured = scriptscan::ScanText(deep, 100, false);
    EXPECT_EQ(measured.deepest, 40);
    EXPECT_TRUE(measured.elements.empty());
    EXPECT_NE(measured.error, "");   // never closed
}

// Each value is encoded for each quote kind, scanned back and must equal itself. The values
// include the empty one, '<', '&', both quotes and a literal "&#52;".
TEST(ScriptScanner, EncodedValuesReadBackAsThemselves)
{
    const std::string values[] = {"", "plain", "a<b>c", "x&y&amp;", "say \"hi\"", "it's", "both \"'", "&#52;"};
    for (const std::string& value : values)
        for (const char quote : {'"', '\''}) {
            const std::string text = "<a v=" + std::string(1, quote) + scriptscan::EncodeValue(value, quote) + quote + "/>";
            const scriptscan::Scan scan = scriptscan::ScanText(text);
            ASSERT_EQ(scan.error, "") << text;
            EXPECT_EQ(scan.elements[0].Find("v")->value, value) << text;
        }
}

// "<a/>" fills its line, so the line runs from the tab to the next line's start, with trailing
// blanks and CR LF included. "<b/>" shares its line with "x", so its range is the element alone.
// The indent is the blanks opening the line. The last line has no end of its own and takes the
// text's first line end.
TEST(ScriptScanner, FindsLinesTheirIndentationAndTheirEnds)
{
    const std::string text = "<p>\r\n\t<a/>  \r\n  x <b/>\n  <c/>";
    const auto at = [&](std::string_view what) { return text.find(what); };
    const auto range = [&](std::string_view what) { return scriptscan::Range{at(what), at(what) + what.size()}; };
    const struct {
        const char* what;
        scriptscan::Range line;
        const char* indent;
        const char* lineEnd;
    } cases[] = {
        {"<a/>", {at("\t<a/>"), at("  x")}, "\t", "\r\n"},
        {"<b/>", range("<b/>"), "  ", "\n"},
        {"<c/>", {at("  <c/>"), text.size()}, "  ", "\r\n"},   // the last line: the text's first line end
    };
    for (const auto& c : cases) {
        const scriptscan::Range line = scriptscan::LineOf(text, range(c.what));
        EXPECT_EQ(line.begin, c.line.begin) << c.what;
        EXPECT_EQ(line.end, c.line.end) << c.what;
        EXPECT_EQ(scriptscan::IndentOf(text, at(c.what)), c.indent) << c.what;
        EXPECT_EQ(scriptscan::LineEndOf(text, at(c.what)), c.lineEnd) << c.what;
    }
    // With no line end anywhere in the text, "\n" is used. When the text's first line end is a
    // lone CR, "\r" is used.
    EXPECT_EQ(scriptscan::LineEndOf("<p/>", 0), "\n");
    EXPECT_EQ(scriptscan::LineEndOf("<p>\r<a/>", 4), "\r");
}

}  // namespace

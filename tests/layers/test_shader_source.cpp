// The wrapping of a maker's shader and the way back from the driver's messages to the
// lines of the maker's file.
#include "layers2d/VEK_ShaderSource.h"

#include <gtest/gtest.h>

#include <sstream>
#include <string>

namespace {
using shaderfx::ReadCompileLog;
using shaderfx::SourceError;
using shaderfx::WrappedSource;

// Returns the line at a 1-based number. The loop counts only lines actually read, so number 0
// gives an empty string. For example, Line(kMaker, 2) is the mainImage signature.
std::string Line(const std::string& text, int number)
{
    std::istringstream lines(text);
    std::string line;
    for (int i = 0; i < number && std::getline(lines, line);) ++i;
    return line;
}

constexpr const char* kMaker =
    "// plasma\n"
    "void mainImage(out vec4 fragColor, in vec2 fragCoord)\n"
    "{\n"
    "    fragColor = vec4(fragCoord / iResolution.xy, 0.5, 1.0);\n"
    "}\n";

TEST(ShaderSource, TheMakersLinesFollowThePreludeUnchanged)
{
    // The prelude string passed here becomes the wrapped text's first line.
    const WrappedSource wrapped = shaderfx::Wrap(kMaker, "#version 330");
    EXPECT_EQ(Line(wrapped.text, 1), "#version 330");
    EXPECT_EQ(wrapped.makerLines, 5);
    // linesBefore counts the wrapped lines ahead of the maker's text, so maker line n is wrapped
    // line linesBefore + n.
    for (int line = 1; line <= 5; ++line)
        EXPECT_EQ(Line(wrapped.text, wrapped.linesBefore + line), Line(kMaker, line)) << "maker line " << line;
    // Our main calls the maker's function after it.
    EXPECT_NE(wrapped.text.find("mainImage(colour", wrapped.text.find("fragColor = vec4(fragCoord")), std::string::npos);
}

TEST(ShaderSource, AVersionLineOfTheMakerBecomesACommentInItsPlace)
{
    const WrappedSource wrapped = shaderfx::Wrap("  #version 300 es\nvoid mainImage(out vec4 c, in vec2 p) {}\n",
                                                 "#version 130");
    EXPECT_EQ(Line(wrapped.text, wrapped.linesBefore + 1), "  //#version 300 es");
    EXPECT_EQ(Line(wrapped.text, wrapped.linesBefore + 2), "void mainImage(out vec4 c, in vec2 p) {}");
}

TEST(ShaderSource, ErrorLinesOfEveryDriverFormMapToTheMakersFile)
{
    const WrappedSource wrapped = shaderfx::Wrap(kMaker, "#version 330");
    const int at7 = wrapped.linesBefore + 7;   // the maker's line 7 (past the end of this file: clamped to 5)
    const int at3 = wrapped.linesBefore + 3;
    // Each case pairs a driver log with the maker line and the message text expected once the
    // driver's prefix is stripped.
    struct Case {
        std::string log;
        int line;
        std::string text;
    } cases[] = {
        {"0:" + std::to_string(at3) + "(12): error: `foo' undeclared\n", 3, "`foo' undeclared"},
        {"0(" + std::to_string(at3) + ") : error C1008: undefined variable \"foo\"\n", 3, "undefined variable \"foo\""},
        {"ERROR: 0:" + std::to_string(at3) + ": 'foo' : undeclared identifier\n", 3, "'foo' : undeclared identifier"},
        {"0:" + std::to_string(at7) + "(1): error: syntax error\n", 5, "syntax error"},
        // The prelude and our main count as the file's first and last lines.
        {"0:2(1): error: in the prelude\n", 1, "in the prelude"},
        {"0:" + std::to_string(at3) + "(5): warning: unused\n0:" + std::to_string(at3 + 1) + "(2): error: real one\n", 4,
         "real one"},
        {"error: linking failed: no mainImage\n", 0, "error: linking failed: no mainImage"},
    };
    for (const Case& c : cases) {
        // Each log must give exactly one error. In the warning case, only the error line is kept.
        const std::vector<SourceError> errors = ReadCompileLog(c.log, wrapped);
        ASSERT_EQ(errors.size(), 1u) << c.log;
        EXPECT_EQ(errors[0].line, c.line) << c.log;
        EXPECT_EQ(errors[0].text, c.text) << c.log;
    }
}

TEST(ShaderSource, EveryErrorOfALogIsKeptInItsOrder)
{
    const WrappedSource wrapped = shaderfx::Wrap(kMaker, "#version 330");
    const std::string log = "0:" + std::to_string(wrapped.linesBefore + 4) + "(3): error: first\n" + "0:" +
                            std::to_string(wrapped.linesBefore + 2) + "(9): error: second\n";
    const std::vector<SourceError> errors = ReadCompileLog(log, wrapped);
    ASSERT_EQ(errors.size(), 2u);
    EXPECT_EQ(errors[0].line, 4);
    EXPECT_EQ(errors[1].line, 2);
    // FormatError writes path:line: error: text. A line of 0 drops the number part, as the next
    // check shows.
    EXPECT_EQ(shaderfx::FormatError("fx/a.glsl", errors[1]), "fx/a.glsl:2: error: second");
    EXPECT_EQ(shaderfx::FormatError("fx/a.glsl", {0, "no line"}), "fx/a.glsl: error: no line");
}

TEST(ShaderSource, HostileLogsGiveBoundedErrors)
{
    const WrappedSource wrapped = shaderfx::Wrap(kMaker, "#version 330");
    // These logs are empty, cut off after a prefix, carry a line number too big for an int, or
    // hold only newlines.
    const std::string cases[] = {"", "0:", "0:99999999999999999999(1): error: big", "0(:", "ERROR: 0:",
                                 std::string(5000, '9') + ":1(1): error: x", "\n\n\n"};
    for (const std::string& log : cases) {
        const std::vector<SourceError> errors = ReadCompileLog(log, wrapped);
        // Whatever the log, there is at most one error, and its line stays between 0 and
        // makerLines.
        EXPECT_LE(errors.size(), 1u) << log;
        for (const SourceError& error : errors) {
            EXPECT_GE(error.line, 0);
            EXPECT_LE(error.line, wrapped.makerLines);
        }
    }
}

}  // namespace

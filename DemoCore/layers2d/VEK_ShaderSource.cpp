/*
 * Wraps a maker's mainImage-style source between a version line with a prelude and a main, and
 * records where the maker's lines fall. It also parses driver logs in three formats back into line
 * numbers of the maker's file. Wrap and ReadCompileLog share the linesBefore and makerLines of
 * WrappedSource, so a log must come from compiling the very text that Wrap produced.
 */
#include "VEK_ShaderSource.h"

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <sstream>

namespace shaderfx {
namespace {
// Everything a shader from the sites may read, declared for it. vek_ names are ours.
constexpr const char* kPrelude =
    "uniform vec3 iResolution;\n"
    "uniform float iTime;\n"
    "uniform float iTimeDelta;\n"
    "uniform int iFrame;\n"
    "uniform vec4 iMouse;\n"
    "uniform vec4 iDate;\n"
    "uniform float iSampleRate;\n"
    "uniform vec3 iChannelResolution[4];\n"
    "uniform sampler2D iChannel0;\n"
    "uniform sampler2D iChannel1;\n"
    "uniform sampler2D iChannel2;\n"
    "uniform sampler2D iChannel3;\n"
    "uniform vec2 vek_Origin;\n"
    "uniform float vek_Alpha;\n"
    "out vec4 vek_FragColor;\n";

// On the screen the colour takes the fade's alpha, which the blend mode uses; into a
// feedback texture (vek_Alpha below 0) it is kept as mainImage leaves it.
constexpr const char* kMain =
    "\nvoid main()\n"
    "{\n"
    "    vec4 colour = vec4(0.0, 0.0, 0.0, 1.0);\n"
    "    mainImage(colour, gl_FragCoord.xy - vek_Origin);\n"
    "    vek_FragColor = vek_Alpha < 0.0 ? colour : vec4(colour.rgb, vek_Alpha);\n"
    "}\n";

// A final line without a newline still counts: "a\nb" and "a\nb\n" both give 2, and "" gives 0.
int CountLines(const std::string& text)
{
    if (text.empty()) return 0;
    const int newlines = int(std::count(text.begin(), text.end(), '\n'));
    return text.back() == '\n' ? newlines : newlines + 1;
}

// "#version" at the start of the file, after blanks.
void CommentOutVersion(std::string& source)
{
    const std::size_t first = source.find_first_not_of(" \t");
    // Inserting "//" turns the maker's version line into a comment without adding a line, so the
    // maker's line numbers stay the same.
    if (first != std::string::npos && source.compare(first, 8, "#version") == 0) source.insert(first, "//");
}

bool ReadNumber(const std::string& text, std::size_t& at, int& value)
{
    if (at >= text.size() || !std::isdigit(static_cast<unsigned char>(text[at]))) return false;
    long number = 0;
    while (at < text.size() && std::isdigit(static_cast<unsigned char>(text[at]))) {
        // The value is capped at 100,000,000, so a long run of digits cannot overflow int.
        number = std::min(number * 10 + (text[at] - '0'), 100000000L);
        ++at;
    }
    value = int(number);
    return true;
}

bool Skip(const std::string& text, std::size_t& at, const char* expected)
{
    const std::string word(expected);
    if (text.compare(at, word.size(), word) != 0) return false;
    at += word.size();
    return true;
}

std::string Trimmed(const std::string& text)
{
    // Carriage returns are stripped too, so logs with CRLF line ends give the same text.
    const std::size_t first = text.find_first_not_of(" \t\r");
    if (first == std::string::npos) return {};
    const std::size_t last = text.find_last_not_of(" \t\r");
    return text.substr(first, last - first + 1);
}

// One log line as an error with its wrapped line; false when it is not an error.
bool ReadErrorLine(const std::string& line, int& wrappedLine, std::string& text)
{
    // Tries the three log forms in turn; each must match from the first character, and the source
    // number is read but not used.
    std::size_t at = 0;
    int sourceNumber = 0;
    // ERROR: 0:7: text
    if (Skip(line, at, "ERROR: ") && ReadNumber(line, at, sourceNumber) && Skip(line, at, ":") &&
        ReadNumber(line, at, wrappedLine) && Skip(line, at, ":")) {
        text = Trimmed(line.substr(at));
        return true;
    }
    // Starts over for the two forms that begin with the source number.
    at = 0;
    if (!ReadNumber(line, at, sourceNumber)) return false;
    // 0:7(12): error: text
    if (Skip(line, at, ":") && ReadNumber(line, at, wrappedLine)) {
        int column = 0;
        // After "0:7" the column in parentheses and "): error: " must follow; a warning in the
        // same form fails here and is not taken as an error.
        if (!(Skip(line, at, "(") && ReadNumber(line, at, column) && Skip(line, at, "): error: "))) return false;
        text = Trimmed(line.substr(at));
        return true;
    }
    // 0(7) : error C0000: text
    if (Skip(line, at, "(") && ReadNumber(line, at, wrappedLine) && Skip(line, at, ") : error")) {
        // The text is taken after the error code's ": "; for example, "0(7) : error C0000: syntax"
        // gives "syntax".
        const std::size_t colon = line.find(": ", at);
        text = Trimmed(colon == std::string::npos ? line.substr(at) : line.substr(colon + 2));
        return true;
    }
    return false;
}
}  // namespace

WrappedSource Wrap(const std::string& makerSource, const char* versionLine)
{
    WrappedSource wrapped;
    std::string maker = makerSource;
    CommentOutVersion(maker);
    wrapped.text = std::string(versionLine) + "\n" + kPrelude;
    wrapped.linesBefore = CountLines(wrapped.text);
    wrapped.makerLines = CountLines(maker);
    wrapped.text += maker;
    // kMain begins with a newline, so a maker's last line without one is not joined to "void
    // main()".
    wrapped.text += kMain;
    return wrapped;
}

std::vector<SourceError> ReadCompileLog(const std::string& log, const WrappedSource& source)
{
    std::vector<SourceError> errors;
    std::istringstream lines(log);
    std::string firstLine;
    for (std::string line; std::getline(lines, line);) {
        // Keeps the first non-blank log line, trimmed, as the fallback error.
        if (firstLine.empty()) firstLine = Trimmed(line);
        int wrappedLine = 0;
        std::string text;
        if (!ReadErrorLine(line, wrappedLine, text)) continue;
        const int makerLine = std::clamp(wrappedLine - source.linesBefore, 1, std::max(1, source.makerLines));
        errors.push_back({makerLine, text});
    }
    if (errors.empty() && !firstLine.empty()) errors.push_back({0, firstLine});
    return errors;
}

std::string FormatError(const std::string& file, const SourceError& error)
{
    // A line of 0 or less is left out of the message.
    if (error.line <= 0) return file + ": error: " + error.text;
    return file + ":" + std::to_string(error.line) + ": error: " + error.text;
}

}  // namespace shaderfx

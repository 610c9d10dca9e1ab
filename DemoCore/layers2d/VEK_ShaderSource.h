// The source a shader layer compiles: the maker's file in the conventions of the shader
// sites (a mainImage function and the iResolution, iTime, ... inputs) between a prelude that
// declares those inputs and a main that calls mainImage. And the way back: the driver's
// messages about the wrapped source, turned into "FILE:LINE: error: text" with the line
// numbers of the maker's file.
#pragma once

#include <string>
#include <vector>

namespace shaderfx {

inline constexpr int kChannels = 4;

struct WrappedSource {
    std::string text;
    int linesBefore = 0;   // lines of the prelude: the maker's line n is line linesBefore + n
    int makerLines = 0;
};

// versionLine is the "#version ..." the driver takes. A "#version" line the maker's file
// begins with is turned into a comment (ours comes first), so line numbers stay.
WrappedSource Wrap(const std::string& makerSource, const char* versionLine);

struct SourceError {
    int line = 0;   // in the maker's file; 0 when the driver named no line
    std::string text;
};

// The errors of a compile or link log: every line that reads as an error in the forms
// drivers write ("0:7(12): error: text", "0(7) : error C0000: text", "ERROR: 0:7: text"),
// its line mapped into the maker's file (lines of the prelude and of our main count as the
// nearest line of the file). Log lines that are no error (warnings, notes) are left out;
// a log with no line read as an error gives one error of its whole first line.
std::vector<SourceError> ReadCompileLog(const std::string& log, const WrappedSource& source);

// "FILE:LINE: error: text", or "FILE: error: text" without a line.
std::string FormatError(const std::string& file, const SourceError& error);

}  // namespace shaderfx

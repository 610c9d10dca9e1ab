// The show checker (demo --check): reads the project script and every file it names,
// without a window, and reports what would make the show go wrong silently: a script that
// does not parse, names no reader knows, events that address nothing, events out of time
// order, files that are missing or do not read, the settings that leave the screen black
// and scenes that will be dark; and in notes, how a scene is lit where the script does not
// say (the default light). The player prints the same problems (not the notes) when it
// starts; only a script that does not parse stops the show (what it would play is a black
// screen that never ends).
#pragma once

#include <string>
#include <vector>

class LoadedScript;

namespace showcheck {

// A note says how the show will play where a maker might expect otherwise; it is no
// problem, and the summary does not count it.
enum class Severity { error, warning, note };

struct Finding {
    std::string file;   // the script, or the file the finding is about
    int line = 0;       // 0: the finding has no place in a file
    int column = 0;
    Severity severity = Severity::error;
    std::string text;
};

struct Report {
    std::vector<Finding> findings;
    // The script is there but does not parse: `findings` says where the parser stopped.
    bool scriptUnparsable = false;
    int Count(Severity severity) const;
};

// Checks the show whose script is scriptPath; its paths are taken from the working
// directory, as the player takes them.
Report CheckShow(const std::string& scriptPath);
// The same on a script the player has loaded already.
Report CheckShow(const LoadedScript& script);

// "demotest.xml:12:5: error: text" (or "FILE: error: text" without a place).
std::string FormatFinding(const Finding& finding);
// "demo --check: 2 errors, 1 warning" or "demo --check: no problems found".
std::string Summary(const Report& report);

}  // namespace showcheck

// A show writes only inside its own folder: the logs it ships as links to files of the
// user's are not written through (nor is a show-chosen line put into them), and a skin or
// particle file packed outside the show is refused by the player and reported by the checker.
#include "DemoRun.h"
#include "TempDir.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

namespace fs = std::filesystem;

namespace {

constexpr const char* kUserData = "the user's own file\n";
constexpr const char* kPlay = "--no-dialog --window --batch --fixed-fps 250 --frames 10";

// The starting show of vekcontent --new, in dir/show, beside the user's files.
bool MakeShow(const TempDir& dir)
{
    const DemoRun made = RunTool(dir.path(), "vekcontent", "--new show");
    EXPECT_EQ(made.exitCode, 0) << made.output;
    return made.exitCode == 0;
}

void Replace(std::string& text, const std::string& what, const std::string& with)
{
    const std::size_t at = text.find(what);
    ASSERT_NE(at, std::string::npos) << what;
    text.replace(at, what.size(), with);
}

std::size_t Occurrences(const std::string& text, const std::string& what)
{
    std::size_t count = 0;
    for (std::size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + what.size())) ++count;
    return count;
}

// Every log the player, the engine and the plug-in write, as links to the user's files.
struct LogCase {
    const char* name;
    // The player's script-error log is written only for a script that does not parse, which
    // then stops the player (exit status 1) once it is logged. (The 2D reader's and the
    // engine's logs of such a script are written by a --watch reading; they are opened as
    // every log is, which test_output_writes covers.)
    bool brokenScript;
};

const LogCase kLogs[] = {
    {"Loader.LOG", false},
    {"Zalpha.log", false},
    {"debug.log", false},
    {"XMLScriptError.LOG", false},
    {"demosys_XMLScriptError.LOG", true},
};

class PlantedLogLink : public ::testing::TestWithParam<LogCase> {};

INSTANTIATE_TEST_SUITE_P(EveryLog, PlantedLogLink, ::testing::ValuesIn(kLogs), [](const auto& info) {
    std::string name = std::string(info.param.name) + (info.param.brokenScript ? "_BrokenScript" : "");
    for (char& c : name)
        if (!std::isalnum(static_cast<unsigned char>(c))) c = '_';
    return name;
});

TEST_P(PlantedLogLink, TheLinkedFileStaysAsItWas)
{
    const LogCase& log = GetParam();
    TempDir dir;
    ASSERT_TRUE(MakeShow(dir));
    std::string script = dir.read("show/demotest.xml");
    // A light named with a line break (as "&#10;" in the script): an engine-script line
    // naming it would otherwise carry a line of the show's choosing.
    Replace(script, "</scene>", "<light name=\"Nowhere&#10;echo INJECTED-COMMAND-RAN\" uselensflares=\"1\"/></scene>");
    if (log.brokenScript) script += "<unclosed";
    dir.write("show/demotest.xml", script);
    dir.write("victim.txt", kUserData);
    fs::create_symlink("../victim.txt", dir / "show" / log.name);

    const DemoRun run = RunDemo(dir / "show", kPlay);
    EXPECT_EQ(run.exitCode, log.brokenScript ? 1 : 0) << run.output;
    EXPECT_EQ(dir.read("victim.txt"), kUserData);
    EXPECT_TRUE(fs::is_symlink(dir / "show" / log.name));
    // Once, however often the log is started again (the transparency log after every
    // <object> of the script): a show cannot fill the terminal with the refusal.
    EXPECT_EQ(Occurrences(run.output, std::string("[log] ") + log.name + " is a symbolic link: the log is not written"), 1u)
        << run.output;
}

// The same script with the log the show's own: the light's name stays on its line.
TEST(ShowLogs, ANameWithALineBreakStaysOnItsLine)
{
    TempDir dir;
    ASSERT_TRUE(MakeShow(dir));
    std::string script = dir.read("show/demotest.xml");
    Replace(script, "</scene>", "<light name=\"Nowhere&#10;echo INJECTED-COMMAND-RAN\" uselensflares=\"1\"/></scene>");
    dir.write("show/demotest.xml", script);
    const DemoRun run = RunDemo(dir / "show", kPlay);
    EXPECT_EQ(run.exitCode, 0) << run.output;
    const std::string log = dir.read("show/XMLScriptError.LOG");
    EXPECT_NE(log.find("Nowhere?echo INJECTED-COMMAND-RAN"), std::string::npos) << log;
    EXPECT_EQ(log.find("\necho INJECTED"), std::string::npos) << log;
}

// A skin or a particle emitter packed at start into a file outside the show: refused with
// one message naming the element and the file, the file left as it was; the checker
// reports it.
TEST(ShowPacks, APackedFileOutsideTheShowIsRefusedAndReported)
{
    struct Case {
        const char* element;
        const char* original;   // the part of the starting script that names the packed file
        const char* hostile;    // it, with FILE where the file outside goes
        const char* played;     // what the player says, with FILE
    };
    const Case cases[] = {
        {"skin", "file=\"escena/skin_plasma.k2d\"", "file=\"FILE\"",
         "engine2D: skin 'plasma' file=\"FILE\" is not packed and not loaded"},
        {"particle", "filename=\"escena/sparks.k2d\"", "filename=\"FILE\"",
         "particle filename=\"FILE\" is not packed and not loaded"},
    };
    TempDir dir;
    ASSERT_TRUE(MakeShow(dir));
    dir.write("notes.txt", kUserData);
    const std::string script = dir.read("show/demotest.xml");
    for (const Case& c : cases)
        for (const std::string& file : {std::string("../notes.txt"), (dir / "notes.txt").string()}) {
            auto named = [&](std::string text) {
                Replace(text, "FILE", file);
                return text;
            };
            std::string hostile = script;
            Replace(hostile, c.original, named(c.hostile));
            dir.write("show/demotest.xml", hostile);

            const DemoRun run = RunDemo(dir / "show", kPlay);
            EXPECT_EQ(run.exitCode, 0) << run.output;
            EXPECT_EQ(dir.read("notes.txt"), kUserData) << c.element << " " << file;
            EXPECT_NE(run.output.find(named(c.played)), std::string::npos) << run.output;

            const DemoRun check = RunDemo(dir / "show", "--check");
            EXPECT_NE(check.exitCode, 0) << check.output;
            EXPECT_NE(check.output.find(named(c.hostile) + " is not packed and not loaded"), std::string::npos)
                << check.output;
            EXPECT_EQ(dir.read("notes.txt"), kUserData) << c.element << " " << file;
        }
}

}  // namespace

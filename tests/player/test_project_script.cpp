// Reading the engineDEMO settings of a project script.
#include "TempDir.h"
#include "check/VEK_ShowCheck.h"
#include "show/VEK_DemoEngine.h"
#include "VEK_ScriptDocument.h"
#include "vekEngineFW.h"

#include <gtest/gtest.h>

#include <cstring>

namespace {

// Keeps the engine on the heap together with the text of the error log that the load left behind.
// The tests read an empty log as "nothing was logged".
struct Loaded {
    std::unique_ptr<DemoEngine> demo = std::make_unique<DemoEngine>();
    std::string log;
};

// Each call gets its own temporary folder and works inside it, so the relative names
// "demotest.xml" and the log file resolve there. With writeFile false no script is written at all,
// which gives the missing-file case. `in` is declared after `dir`, so it is destroyed first: the
// old working folder comes back before the folder is removed.
Loaded LoadScript(const std::string& text, bool writeFile = true)
{
    TempDir dir;
    ScopedChdir in(dir.path());
    if (writeFile) dir.write("demotest.xml", text);
    Loaded result;
    result.demo->LoadProject("demotest.xml");
    // The log is read while still inside the folder, before `in` and `dir` go out of scope; the
    // returned text outlives both.
    result.log = dir.read("demosys_XMLScriptError.LOG");
    return result;
}

// Wraps the attributes in a single self-closing engineDEMO under the demoproject root. For
// example, Script("v=\"1\"") gives <demoproject><engineDEMO v="1" /></demoproject>.
std::string Script(const std::string& attributes)
{
    return "<demoproject><engineDEMO " + attributes + " /></demoproject>";
}

TEST(ProjectScript, ReadsEveryAttribute)
{
    const Loaded loaded = LoadScript(Script(
        "name=\"Party\" version=\"2\" mp3=\"1\" mp3name=\"music/track.ogg\" v=\"5\" h=\"7\" "
        "loadactions=\"1\" interactive=\"1\" starttime=\"12.5\""));
    const DemoEngine& demo = *loaded.demo;
    EXPECT_STREQ(demo.ProjectName(), "Party");
    EXPECT_TRUE(demo.musicEnabled);
    EXPECT_STREQ(demo.musicFile, "music/track.ogg");
    EXPECT_FLOAT_EQ(demo.bandOrigin, 100.0f);   // values of v and h are not used
    EXPECT_FLOAT_EQ(demo.bandHeight, 400.0f);
    EXPECT_TRUE(demo.actionsLoad);
    EXPECT_TRUE(demo.actionsFire);
    EXPECT_TRUE(demo.interactive);
    EXPECT_FLOAT_EQ(demo.startTime, 12.5f);
    EXPECT_TRUE(loaded.log.empty());
}

// The player reads its project once per run of a process; a later read (a test, a second
// show) starts from the defaults too, not from what an earlier script set.
TEST(ProjectScript, AbsentAttributesKeepTheDefaults)
{
    const std::string everything = Script(
        "name=\"Party\" mp3=\"1\" mp3name=\"a.ogg\" v=\"1\" h=\"1\" loadactions=\"1\" interactive=\"1\" "
        "starttime=\"3\"");
    // The same checks run on a fresh engine and then on one that first loaded a script setting
    // every attribute. Any value kept over from that first load would fail the second pass.
    for (const bool earlierScript : {false, true}) {
        auto demo = std::make_unique<DemoEngine>();
        TempDir dir;
        ScopedChdir in(dir.path());
        if (earlierScript) {
            dir.write("demotest.xml", everything);
            demo->LoadProject("demotest.xml");
        }
        dir.write("demotest.xml", Script("name=\"Bare\""));
        demo->LoadProject("demotest.xml");
        EXPECT_STREQ(demo->ProjectName(), "Bare") << earlierScript;
        EXPECT_FALSE(demo->musicEnabled) << earlierScript;
        EXPECT_STREQ(demo->musicFile, "") << earlierScript;
        EXPECT_FLOAT_EQ(demo->bandOrigin, 0.0f) << earlierScript;
        EXPECT_FLOAT_EQ(demo->bandHeight, 0.0f) << earlierScript;
        EXPECT_FALSE(demo->actionsLoad) << earlierScript;
        EXPECT_FALSE(demo->actionsFire) << earlierScript;
        EXPECT_FALSE(demo->interactive) << earlierScript;
        EXPECT_FLOAT_EQ(demo->startTime, 0.0f) << earlierScript;
    }
}

TEST(ProjectScript, OnlyOneOfVAndHGivesNoBand)
{
    for (const char* attributes : {"v=\"1\"", "h=\"1\""}) {
        const Loaded loaded = LoadScript(Script(attributes));
        EXPECT_FLOAT_EQ(loaded.demo->bandOrigin, 0.0f) << attributes;
        EXPECT_FLOAT_EQ(loaded.demo->bandHeight, 0.0f) << attributes;
    }
}

TEST(ProjectScript, SwitchesAreOnlyOnForTheValueOne)
{
    struct Case {
        const char* value;
        bool on;
    } cases[] = {{"1", true}, {"0", false}, {"2", false}, {"", false}, {"yes", false}, {"1.9", true}};
    for (const Case& c : cases) {
        const std::string value = std::string("\"") + c.value + "\"";
        const Loaded loaded = LoadScript(Script("mp3=" + value + " loadactions=" + value + " interactive=" + value));
        EXPECT_EQ(loaded.demo->musicEnabled, c.on) << c.value;
        EXPECT_EQ(loaded.demo->actionsLoad, c.on) << c.value;
        EXPECT_EQ(loaded.demo->interactive, c.on) << c.value;
    }
}

TEST(ProjectScript, EmptyValues)
{
    const Loaded loaded = LoadScript(Script("name=\"\" mp3name=\"\" starttime=\"\""));
    EXPECT_STREQ(loaded.demo->ProjectName(), "");
    EXPECT_STREQ(loaded.demo->musicFile, "");   // an empty mp3name keeps the field as it was
    EXPECT_FLOAT_EQ(loaded.demo->startTime, 0.0f);
}

TEST(ProjectScript, OverLongTextIsCutToItsField)
{
    const std::string longName(300, 'n');
    const std::string longMusic(300, 'm');
    const Loaded loaded = LoadScript(Script("name=\"" + longName + "\" mp3name=\"" + longMusic + "\""));
    // The two fields are cut at different lengths: a 300-character value keeps its first 47
    // characters as the name, but only its first 38 as the music file.
    EXPECT_EQ(std::string(loaded.demo->ProjectName()), longName.substr(0, 47));
    EXPECT_EQ(std::string(loaded.demo->musicFile), longMusic.substr(0, 38));
}

TEST(ProjectScript, MissingOrMalformedScriptWritesTheLogAndKeepsDefaults)
{
    struct Case {
        const char* what;
        std::string text;
        bool writeFile;
        const char* parserError;
        const char* where;   // the log's second line: where the parser stopped
    } cases[] = {
        {"missing file", "", false, "Failed to open file", ""},
        {"unclosed element", "<demoproject><engineDEMO name=\"x\">", true, "Error reading Element value.", ""},   // the parser ran out of text: no place
        {"mismatched end tag", "<demoproject>\n  <engineDEMO name=\"x\">\n</demoproject>", true, "Error reading end tag.",
         "Line 3, column 1.\n"},
        {"empty file", "", true, "Error document empty.", ""},
    };
    // The log must match exactly. Its first line names the script and quotes the parser's message,
    // and the position line follows only in the cases where `where` is not empty.
    for (const Case& c : cases) {
        const Loaded loaded = LoadScript(c.text, c.writeFile);
        EXPECT_EQ(loaded.log, std::string("Could not load test file 'demotest.xml'. Error='") + c.parserError +
                                  "'. Exiting.\n" + c.where)
            << c.what;
        EXPECT_STREQ(loaded.demo->ProjectName(), "") << c.what;
        EXPECT_FALSE(loaded.demo->musicEnabled) << c.what;
    }
}

// Neither a root other than demoproject nor a demoproject without engineDEMO counts as an error.
// No log is written, and the name stays empty.
TEST(ProjectScript, MissingSectionsLeaveTheDefaultsWithoutALog)
{
    for (const char* text : {"<other/>", "<demoproject><engine2D/></demoproject>"}) {
        const Loaded loaded = LoadScript(text);
        EXPECT_STREQ(loaded.demo->ProjectName(), "") << text;
        EXPECT_TRUE(loaded.log.empty()) << text;
    }
}

}  // namespace

namespace {

// The player reads and parses its script once at start and hands it to every reader: what
// they read is that script, whatever the file holds by the time each of them reads.
TEST(ProjectScript, EveryReaderTakesTheScriptReadOnce)
{
    TempDir dir;
    ScopedChdir in(dir.path());
    dir.write("demotest.xml", "<demoproject><engineDEMO name=\"Once\" loadactions=\"1\">"
                              "<FX type=\"2d\" class=\"flash\" name=\"white\" start=\"1\"/></engineDEMO>"
                              "<engine2D><object class=\"flash\" name=\"white\"><color r=\"1\" g=\"1\" b=\"1\"/></object>"
                              "</engine2D></demoproject>");
    // The file is parsed once, here. It is rewritten right after with a different root, so every
    // reader below that still sees "Once" and the flash must be using this parsed copy.
    const LoadedScript script("demotest.xml");
    ASSERT_EQ(script.Error(), nullptr);
    dir.write("demotest.xml", "<other><engineDEMO name=\"Later\"/></other>");

    auto demo = std::make_unique<DemoEngine>();
    demo->LoadProject(script);
    EXPECT_STREQ(demo->ProjectName(), "Once");
    demo->LoadEffects(script);
    EXPECT_EQ(demo->events.Count(), 1);
    // The 2D reader, given the parsed script, returns 0 and fills the first flash slot from the
    // engine2D object. The file on disk by now holds no engine2D section.
    EXPECT_EQ(script2d::Read2DScript(script, demo->Slots2D()), 0);
    EXPECT_STREQ(demo->flashes[0].name, "white");
    // The check runs on the parsed copy, so it must not report the root element. The rewritten
    // file, whose root is <other>, is not what it sees.
    for (const showcheck::Finding& finding : showcheck::CheckShow(script).findings)
        EXPECT_EQ(finding.text.find("root element"), std::string::npos) << finding.text;
    // Read from the file now, the same readers see the other script.
    demo->LoadProject("demotest.xml");
    // Read by path, the rewritten file has no demoproject root. The name falls back to empty, and,
    // as in the missing-section case, no log is written.
    EXPECT_STREQ(demo->ProjectName(), "");
    EXPECT_TRUE(dir.read("demosys_XMLScriptError.LOG").empty());
}

// Every reader of the project script meets a 50,000-level script: each logs it as a parser
// error that says why, and the show keeps its defaults.
TEST(ProjectScript, ADeeplyNestedScriptIsLoggedByEveryReaderAndKeepsTheDefaults)
{
    // Fifty thousand FX elements, each nested in the one before, inside engineDEMO, then closed
    // again in the same count.
    constexpr int kLevels = 50000;
    std::string text = "<demoproject><engineDEMO name=\"Deep\" mp3=\"1\" loadactions=\"1\">";
    for (int i = 0; i < kLevels; ++i) text += "<FX>";
    for (int i = 0; i < kLevels; ++i) text += "</FX>";
    text += "</engineDEMO></demoproject>";

    TempDir dir;
    ScopedChdir in(dir.path());
    dir.write("demotest.xml", text);
    auto demo = std::make_unique<DemoEngine>();
    demo->LoadProject("demotest.xml");
    // The failed LoadProject keeps the default of false, so the switch is set here by hand; this
    // way LoadEffects also takes its turn at the script.
    demo->actionsLoad = true;
    demo->LoadEffects("demotest.xml");
    EXPECT_EQ(script2d::Read2DScript("demotest.xml", demo->Slots2D()), -1);
    // The framework's own script reader runs between its set-up and kill calls. It writes to a log
    // file of its own, the third one checked below.
    vekInitFrameWork();
    vekParseXMLScript("demotest.xml");
    vekKill();

    // All three logs must hold just this one line with the too-deep message, and no position line
    // after it.
    const std::string line =
        std::string("Could not load test file 'demotest.xml'. Error='") + kScriptTooDeep + "'. Exiting.\n";
    for (const char* log : {"demosys_XMLScriptError.LOG", "2d_XMLScriptError.LOG", "XMLScriptError.LOG"})
        EXPECT_EQ(dir.read(log), line) << log;
    // After every reader has failed, the engine still has its defaults: no name, music off and no
    // events.
    EXPECT_STREQ(demo->ProjectName(), "");
    EXPECT_FALSE(demo->musicEnabled);
    EXPECT_EQ(demo->events.Count(), 0);
}

}  // namespace

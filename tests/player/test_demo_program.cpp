// The demo program run as a user runs it: off-screen, in a show folder.
#include "DemoRun.h"
#include "TempDir.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <cstdlib>
#include <string>
#include <sys/wait.h>

namespace {

// --help exits with 0 and lists options. Every bad option exits with 2 and prints the usage text.
TEST(DemoProgram, HelpAndBadOptions)
{
    TempDir dir;
    const DemoRun help = RunDemo(dir.path(), "--help");
    EXPECT_EQ(help.exitCode, 0);
    EXPECT_NE(help.output.find("--no-dialog"), std::string::npos);
    EXPECT_NE(help.output.find("--frames N"), std::string::npos);

    // The cases are an unknown option, --frames with no value, a non-number, a negative number,
    // and a zero frame rate.
    for (const char* bad : {"--bogus", "--frames", "--frames x", "--frames -1", "--fixed-fps 0"}) {
        const DemoRun run = RunDemo(dir.path(), bad);
        EXPECT_EQ(run.exitCode, 2) << bad;
        EXPECT_NE(run.output.find("Usage: demo"), std::string::npos) << bad;
    }
}

// Every count is refused before anything opens, with the option and the bad text named.
TEST(DemoProgram, RefusesBadNumbersAtStart)
{
    TempDir dir;
    for (const char* option : {"--frames", "--fixed-fps", "--capture-every"}) {
        // The values cover zero, negatives, letters, trailing junk, a fraction, quoted blank and
        // empty text, a leading plus, and numbers past 64 bits: 18446744073709551617 is 2^64 + 1,
        // and 9223372036854775808 is 2^63.
        for (const char* value : {"0", "-1", "-5", "x", "12x", "1.5", "' '", "''", "+3", "99999999999999999999",
                                  "18446744073709551617", "9223372036854775808"}) {
            // The usual off-screen batch options are given too, so the only thing at fault is the
            // one bad count.
            const std::string arguments = std::string("--no-dialog --window --batch ") + option + " " + value;
            const DemoRun run = RunDemo(dir.path(), arguments);
            EXPECT_EQ(run.exitCode, 2) << arguments << "\n" << run.output;
            EXPECT_NE(run.output.find(std::string("demo: ") + option + " needs a whole number from 1 to"),
                      std::string::npos) << arguments << "\n" << run.output;
            // No "frames presented" line shows that the player stopped before a single frame.
            EXPECT_EQ(run.output.find("frames presented"), std::string::npos) << arguments << "\n" << run.output;
        }
    }
    // No error log shows that the refusal came before demotest.xml was even looked for.
    EXPECT_FALSE(std::filesystem::exists(dir / "demosys_XMLScriptError.LOG"));   // the show was never read
}

// Recording options that cannot work together are refused before anything opens.
TEST(DemoProgram, RefusesRecordingOptionsThatDoNotFit)
{
    TempDir dir;
    struct Case {
        const char* arguments;
        const char* says;
    };
    const Case cases[] = {
        {"--render show.avi", "--render writes .mkv or .mp4 files, not 'show.avi'"},
        {"--render show.mkv --capture-png png", "--render, --capture-png and --capture write one output at a time"},
        {"--capture-png png --capture ppm", "--render, --capture-png and --capture write one output at a time"},
        {"--render show.mkv --fixed-fps 60", "a recorded show runs on its own clock: give --fps, not --fixed-fps"},
        {"--render show.mkv --loop", "a looping show never ends: give --frames with --loop"},
        {"--fps 30", "--fps is the frame rate of --render, --capture-png or --capture"},
        {"--size 640x480", "--size is the picture size of --render"},
        {"--render show.mkv --size 641x480", "--size needs WxH with even whole numbers from 2 to 7680, not '641x480'"},
        {"--render show.mkv --size 640", "--size needs WxH"},
        {"--render show.mkv --fps 0", "--fps needs a whole number from 1 to 1000, not '0'"},
        {"--start -1", "--start needs seconds from 0 (like 12.5), not '-1'"},
        {"--start 1e3", "--start needs seconds from 0 (like 12.5), not '1e3'"},
        {"--start 1.2.3", "--start needs seconds from 0 (like 12.5), not '1.2.3'"},
        {"--render", "--render needs a value"},
    };
    // Each case must exit with 2 and give its own message after the "demo: " prefix.
    for (const Case& c : cases) {
        const DemoRun run = RunDemo(dir.path(), std::string("--no-dialog --window --batch ") + c.arguments);
        EXPECT_EQ(run.exitCode, 2) << c.arguments << "\n" << run.output;
        EXPECT_NE(run.output.find(std::string("demo: ") + c.says), std::string::npos) << c.arguments << "\n" << run.output;
    }
    // None of the refused --render runs may leave a video file behind.
    EXPECT_FALSE(std::filesystem::exists(dir / "show.mkv"));
}

// A video file that cannot be written is refused before a window opens; a show that
// would never end (no music, no frame limit) is not recorded.
TEST(DemoProgram, RefusesARecordingThatCannotBeWrittenOrWouldNeverEnd)
{
    TempDir dir;
    // The folder does not exist, so the video file cannot be created. This is caught before the
    // show is read.
    const DemoRun unwritable = RunDemo(dir.path(), "--render no/such/folder/show.mkv");
    EXPECT_EQ(unwritable.exitCode, 2) << unwritable.output;
    EXPECT_NE(unwritable.output.find("demo: cannot write the video file no/such/folder/show.mkv"), std::string::npos)
        << unwritable.output;
    EXPECT_FALSE(std::filesystem::exists(dir / "demosys_XMLScriptError.LOG")) << "the show was never read";

    // The temporary folder holds no demotest.xml, so there is no music and no natural end. This
    // run exits with 1, not the 2 used for a bad option.
    const DemoRun endless = RunDemo(dir.path(), "--capture-png png");
    EXPECT_EQ(endless.exitCode, 1) << endless.output;
    EXPECT_NE(endless.output.find("demo: a show without music never ends: give --frames to record it."),
              std::string::npos)
        << endless.output;
    // With --frames the same capture runs. The frames are numbered from 1 with six digits, so the
    // third is frame000003.png.
    const DemoRun limited = RunDemo(dir.path(), "--capture-png png --frames 3 --fps 10");
    EXPECT_EQ(limited.exitCode, 0) << limited.output;
    EXPECT_TRUE(std::filesystem::exists(dir / "png/frame000003.png"));
    EXPECT_FALSE(std::filesystem::exists(dir / "png/audio.wav")) << "no music, no audio.wav";
}

TEST(DemoProgram, CreatesTheCaptureFolderOrRefusesAtStart)
{
    TempDir dir;
    // Missing parent folders are created, and each frame is written as a numbered .ppm.
    const DemoRun made = RunDemo(dir.path(), "--no-dialog --window --batch --frames 2 --fixed-fps 60 --capture new/deep/out");
    EXPECT_EQ(made.exitCode, 0) << made.output;
    EXPECT_TRUE(std::filesystem::is_regular_file(dir / "new/deep/out/frame000001.ppm")) << made.output;
    EXPECT_TRUE(std::filesystem::is_regular_file(dir / "new/deep/out/frame000002.ppm")) << made.output;

    { std::ofstream blocker(dir / "blocker"); blocker << "a file, not a folder"; }
    for (const char* folder : {"blocker", "blocker/out"}) {
        const DemoRun refused = RunDemo(dir.path(), std::string("--no-dialog --window --batch --frames 2 --fixed-fps 60 --capture ") + folder);
        EXPECT_EQ(refused.exitCode, 2) << folder << "\n" << refused.output;
        EXPECT_NE(refused.output.find(std::string("demo: cannot create the capture folder ") + folder), std::string::npos)
            << refused.output;
        EXPECT_EQ(refused.output.find("frames presented"), std::string::npos) << refused.output;
    }
}

TEST(DemoProgram, RefusesABadKeyTrackAtStart)
{
    TempDir dir;
    dir.write("bad-keys.txt", "1.0 Shift+O\n2.0 Meta+X\n");
    const struct {
        const char* track;
        const char* says;
    } cases[] = {
        {"missing-keys.txt", "demo: cannot read the key track missing-keys.txt"},
        {"bad-keys.txt", "demo: bad-keys.txt line 2: unknown keys 'Meta+X'"},
    };
    for (const auto& c : cases) {
        // A missing track and a bad one are both refused with exit code 2 before any frame is
        // presented.
        const DemoRun run = RunDemo(dir.path(), std::string("--no-dialog --window --batch --frames 2 --keys ") + c.track);
        EXPECT_EQ(run.exitCode, 2) << run.output;
        EXPECT_NE(run.output.find(c.says), std::string::npos) << run.output;
        EXPECT_EQ(run.output.find("frames presented"), std::string::npos) << run.output;
    }
}

// One typo that breaks the XML: the show is not played (it would be black, silent and
// endless), and the message says where the parser stopped. Without --frames: nothing waits.
TEST(DemoProgram, StopsAtAScriptThatDoesNotParse)
{
    TempDir dir;
    dir.write("demotest.xml", "<demoproject>\n<engineDEMO name=\"typo\" mp3=\"1\" mp3name=\"music.ogg\">\n"
                              "<FX type=\"2d\" class=\"flash\" name=\"a\" start=\"1\">\n</engineDEMO>\n</demoproject>\n");
    // The batch run and the --render run must both stop at the bad script.
    for (const char* mode : {"--batch --fixed-fps 60", "--render out.mkv"}) {
        SCOPED_TRACE(mode);
        const DemoRun run = RunDemo(dir.path(), std::string("--no-dialog --window ") + mode);
        EXPECT_EQ(run.exitCode, 1) << run.output;
        EXPECT_NE(run.output.find("[XML parser] demotest.xml:4:1: error: does not parse: Error reading end tag. (<FX> of line 3 is not closed)"), std::string::npos) << run.output;
        EXPECT_EQ(run.output.find("frames presented"), std::string::npos) << run.output;
        // The --render run must not leave a partial out.mkv behind.
        EXPECT_FALSE(std::filesystem::exists(dir / "out.mkv"));
        EXPECT_NE(dir.read("demosys_XMLScriptError.LOG").find("Could not load test file 'demotest.xml'."), std::string::npos);
    }
}

TEST(DemoProgram, RunsWithoutAProjectScriptAndLogsIt)
{
    TempDir dir;
    // No demotest.xml at all: the player still plays its 5 frames and exits with 0.
    const DemoRun run = RunDemo(dir.path(), "--no-dialog --window --batch --frames 5 --fixed-fps 60");
    EXPECT_EQ(run.exitCode, 0) << run.output;
    // The missing script is recorded in both logs, each with the same single line.
    EXPECT_EQ(dir.read("demosys_XMLScriptError.LOG"),
              "Could not load test file 'demotest.xml'. Error='Failed to open file'. Exiting.\n");
    EXPECT_EQ(dir.read("XMLScriptError.LOG"),
              "Could not load test file 'demotest.xml'. Error='Failed to open file'. Exiting.\n");
}

}  // namespace

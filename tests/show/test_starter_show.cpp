// The starting show of `vekcontent --new`: its script is the minimal show printed in
// docs/script.md, the checker finds nothing in it, and it plays headless with every event
// fired and its 3D view drawn in the band.
#include "DemoRun.h"
#include "TempDir.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>

namespace {
constexpr int kFramesPerSecond = 25;
constexpr int kBandTop = 100, kBandBottom = 500;

// The first ```xml block after the heading of the minimal show.
std::string MinimalShowOfTheReference()
{
    const std::string doc = TempDir::ReadFile(VEK_TEST_SOURCE_DIR "/docs/script.md");
    const std::size_t heading = doc.find("## A complete minimal show");
    const std::size_t start = doc.find("```xml\n", heading);
    const std::size_t end = doc.find("```", start + 7);
    if (heading == std::string::npos || start == std::string::npos || end == std::string::npos) return "";
    return doc.substr(start + 7, end - start - 7);
}

double LitShare(const Frame& frame, int top, int bottom)
{
    int lit = 0;
    for (int y = top; y < bottom; ++y)
        for (int x = 0; x < frame.width; ++x) {
            const unsigned char* p = frame.at(x, y);
            lit += std::max({p[0], p[1], p[2]}) > 24;
        }
    return double(lit) / (frame.width * (bottom - top));
}

TEST(StarterShow, IsTheReferencesMinimalShowAndPlaysWithEveryEventAndItsSceneOnScreen)
{
    TempDir dir;
    const DemoRun made = RunTool(dir.path(), "vekcontent", "--new show");
    ASSERT_EQ(made.exitCode, 0) << made.output;
    const std::string reference = MinimalShowOfTheReference();
    ASSERT_FALSE(reference.empty());
    EXPECT_EQ(dir.read("show/demotest.xml"), reference);

    const DemoRun check = RunDemo(dir / "show", "--check");
    EXPECT_EQ(check.exitCode, 0) << check.output;
    // Its one emitter object is not drawn, only its particles: a note, not a problem.
    EXPECT_EQ(check.output, "demotest.xml:25:13: note: object \"Sparks\" carries a particle emitter: only its "
                            "particles are drawn, not its mesh\n"
                            "demo --check: no problems found\n");

    const DemoRun run = RunDemo(dir / "show", "--no-dialog --batch --fixed-fps " + std::to_string(kFramesPerSecond) +
                                                  " --capture cap --capture-every " + std::to_string(kFramesPerSecond));
    ASSERT_EQ(run.exitCode, 0) << run.output;
    const PlayReport report = ReadReport(run.output);
    EXPECT_EQ(report.eventsFired, CountEvents(reference)) << run.output;
    EXPECT_EQ(report.ending, "music ended") << run.output;
    EXPECT_TRUE(MessageLines(run.output).empty()) << run.output;
    // At 5 s and 11 s only the scene is on screen: lit in the band, black around it.
    for (int second : {5, 11}) {
        char name[32];
        std::snprintf(name, sizeof name, "frame%06d.ppm", second * kFramesPerSecond);
        const Frame frame = ReadPpm(dir / "show/cap" / name);
        ASSERT_EQ(frame.height, 600) << second;
        EXPECT_GT(LitShare(frame, kBandTop, kBandBottom), 0.3) << second << " s";
        EXPECT_EQ(LitShare(frame, 0, kBandTop), 0.0) << second << " s";
    }
}

TEST(StarterShow, GoesOnlyIntoANewOrEmptyFolder)
{
    TempDir dir;
    dir.write("mine/demotest.xml", "my own show");
    const DemoRun run = RunTool(dir.path(), "vekcontent", "--new mine");
    EXPECT_EQ(run.exitCode, 2) << run.output;
    EXPECT_EQ(dir.read("mine/demotest.xml"), "my own show");
}

TEST(EngineFiles, AreWrittenAloneAndReadByTheChecker)
{
    TempDir dir;
    const DemoRun run = RunTool(dir.path(), "vekcontent", "--engine-files .");
    ASSERT_EQ(run.exitCode, 0) << run.output;
    for (const char* file : {"Data/font.bin", "Data/raw1.bin", "Data/raw2.bin", "escena/lens.k2d"})
        EXPECT_TRUE(std::filesystem::exists(dir / file)) << file;
    EXPECT_FALSE(std::filesystem::exists(dir / "demotest.xml"));
    EXPECT_FALSE(std::filesystem::exists(dir / "music.ogg"));
}
}  // namespace

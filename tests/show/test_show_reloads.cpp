// Reading the script again (F9) hundreds of times keeps the player's memory where one
// load put it: every texture, flare set and particle pool the script replaces is given
// back. A small show (the hall with its two flaring lights, nothing drawn) keeps it quick.
#include "DemoRun.h"
#include "SampleShow.h"
#include "TempDir.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>

namespace {

constexpr int kPresses = 200;

TEST(ShowReloads, TwoHundredReloadsHoldTheMemoryOfOneLoad)
{
    TempDir dir;
    ASSERT_TRUE(CopySampleShow(dir));
    dir.write("demotest.xml",
              R"(<demoproject><engineDEMO name="reloads" mp3="0" interactive="1" starttime="0"/><engine3D>
                 <scene name="TEST003" file="escena/hall.vek" showfps="0">
                   <light name="Omni01" uselensflares="1"/><light name="Omni02" uselensflares="1"/>
                 </scene></engine3D></demoproject>)");
    // F9 every 8 ms of show time from its start: each press reads the script again and
    // starts the show (and the track) over, so the presses go on for as long as it runs.
    std::string keys;
    for (int i = 0; i < kPresses; ++i) {
        char line[32];
        std::snprintf(line, sizeof line, "%.3f F9\n", 0.2 + 0.008 * i);
        keys += line;
    }
    dir.write("reload.keys", keys);
    const auto play = [&](int frames) {
        return RunMeasured(dir, {"--no-dialog", "--window", "--batch", "--keys", "reload.keys", "--fixed-fps", "250",
                                 "--frames", std::to_string(frames)});
    };
    const MeasuredRun once = play(2);
    const MeasuredRun reloaded = play(2 * kPresses + 2);   // a press and a release per reading
    ASSERT_EQ(once.exitCode, 0) << once.output;
    ASSERT_EQ(reloaded.exitCode, 0) << reloaded.output;
    // Still at the start: the show was read again frame after frame to the end.
    EXPECT_LT(ReadReport(reloaded.output).showSeconds, 0.3) << reloaded.output;
    EXPECT_LE(reloaded.peakKilobytes, once.peakKilobytes + once.peakKilobytes / 20)
        << "peak memory after one load " << once.peakKilobytes << " kB, after the reloads " << reloaded.peakKilobytes
        << " kB";
}

}  // namespace

// Reading the script again (F9) hundreds of times does not grow the player's memory:
// every texture, flare set and particle pool the script replaces is given back. A small
// show (the hall with its two flaring lights, nothing drawn) keeps it quick.
#include "DemoRun.h"
#include "SampleShow.h"
#include "TempDir.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>

namespace {

// A leak grows with every reading; what a driver or the allocator keeps on the first few
// readings (compiled shader variants, arenas) does not. So the peak after the last reading
// is compared with the peak after the first few, not with one load.
constexpr int kFirstPresses = 50;
constexpr int kPresses = 200;

TEST(ShowReloads, TwoHundredReadingsNeedNoMoreMemoryThanFifty)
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
    const auto play = [&](int presses) {
        // a press and a release per reading, and two frames before the first
        return RunMeasured(dir, {"--no-dialog", "--window", "--batch", "--keys", "reload.keys", "--fixed-fps", "250",
                                 "--frames", std::to_string(2 * presses + 2)});
    };
    const MeasuredRun once = play(0);
    const MeasuredRun first = play(kFirstPresses);
    const MeasuredRun all = play(kPresses);
    for (const MeasuredRun* run : {&once, &first, &all}) ASSERT_EQ(run->exitCode, 0) << run->output;
    // Still at the start: the show was read again frame after frame to the end.
    EXPECT_LT(ReadReport(all.output).showSeconds, 0.3) << all.output;
    std::printf("peak memory: %ld kB after one load, %ld kB after %d readings, %ld kB after %d\n",
                once.peakKilobytes, first.peakKilobytes, kFirstPresses, all.peakKilobytes, kPresses);
    EXPECT_LE(all.peakKilobytes, first.peakKilobytes + first.peakKilobytes / 25)
        << "peak memory after " << kFirstPresses << " readings " << first.peakKilobytes << " kB, after " << kPresses
        << " readings " << all.peakKilobytes << " kB";
}

}  // namespace

// Reading the script again (F9) hundreds of times keeps the player's memory where one
// load put it: every texture, flare set and particle pool the script replaces is given
// back. A small show (the hall with its two flaring lights, nothing drawn) keeps it quick.
#include "DemoRun.h"
#include "SampleShow.h"
#include "TempDir.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <string>
#include <sys/resource.h>

namespace {

constexpr int kPresses = 200;

// Peak resident memory, in KB, of the largest program this process has waited for.
long PeakOfChildren()
{
    struct rusage usage {};
    getrusage(RUSAGE_CHILDREN, &usage);
    return usage.ru_maxrss;
}

TEST(ShowReloads, TwoHundredReloadsHoldTheMemoryOfOneLoad)
{
    TempDir dir;
    if (!CopySampleShow(dir)) GTEST_SKIP() << "the sample show has not been made";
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
    const std::string arguments = "--no-dialog --window --batch --keys reload.keys --fixed-fps 250 --frames ";

    // Peaks only grow: the one-load run goes first, and the reloading run's peak is the
    // larger of the two.
    const DemoRun once = RunDemo(dir.path(), arguments + "2");
    ASSERT_EQ(once.exitCode, 0) << once.output;
    const long oneLoad = PeakOfChildren();
    const DemoRun reloads = RunDemo(dir.path(), arguments + std::to_string(2 * kPresses + 2));
    ASSERT_EQ(reloads.exitCode, 0) << reloads.output;
    const long afterReloads = PeakOfChildren();
    // Still at the start: the show was read again frame after frame to the end.
    EXPECT_LT(ReadReport(reloads.output).showSeconds, 0.3) << reloads.output;
    EXPECT_LE(afterReloads, oneLoad + oneLoad / 20) << "one load " << oneLoad << " KB, after the reloads "
                                                    << afterReloads << " KB";
    std::printf("peak memory: one load %ld KB, %d frames of reloads %ld KB\n", oneLoad, 2 * kPresses + 2, afterReloads);
}

}  // namespace

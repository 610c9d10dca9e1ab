// Reading the script again (F9) hundreds of times keeps the player's memory where one load
// put it: every texture, flare set and particle pool the script replaces is given back. A
// small show (the hall with its two flaring lights, nothing drawn) keeps it quick.
#include "VEK_AddressSanitizer.h"
#include "DemoRun.h"
#include "SampleShow.h"
#include "TempDir.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>

namespace {

// The memory allocated and not freed after the last frame, as the player's --memory line
// gives it, in kB; -1 when the line is missing.
long AllocatedKilobytes(const std::string& output)
{
    const std::size_t line = output.find("demo: memory after the last frame: ");
    long allocated = -1;
    if (line != std::string::npos)
        std::sscanf(output.c_str() + line, "demo: memory after the last frame: %ld kB allocated", &allocated);
    return allocated;
}

constexpr int kPresses = 200;

// What the show holds is compared (memory allocated and not freed): a leak grows it with
// every reading. The peak resident set is printed too, but not judged: it also holds what
// the allocator and the GL driver keep after a free, which varies from machine to machine.
TEST(ShowReloads, TwoHundredReloadsHoldTheMemoryOfOneLoad)
{
#if defined(VEK_ADDRESS_SANITIZER)
    GTEST_SKIP() << "the address sanitizer's allocator keeps its own books; its leak checker covers this build";
#endif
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
        return RunMeasured(dir, {"--no-dialog", "--window", "--batch", "--memory", "--keys", "reload.keys",
                                 "--fixed-fps", "250", "--frames", std::to_string(2 * presses + 2)});
    };
    const MeasuredRun once = play(0);
    const MeasuredRun all = play(kPresses);
    for (const MeasuredRun* run : {&once, &all}) ASSERT_EQ(run->exitCode, 0) << run->output;
    // Still at the start: the show was read again frame after frame to the end.
    EXPECT_LT(ReadReport(all.output).showSeconds, 0.3) << all.output;
    const long onceAllocated = AllocatedKilobytes(once.output), allAllocated = AllocatedKilobytes(all.output);
    ASSERT_GT(onceAllocated, 0) << once.output;
    ASSERT_GT(allAllocated, 0) << all.output;
    std::printf("allocated after the last frame: %ld kB after one load, %ld kB after %d readings; "
                "peak resident %ld kB and %ld kB\n",
                onceAllocated, allAllocated, kPresses, once.peakKilobytes, all.peakKilobytes);
    EXPECT_LE(allAllocated, onceAllocated + onceAllocated / 20)
        << "allocated after one load " << onceAllocated << " kB, after " << kPresses << " readings " << allAllocated
        << " kB";
}

}  // namespace

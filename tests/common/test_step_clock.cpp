// Steps of show time (60 a second): as many fall due between two looks as the time between
// them holds, however the looks are spaced, and a long gap is not made up.
#include "VEK_StepClock.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <numeric>
#include <vector>

namespace {

// Steps counted over `seconds` when looked at every `spacing` seconds from `from` on.
int StepsOver(double from, double seconds, double spacing)
{
    StepClock clock;
    int steps = 0;
    const int looks = int(std::lround(seconds / spacing));
    for (int look = 0; look <= looks; ++look) steps += clock.Due(from + look * spacing, StepClock::kStepsPerSecond);
    return steps;
}

TEST(StepClock, CountsSixtyStepsASecondAtAnyFrameRate)
{
    struct Case {
        double spacing;   // seconds between looks
        const char* what;
    };
    const Case cases[] = {
        {1.0 / 250, "250 passes a second"}, {1.0 / 144, "a 144 Hz display"}, {1.0 / 60, "60 frames a second"},
        {1.0 / 25, "25 frames a second"},   {0.5, "two frames a second"},
    };
    for (const Case& c : cases) {
        // The first look counts its own frame's step; ten seconds add 600 more.
        EXPECT_EQ(StepsOver(3.0, 10.0, c.spacing), 601) << c.what;
    }
}

TEST(StepClock, LooksWithinOneStepCountNothingAndALongGapIsCut)
{
    StepClock clock;
    EXPECT_EQ(clock.Due(1.0, 60), 1);
    EXPECT_EQ(clock.Due(1.0, 60), 0);          // a second look in the same pass
    EXPECT_EQ(clock.Due(1.0 + 0.5 / 60, 60), 0);
    EXPECT_EQ(clock.Due(1.0 + 2.0 / 60, 60), 2);
    EXPECT_EQ(clock.Due(31.0, 60), 60);        // half a minute unused: one second's worth
    EXPECT_EQ(clock.Due(20.0, 60), 0);         // time went back (a rewound show)...
    EXPECT_EQ(clock.Due(20.0 + 1.0 / 60, 60), 1);   // ...and counts on from there
    clock.Restart();
    EXPECT_EQ(clock.Due(5.0, 60), 1);
    clock.Set(6.0);
    EXPECT_EQ(clock.Due(6.0, 60), 0);
    EXPECT_EQ(clock.Index(), 360);
}

}  // namespace

namespace {
// The steps each look brings when looked at on a 60 Hz clock in whole microseconds (as
// the virtual clock runs), for ten seconds from an anchor at `anchor` microseconds.
std::vector<int> StepsFromAnchor(int64_t anchor)
{
    StepClock clock;
    clock.Anchor(anchor);
    std::vector<int> steps;
    for (int64_t frame = 0; frame <= 600; ++frame)
        steps.push_back(clock.DueAt(anchor + frame * 1000000 / 60, 1000000, StepClock::kStepsPerSecond));
    return steps;
}
}  // namespace

TEST(StepClock, StepsFallAtTheSameDistancesFromTheAnchorWhereverItLies)
{
    const std::vector<int> fromZero = StepsFromAnchor(0);
    EXPECT_EQ(std::accumulate(fromZero.begin(), fromZero.end(), 0), 601);
    // An engine or a layer started anew mid-way through a run: anywhere on the clock,
    // between two steps of the old grid or far along it.
    for (const int64_t anchor : {int64_t(16666), int64_t(2000000), int64_t(31234567), int64_t(4000000007)})
        EXPECT_EQ(StepsFromAnchor(anchor), fromZero) << "anchored at " << anchor << " us";
}

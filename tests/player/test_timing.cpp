// The update tick and the virtual clock.
#include "shell/VEK_Player.h"
#include "vekPlatform.h"

#include <gtest/gtest.h>


namespace {

class VirtualClock : public ::testing::Test {
protected:
    void SetUp() override { plat::UseVirtualClock(true); }
    void TearDown() override { plat::UseVirtualClock(false); }
};

TEST(UpdateTickRule, FirstTickRunsAtOnceThenOncePerPeriod)
{
    UpdateTick tick;
    EXPECT_TRUE(tick.Due(0.0f, 90));       // last starts at 0: due at once
    EXPECT_FALSE(tick.Due(11.0f, 90));     // 11 ms < 1000/90 ms
    EXPECT_TRUE(tick.Due(11.2f, 90));
    EXPECT_FLOAT_EQ(tick.last, 1000.0f / 90.0f);   // on the grid, not where the pass came
    EXPECT_FALSE(tick.Due(22.2f, 90));
    EXPECT_TRUE(tick.Due(22.3f, 90));
    // A pass 35 ms later: the three ticks due since (33.3, 44.4, 55.6 ms) run one after
    // another, on the grid.
    for (int n = 3; n <= 5; ++n) {
        EXPECT_TRUE(tick.Due(57.0f, 90)) << n;
        EXPECT_FLOAT_EQ(tick.last, n * 1000.0f / 90.0f);
    }
    EXPECT_FALSE(tick.Due(57.0f, 90));
    // Far behind the grid (a stall of more than eight periods): it starts anew.
    EXPECT_TRUE(tick.Due(200.0f, 90));
    EXPECT_FLOAT_EQ(tick.last, 200.0f);
    EXPECT_FALSE(tick.Due(200.0f, 90));
}

// However often passes come, the ticks of a second are its rate's, as long as a pass comes
// at least every eight periods: 90 a second at 60 or 25 passes a second as at 250.
TEST(UpdateTickRule, EveryPassRateKeepsTheRate)
{
    for (const int passesPerSecond : {250, 144, 60, 25}) {
        UpdateTick tick;
        int ticks = 0;
        for (int pass = 0; pass * 1000 / passesPerSecond <= 1000; ++pass)
            while (tick.Due(float(pass * 1000 / passesPerSecond), 90)) ++ticks;
        EXPECT_EQ(ticks, 91) << passesPerSecond << " passes a second";   // at 0 ms and 90 more by 1 s
    }
}

TEST(UpdateTickRule, PeriodFollowsTheRate)
{
    for (int rate : {30, 90, 120, 1000}) {
        UpdateTick tick;
        int ticks = 0;
        for (int ms = 0; ms < 1000; ++ms) ticks += tick.Due(float(ms), rate) ? 1 : 0;
        // Exactly the rate in a second, also for periods that are not whole milliseconds.
        EXPECT_EQ(ticks, rate) << rate;
    }
}

TEST(UpdateTickRule, RateZeroNeverTicksAfterTheFirst)
{
    UpdateTick tick;
    EXPECT_TRUE(tick.Due(1.0f, 0));
    EXPECT_FALSE(tick.Due(1.0e9f, 0));
}

TEST_F(VirtualClock, SleepAndAdvanceMoveTheClock)
{
    EXPECT_EQ(plat::TickCount(), 0u);
    plat::Sleep(2000);
    EXPECT_EQ(plat::TickCount(), 2000u);
    plat::AdvanceClock(1500);
    EXPECT_EQ(plat::PerfCounter(), 2001500);
    EXPECT_EQ(plat::TickCount(), 2001u);
}

}  // namespace

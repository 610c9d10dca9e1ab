// The shared update timer on the platform's virtual clock, alone and in scenes' updates.
#include "../engine/SceneFixtures.h"
#include "TempDir.h"
#include "VEK_AnimController.h"
#include "VEK_FrameTimer.h"
#include "VEK_Scene.h"
#include "vekPlatform.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <vector>

TEST(FrameTimer, UpdatesOncePerPeriodAndCountsEveryCall)
{
    plat::UseVirtualClock(true);
    ResetFrameTimer();
    float fps = -1;
    EXPECT_EQ(FrameTimerDueUpdates(35.0f, fps), 0);   // 0 ms: a period has not passed
    plat::AdvanceClock(28000);
    EXPECT_EQ(FrameTimerDueUpdates(35.0f, fps), 1);    // 28 ms: the millisecond 1000 / 35 falls in
    EXPECT_EQ(FrameTimerDueUpdates(35.0f, fps), 0);   // a second call in the same period
    plat::AdvanceClock(28000);
    EXPECT_EQ(FrameTimerDueUpdates(35.0f, fps), 0);   // 56 ms: the second falls at 57.1 ms
    plat::AdvanceClock(1000);
    EXPECT_EQ(FrameTimerDueUpdates(35.0f, fps), 1);    // 57 ms
    // Two scenes share the budget: the second one in the same frame does not update.
    plat::AdvanceClock(29000);
    EXPECT_EQ(FrameTimerDueUpdates(35.0f, fps), 1);
    EXPECT_EQ(FrameTimerDueUpdates(35.0f, fps), 0);
    EXPECT_EQ(fps, -1.0f);                       // not a second yet
    plat::AdvanceClock(1000000);
    FrameTimerDueUpdates(35.0f, fps);
    EXPECT_EQ(fps, 8.0f);                        // every call of the last second, updates or not
    plat::UseVirtualClock(false);
}

TEST(FrameTimer, ScenesAnimateOncePerPeriodAndShareOneBudget)
{
    TempDir dir;
    ScopedChdir in(dir.path());
    const std::vector<std::uint8_t> bytes = fixtures::Bytes(fixtures::FullScene());
    dir.write("s.vek", std::string(bytes.begin(), bytes.end()));
    auto a = LoadSceneFile("s.vek", "A"), b = LoadSceneFile("s.vek", "B");
    ASSERT_TRUE(a && b);
    a->prepareRecords();
    b->prepareRecords();
    const AnimController* animatedA = a->findController("Animated");
    const AnimController* animatedB = b->findController("Animated");
    ASSERT_TRUE(animatedA && animatedB);

    plat::UseVirtualClock(true);
    ResetFrameTimer();
    plat::AdvanceClock(29000);
    a->update();   // two vekUpdate calls within one period of 1000 / 35 ms
    a->update();
    EXPECT_EQ(animatedA->positionFrame(), 1u);
    b->update();   // the other scene, drawn in the same frame
    EXPECT_EQ(animatedB->positionFrame(), 0u);
    plat::AdvanceClock(29000);
    b->update();
    EXPECT_EQ(animatedB->positionFrame(), 1u);
    EXPECT_EQ(animatedA->positionFrame(), 1u);
    plat::AdvanceClock(1000000);
    a->update();
    EXPECT_EQ(a->fpsShown, 5.0f);   // the overlay's count: every call, of both scenes
    plat::UseVirtualClock(false);
}

// Stepping a scene's animation by a number of updates at once (as a viewer shows a frame)
// leaves its controllers, its animated camera and its frame count where that many timed
// updates leave them, its lights where their controllers are then, and their glows as
// large and as turned as that many updates make them.
TEST(FrameTimer, SteppingFramesAtOnceEndsWhereThatManyUpdatesDo)
{
    TempDir dir;
    ScopedChdir in(dir.path());
    const std::vector<std::uint8_t> bytes = fixtures::Bytes(fixtures::FullScene());
    dir.write("s.vek", std::string(bytes.begin(), bytes.end()));
    for (const long frames : {0L, 1L, 2L, 5L}) {
        SCOPED_TRACE(std::to_string(frames) + " frames");
        auto updated = LoadSceneFile("s.vek", "updated"), stepped = LoadSceneFile("s.vek", "stepped");
        ASSERT_TRUE(updated && stepped);
        updated->prepareRecords();
        stepped->prepareRecords();
        plat::UseVirtualClock(true);
        ResetFrameTimer();
        for (long i = 0; i < frames; ++i) {
            plat::AdvanceClock(29000);   // one update period of 1000 / 35 ms
            updated->update();
        }
        plat::UseVirtualClock(false);
        stepped->stepFrames(frames);

        EXPECT_EQ(stepped->animationFrame, updated->animationFrame);
        ASSERT_EQ(stepped->controllers.count(), updated->controllers.count());
        ASSERT_FALSE(stepped->controllers.empty());
        for (std::uint32_t i = 0; i < stepped->controllers.count(); ++i) {
            const AnimController& steppedOne = *stepped->controllers.atAs<AnimController>(i);
            const AnimController& updatedOne = *updated->controllers.atAs<AnimController>(i);
            SCOPED_TRACE(steppedOne.name);
            EXPECT_EQ(steppedOne.positionFrame(), updatedOne.positionFrame());
            EXPECT_EQ(steppedOne.rotationFrame(), updatedOne.rotationFrame());
        }
        ASSERT_TRUE(stepped->activeCamera && updated->activeCamera);
        const Vector3& eye = stepped->activeCamera->eye;
        const Vector3& expectedEye = updated->activeCamera->eye;
        EXPECT_TRUE(eye.x == expectedEye.x && eye.y == expectedEye.y && eye.z == expectedEye.z)
            << eye.x << " " << eye.y << " " << eye.z;
        const OmniLight* light = stepped->findOmniLight("Omni01");
        const OmniLight* updatedLight = updated->findOmniLight("Omni01");
        ASSERT_TRUE(light && light->positionController && updatedLight);
        const Vector3& keyed = light->positionController->position();
        EXPECT_TRUE(light->point.x == keyed.x && light->point.y == keyed.y && light->point.z == keyed.z);
        // The glow grows by one step per update from half its largest size (a viewer's
        // frame 0 shows it as the show's frame drawn before any update).
        EXPECT_FLOAT_EQ(light->glowSize, updatedLight->glowSize);
        EXPECT_FLOAT_EQ(light->glowAngle1, updatedLight->glowAngle1);
        EXPECT_FLOAT_EQ(light->glowAngle2, updatedLight->glowAngle2);
    }
}

// Updates keep to a grid of periods from the engine's start, so they fall at the same
// times whether the calls come every 4 ms (a recording's passes), every 6.9 ms (a 144 Hz
// display), every 16.7 ms (60 Hz, as the clock reads it: 16, 33, 50 ms) or slower than the
// update rate (a slow scene: every update it missed runs in the late call): the same count
// in a second.
TEST(FrameTimer, UpdatesFallOnTheSameGridAtAnyCallRate)
{
    for (const float rate : {35.0f, 60.0f})
        for (const uint64_t callsPerSecond : {250u, 144u, 60u, 20u, 7u, 2u}) {
            plat::UseVirtualClock(true);
            ResetFrameTimer();
            StartFrameTimer();
            float fps = 0;
            int updates = 0;
            const auto callAt = [&](uint64_t call) { return call * 1000000 / callsPerSecond; };   // microseconds
            // Up to 1.01 s: the updates of the first second are due, the next one is not.
            for (uint64_t call = 0; callAt(call) <= 1010000; ++call) {
                updates += FrameTimerDueUpdates(rate, fps);
                plat::AdvanceClock(callAt(call + 1) - callAt(call));
            }
            EXPECT_EQ(updates, int(rate)) << rate << " a second, " << callsPerSecond << " calls a second";
            plat::UseVirtualClock(false);
        }
}

// An engine started anew mid-way through a run (a jump, a script read again) updates at
// the same distances from its start as one started at the run's beginning, wherever on the
// clock it starts.
TEST(FrameTimer, UpdatesFallAtTheSameDistancesFromTheStartWhereverItStarts)
{
    auto updatesFrom = [](uint64_t startMicros) {
        plat::UseVirtualClock(true);
        plat::AdvanceClock(startMicros);
        StartFrameTimer();
        std::vector<int> updated;
        float fps = 0;
        for (uint64_t frame = 0; frame <= 600; ++frame) {   // ten seconds at 60 frames a second
            updated.push_back(FrameTimerDueUpdates(35.0f, fps));
            plat::AdvanceClock((frame + 1) * 1000000 / 60 - frame * 1000000 / 60);
        }
        plat::UseVirtualClock(false);
        return updated;
    };
    const std::vector<int> fromZero = updatesFrom(0);
    EXPECT_EQ(std::count(fromZero.begin(), fromZero.end(), 1), 350);
    for (const uint64_t start : {uint64_t(2000000), uint64_t(33366667), uint64_t(3600123457)})
        EXPECT_EQ(updatesFrom(start), fromZero) << "started at " << start << " us";
}

// A call more than a second late (the engine's clock did not run: loading, the start
// pause) runs one update and starts the grid there, instead of catching the gap up.
TEST(FrameTimer, ACallMoreThanASecondLateStartsTheGridAnew)
{
    plat::UseVirtualClock(true);
    StartFrameTimer();
    float fps = 0;
    plat::AdvanceClock(2000000);
    EXPECT_EQ(FrameTimerDueUpdates(35.0f, fps), 1);
    plat::AdvanceClock(28000);   // one period on from the late call
    EXPECT_EQ(FrameTimerDueUpdates(35.0f, fps), 1);
    plat::AdvanceClock(1000);
    EXPECT_EQ(FrameTimerDueUpdates(35.0f, fps), 0);
    plat::AdvanceClock(900000);   // late, but within a second: caught up
    EXPECT_EQ(FrameTimerDueUpdates(35.0f, fps), 31);
    plat::UseVirtualClock(false);
}

// A scene drawn five times a second animates as one drawn at 60: each slow frame runs
// every update that fell due since the last.
TEST(FrameTimer, SlowFramesLeaveTheSceneWhereFastOnesDo)
{
    TempDir dir;
    ScopedChdir in(dir.path());
    const std::vector<std::uint8_t> bytes = fixtures::Bytes(fixtures::FullScene());
    dir.write("s.vek", std::string(bytes.begin(), bytes.end()));
    auto framesAt = [](Scene& scene, uint64_t framesPerSecond) {
        plat::UseVirtualClock(true);
        StartFrameTimer();
        for (uint64_t frame = 0; frame < 2 * framesPerSecond; ++frame) {   // two seconds
            scene.update();
            plat::AdvanceClock((frame + 1) * 1000000 / framesPerSecond - frame * 1000000 / framesPerSecond);
        }
        scene.update();
        plat::UseVirtualClock(false);
    };
    auto fast = LoadSceneFile("s.vek", "fast"), slow = LoadSceneFile("s.vek", "slow");
    ASSERT_TRUE(fast && slow);
    fast->prepareRecords();
    slow->prepareRecords();
    framesAt(*fast, 60);
    framesAt(*slow, 5);
    EXPECT_EQ(fast->animationFrame, 70u);   // 35 updates a second
    EXPECT_EQ(slow->animationFrame, fast->animationFrame);
    const AnimController* fastOne = fast->findController("Animated");
    const AnimController* slowOne = slow->findController("Animated");
    ASSERT_TRUE(fastOne && slowOne);
    EXPECT_EQ(slowOne->positionFrame(), fastOne->positionFrame());
    EXPECT_EQ(slowOne->rotationFrame(), fastOne->rotationFrame());
}

// The player fires an event after the frame's updates. A scene switch at a time between
// two calls holds back the updates due after its time for the call after the switch, so
// that each scene gets the same updates at any call rate: without the hold, a call 30 times
// a second ran the update due at 1028.6 ms for the first scene, one 250 times a second for
// the second.
TEST(FrameTimer, UpdatesHeldBackAtASwitchGoToTheSceneSwitchedToAtAnyCallRate)
{
    constexpr uint32_t kSwitchTick = 1010;   // updates fall due at 1000 and 1028.6 ms
    for (const uint64_t callsPerSecond : {250u, 144u, 60u, 30u, 7u}) {
        plat::UseVirtualClock(true);
        StartFrameTimer();
        float fps = 0;
        int first = 0, second = 0;
        bool switched = false;
        const auto callAt = [&](uint64_t call) { return call * 1000000 / callsPerSecond; };   // microseconds
        for (uint64_t call = 0; callAt(call) <= 2000000; ++call) {
            if (!switched && EngineTickMilliseconds() >= kSwitchTick) {
                HoldUpdatesAfter(kSwitchTick);
                first += FrameTimerDueUpdates(35.0f, fps);
                ReleaseUpdates();
                switched = true;
            } else {
                (switched ? second : first) += FrameTimerDueUpdates(35.0f, fps);
            }
            plat::AdvanceClock(callAt(call + 1) - callAt(call));
        }
        EXPECT_EQ(first, 35) << callsPerSecond << " calls a second";
        EXPECT_EQ(second, 35) << callsPerSecond << " calls a second";
        plat::UseVirtualClock(false);
    }
}

// A hold at a time before the update grid began (the grid starts anew after a late call)
// holds every update back instead of counting from a wrapped difference.
TEST(FrameTimer, AHoldBeforeTheGridBeganRunsNoUpdate)
{
    plat::UseVirtualClock(true);
    StartFrameTimer();
    float fps = 0;
    plat::AdvanceClock(2000000);
    EXPECT_EQ(FrameTimerDueUpdates(35.0f, fps), 1);   // the grid starts at 2000 ms
    plat::AdvanceClock(100000);
    HoldUpdatesAfter(1990);
    EXPECT_EQ(FrameTimerDueUpdates(35.0f, fps), 0);
    ReleaseUpdates();
    EXPECT_EQ(FrameTimerDueUpdates(35.0f, fps), 3);   // 2028.6, 2057.1, 2085.7 ms
    plat::UseVirtualClock(false);
}

#include "VEK_FrameTimer.h"

#include "vekPlatform.h"

namespace {
constexpr uint32_t kCountPeriodMs = 1000;
}  // namespace

FrameTimerState& FrameTimer()
{
    static FrameTimerState state;
    return state;
}

uint32_t EngineTickMilliseconds() { return plat::TickCount() - FrameTimer().startTick; }   // wraps as GetTickCount

float EngineTimeSeconds() { return float(plat::TickCount()) * 0.001f; }

int64_t EngineCounter() { return plat::PerfCounter() - FrameTimer().startCounter; }

void StartFrameTimer()
{
    FrameTimerState& timer = FrameTimer();
    timer = FrameTimerState{};
    timer.startTick = plat::TickCount();
    timer.startCounter = plat::PerfCounter();
}

void ResetFrameTimer() { StartFrameTimer(); }

int FrameTimerDueUpdates(float updateRate, float& fpsShown)
{
    FrameTimerState& timer = FrameTimer();
    const uint32_t now = EngineTickMilliseconds();
    timer.callCount += 1;
    if (now - timer.lastCountTick > kCountPeriodMs) {
        timer.lastCountTick = now;
        fpsShown = timer.callCount;
        timer.callCount = 0;
    }
    // A rate of 0 never updates; a negative one updates on every call.
    if (!(updateRate > 0.0f)) return updateRate < 0.0f ? 1 : 0;
    // Updates keep to a grid of periods, so they fall at the same times whether the calls
    // come every 4 ms (a recording), every 16.7 ms (a display at 60 Hz) or every 200 ms (a
    // slow scene): a late call runs every update it missed, as the player's tick does.
    // Counted in whole periods from the grid's start, so that no rounding builds up along
    // it. A call over a second late starts the grid anew where it is, held or not.
    const double firstMissedTick = double(timer.gridStart) + double(timer.updatesOnGrid + 1) * 1000.0 / double(updateRate);
    if (double(now) - firstMissedTick > double(kLongestCatchUpMs)) {
        timer.gridStart = now;
        timer.updatesOnGrid = 0;
        return 1;
    }
    // A held tick behind the clock counts (wrapping as the clock does); one ahead of it
    // holds nothing back.
    const uint32_t tick = timer.holding && int32_t(timer.heldAfter - now) < 0 ? timer.heldAfter : now;
    if (int32_t(tick - timer.gridStart) < 0) return 0;   // held back to before the grid began
    // An update is due from the millisecond its time falls in: the clock reads whole
    // milliseconds, so frames 60 times a second read 16, 33, 50 ms, just short of a 60 Hz
    // grid's 16.7, 33.3, 50 ms, and each would otherwise seem a period late.
    const double due = double(tick - timer.gridStart + 1) * double(updateRate);
    if (due <= double(timer.updatesOnGrid + 1) * 1000.0) return 0;
    int updates = 0;
    while (due > double(timer.updatesOnGrid + 1) * 1000.0) {
        ++timer.updatesOnGrid;
        ++updates;
    }
    return updates;
}

void HoldUpdatesAfter(uint32_t engineTick)
{
    FrameTimer().holding = true;
    FrameTimer().heldAfter = engineTick;
}

void ReleaseUpdates() { FrameTimer().holding = false; }

#include "VEK_FrameTimer.h"

#include "vekPlatform.h"

float EngineTickMilliseconds() { return float(plat::TickCount()); }

float EngineTimeSeconds() { return float(plat::TickCount()) * 0.001f; }

FrameTimerState& FrameTimer()
{
    static FrameTimerState state;
    return state;
}

void ResetFrameTimer() { FrameTimer() = FrameTimerState{}; }

void StartFrameTimer() { FrameTimer().lastUpdateTick = EngineTickMilliseconds(); }

bool FrameTimerCheck(float updateRate, float& fpsShown)
{
    FrameTimerState& timer = FrameTimer();
    const float now = EngineTimeSeconds();
    const float tick = EngineTickMilliseconds();
    timer.lastCallTime = now;
    timer.callCount += 1;
    if (now - timer.lastResetTime > 1.0f) {
        timer.lastResetTime = now;
        fpsShown = timer.callCount;
        timer.callCount = 0;
    }
    const float period = 1000.0f / updateRate;
    if (period > tick - timer.lastUpdateTick) return false;
    // Updates keep to a grid of periods, so they fall at the same times whether the calls
    // come every 4 ms (a recording) or every 16.7 ms (a display at 60 Hz); a frame that came
    // too late for the grid starts it anew rather than running updates in a burst.
    timer.lastUpdateTick += period;
    if (tick - timer.lastUpdateTick >= period) timer.lastUpdateTick = tick;
    return true;
}

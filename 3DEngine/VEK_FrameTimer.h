// The scene update timer. Its state is one per process and shared by every scene, so
// several scenes updated in one frame share one update budget.
#pragma once

#include <cstdint>

// The engine's clocks, from the platform clock, so under a virtual clock the engine
// advances by show time. They count from the engine's start (StartFrameTimer), so that an
// engine started anew mid-way through a run (a jump, a script read again) updates and
// steps its particles at the same distances from its start as the first one did.
uint32_t EngineTickMilliseconds();   // GetTickCount, since the start
float EngineTimeSeconds();           // timeGetTime * 0.001
int64_t EngineCounter();             // the high-resolution counter, since the start

struct FrameTimerState {
    uint32_t startTick = 0;       // the platform's milliseconds at the start
    int64_t startCounter = 0;     // the platform's counter at the start
    uint32_t gridStart = 0;       // milliseconds since the start where the update grid begins
    uint64_t updatesOnGrid = 0;   // updates since gridStart
    uint32_t lastCountTick = 0;   // milliseconds since the start of the last once-a-second count
    float callCount = 0;          // calls since the last count
    bool holding = false;         // updates due after heldAfter wait (HoldUpdatesAfter)
    uint32_t heldAfter = 0;       // milliseconds since the start
};
FrameTimerState& FrameTimer();
// Starts the engine's clocks now, with no update and no call counted: an engine started at
// a show's start, or again to run the show anew from its start, updates at the same show
// times. ResetFrameTimer is the same (tests that start a new clock).
void StartFrameTimer();
void ResetFrameTimer();

// A frame later than this for the update grid (loading, the start pause) starts the grid
// anew instead of catching up: the engine's clock did not run meanwhile.
constexpr uint32_t kLongestCatchUpMs = 1000;

// Counts one call of an update cycle and tells how many updates fell due since the last
// call: every period of 1000 / updateRate ms of tick time on the update grid, so that
// frames slower than the update rate still see the scene where the show time has it.
// Once a second the count of calls becomes fpsShown.
int FrameTimerDueUpdates(float updateRate, float& fpsShown);

// Until ReleaseUpdates, FrameTimerDueUpdates counts only the updates due by the millisecond
// of the engine's clock `engineTick`; the later ones stay due for the calls after the release.
void HoldUpdatesAfter(uint32_t engineTick);
void ReleaseUpdates();

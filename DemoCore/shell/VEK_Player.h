// The player shell: start-up, the player window, the frame loop and shut-down.
#pragma once

#include "VEK_MemoryInUse.h"
#include "VEK_PlayerOptions.h"

#include <cstdint>
#include <string>

// demo --check: prints every problem of the show (in options.directory, or the working
// directory) one line each, then a summary, on standard output; 0 without errors, 1 with
// errors, 2 when the folder cannot be entered.
int RunShowCheck(const PlayerOptions& options);

// What a run did, for the summary line and for tests.
struct PlayerReport {
    uint64_t presentedFrames = 0;
    uint64_t updateTicks = 0;
    uint32_t milliseconds = 0;
    int eventsFired = 0;          // timed events the show reached (since its last restart)
    float showSeconds = 0.0f;     // demo time (music position) at the end
    float latestEventMs = 0.0f;   // the most an event fired after its time, in music milliseconds
    int restarts = 0;             // times "Show Loop" started the show over
    bool endedByEscape = false;
    bool endedByQuit = false;
    bool endedByMusic = false;
    bool endedByFrameLimit = false;
    MemoryInUse memoryAtEnd;      // after the last frame, before the show is taken down
};

class DemoEngine;
// Sees every frame just before it is presented, while the back buffer holds it (tests
// and tools). Frames count from 1.
class PlayerObserver {
public:
    virtual ~PlayerObserver() = default;
    virtual void FrameReady(const DemoEngine& demo, uint64_t frame) = 0;
};

// Runs the whole program and returns the process exit code.
int RunPlayer(const PlayerOptions& options, PlayerReport* report = nullptr, PlayerObserver* observer = nullptr);

// The update tick: runs the fixed-rate work when a period of the update rate has passed.
class UpdateTick {
public:
    // True when a tick is due at nowMs for the given rate; ticks fall on a grid of periods
    // from the first one. A pass asks until it says no, running every tick that fell due
    // since the last pass; a pass later than kMostTicksAPass periods starts the grid anew.
    bool Due(float nowMs, int updatesPerSecond);
    static constexpr int kMostTicksAPass = 8;
    float last = 0.0f;   // the grid point of the last tick
    // The first tick runs at once. (The millisecond clock counts from start-up here, not
    // from boot, so "last = 0" alone would delay it by one period.)
    bool ticked = false;

private:
    // The grid counted from its start, so that its points do not depend on where on the
    // clock it started (a show run again from its start mid-way through a run).
    float gridStart_ = 0.0f;
    uint64_t ticksOnGrid_ = 0;
    int gridRate_ = 0;
};

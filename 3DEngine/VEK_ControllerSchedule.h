// When a scene's animation controllers are stepped. Every controller but a camera's
// steps at every update, jump and region change, as the scene's animation goes. A camera's
// controllers are only looked at when that camera moves (it is the active one), so they
// are left behind instead and catch up when the camera is about to move: the schedule
// keeps what happened to every controller since (steps, jumps, frame speeds, regions) and
// replays it on them. A camera then shows exactly what it would had its controllers been
// stepped all along, and an update costs the same with one camera or 65,535 recorded ones.
#pragma once

#include "VEK_AnimController.h"

#include <cstdint>
#include <string>
#include <unordered_map>
#include <vector>

class Camera;
class ThingList;

// What every controller went through, in order, with runs of steps kept as one entry.
class ControllerHistory {
public:
    // A point in the history: entry, and the steps of a run already taken there.
    struct Position {
        std::size_t entry = 0;
        std::uint64_t stepsTaken = 0;
    };

    // count updates' steps; sampled: each step's rotation key read first, as drawing reads it.
    void addSteps(std::uint64_t count, bool sampled);
    void addJump(std::int32_t frames);
    void addFrameSpeed(std::int32_t framesPerUpdate);
    void addRegion(const std::string& name);

    Position end() const;
    // Applies to controller everything from `from` to the end, in order.
    void replay(AnimController& controller, Position from) const;
    std::size_t entryCount() const { return entries_.size(); }

private:
    enum class Kind { steps, sampledSteps, jump, frameSpeed, region };
    struct Entry {
        Kind kind;
        std::uint64_t count = 0;   // steps of a run
        std::int32_t value = 0;    // frames of a jump, frames per update of a frame speed
        std::string region;
    };
    void addRun(Kind kind, std::uint64_t count);

    std::vector<Entry> entries_;
};

class ControllerSchedule {
public:
    // One update of every controller of the list (each rotation key sampled first when
    // sampled is set), and the same jump, frame speed or region selection for all. The
    // cameras' controllers are among them, as they are in the scene's list; they take it
    // when their camera catches up.
    void step(const ThingList& controllers, const ThingList& cameras, std::uint64_t updates, bool sampled);
    void jump(const ThingList& controllers, const ThingList& cameras, std::int32_t frames);
    void setFrameSpeed(const ThingList& controllers, const ThingList& cameras, std::int32_t framesPerUpdate);
    void selectRegion(const ThingList& controllers, const ThingList& cameras, const std::string& name);

    // Brings the camera's controllers to where every other controller is. Costs as many
    // steps as the camera was left behind, and nothing more when it is up to date.
    void catchUp(const Camera& camera);

    // Sorts the controllers again when either list has grown (records are only ever added):
    // a camera's controller in the list waits from now on; every other one steps with the
    // scene. Every operation above sorts first; a loader that has just added many cameras
    // sorts at once, so that the show's first update does not take the time of it.
    void sort(const ThingList& controllers, const ThingList& cameras);

    // Controllers waiting for their camera, and the entries of the history (for tests).
    std::size_t deferredCount() const { return deferred_.size(); }
    std::size_t historyEntries() const { return history_.entryCount(); }

private:

    ControllerHistory history_;
    std::unordered_map<const AnimController*, ControllerHistory::Position> deferred_;
    std::vector<AnimController*> everyUpdate_;
    std::uint32_t sortedControllers_ = 0, sortedCameras_ = 0;
};

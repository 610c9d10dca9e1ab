/*
 * Keeps a camera's animation controllers out of the scene's per-update stepping and brings them up
 * to date when asked. ControllerHistory records every step, jump, frame speed and region selection
 * as entries, and merges consecutive step runs of one kind into one entry. ControllerSchedule
 * applies each operation at once to the controllers in everyUpdate_ and appends it to the history.
 * sort splits the scene's controller list into those two groups and keeps, for each deferred
 * controller, the history position it stopped at. catchUp replays from that position to the end
 * and then moves the position to the end, so a second catch-up with nothing new costs nothing.
 */
#include "VEK_ControllerSchedule.h"

#include "VEK_SceneRecords.h"
#include "VEK_Thing.h"

#include <unordered_set>

// ---- history ----------------------------------------------------------------------------

void ControllerHistory::addRun(Kind kind, std::uint64_t count)
{
    // An empty run adds no entry, so a step call with zero updates leaves the history unchanged.
    if (count == 0) return;
    // Steps of the same kind merge into the last run: 5 steps then 3 steps give one entry of 8.
    // Plain and sampled runs stay apart, because replay reads the rotation key only for sampled
    // ones.
    if (!entries_.empty() && entries_.back().kind == kind) {
        entries_.back().count += count;
        return;
    }
    entries_.push_back({kind, count, 0, {}});
}

void ControllerHistory::addSteps(std::uint64_t count, bool sampled) { addRun(sampled ? Kind::sampledSteps : Kind::steps, count); }
void ControllerHistory::addJump(std::int32_t frames) { entries_.push_back({Kind::jump, 0, frames, {}}); }
void ControllerHistory::addFrameSpeed(std::int32_t framesPerUpdate) { entries_.push_back({Kind::frameSpeed, 0, framesPerUpdate, {}}); }
void ControllerHistory::addRegion(const std::string& name) { entries_.push_back({Kind::region, 0, 0, name}); }

ControllerHistory::Position ControllerHistory::end() const
{
    // The last run may still grow: a position in it counts the steps it holds now.
    if (!entries_.empty()) {
        const Entry& last = entries_.back();
        // Example: a history ending in a run of 5 gives {last, 5}. If 3 more steps then merge into
        // that run, replaying from {last, 5} takes just those 3.
        if (last.kind == Kind::steps || last.kind == Kind::sampledSteps) return {entries_.size() - 1, last.count};
    }
    // After a jump, frame speed or region entry, the position lies past the last entry, where the
    // next entry will go.
    return {entries_.size(), 0};
}

void ControllerHistory::replay(AnimController& controller, Position from) const
{
    for (std::size_t i = from.entry; i < entries_.size(); ++i) {
        const Entry& entry = entries_[i];
        // Only the first replayed entry can be partly taken already; every later run replays from
        // its first step.
        const std::uint64_t taken = i == from.entry ? from.stepsTaken : 0;
        switch (entry.kind) {
        case Kind::steps:
            for (std::uint64_t s = taken; s < entry.count; ++s) controller.step();
            break;
        case Kind::sampledSteps:
            for (std::uint64_t s = taken; s < entry.count; ++s) {
                // Same order as ControllerSchedule::step: the rotation is read first, then the
                // controller steps.
                controller.rotation();
                controller.step();
            }
            break;
        case Kind::jump:
            controller.jump(entry.value);
            break;
        case Kind::frameSpeed:
            controller.frameStep = entry.value;
            break;
        case Kind::region:
            controller.selectRegion(entry.region);
            break;
        }
    }
}

// ---- schedule ---------------------------------------------------------------------------

void ControllerSchedule::sort(const ThingList& controllers, const ThingList& cameras)
{
    // Unchanged counts mean nothing was added, so the split from the last sort still holds.
    if (controllers.count() == sortedControllers_ && cameras.count() == sortedCameras_) return;
    sortedControllers_ = controllers.count();
    sortedCameras_ = cameras.count();
    std::unordered_set<const AnimController*> ofCameras;
    for (const Camera* camera : cameras.each<Camera>())
        for (const AnimController* controller : {camera->nodeController, camera->targetController, camera->fovController})
            if (controller) ofCameras.insert(controller);
    // Up to now every controller not yet waiting has stepped with the scene: one that
    // starts to wait, waits from the history's end.
    const ControllerHistory::Position now = history_.end();
    everyUpdate_.clear();
    for (AnimController* controller : controllers.each<AnimController>()) {
        // emplace leaves an already waiting controller at its old position; only a newly deferred
        // one starts waiting from now.
        if (ofCameras.count(controller)) deferred_.emplace(controller, now);
        else everyUpdate_.push_back(controller);
    }
}

void ControllerSchedule::step(const ThingList& controllers, const ThingList& cameras, std::uint64_t updates,
                              bool sampled)
{
    // Sorting first means a camera controller added since the last call is deferred before this
    // update, so it takes the update later through the history.
    sort(controllers, cameras);
    for (std::uint64_t i = 0; i < updates; ++i)
        for (AnimController* controller : everyUpdate_) {
            if (sampled) controller->rotation();
            controller->step();
        }
    // The whole call is one history entry, or it extends the last run: a call with updates 4 adds
    // a count of 4.
    history_.addSteps(updates, sampled);
}

void ControllerSchedule::jump(const ThingList& controllers, const ThingList& cameras, std::int32_t frames)
{
    sort(controllers, cameras);
    for (AnimController* controller : everyUpdate_) controller->jump(frames);
    history_.addJump(frames);
}

void ControllerSchedule::setFrameSpeed(const ThingList& controllers, const ThingList& cameras,
                                       std::int32_t framesPerUpdate)
{
    sort(controllers, cameras);
    for (AnimController* controller : everyUpdate_) controller->frameStep = framesPerUpdate;
    history_.addFrameSpeed(framesPerUpdate);
}

void ControllerSchedule::selectRegion(const ThingList& controllers, const ThingList& cameras, const std::string& name)
{
    sort(controllers, cameras);
    for (AnimController* controller : everyUpdate_) controller->selectRegion(name);
    history_.addRegion(name);
}

void ControllerSchedule::catchUp(const Camera& camera)
{
    // The field-of-view controller may also be the node's: it catches up once.
    AnimController* const owned[] = {camera.nodeController, camera.targetController, camera.fovController};
    // Taken before the loop, so every controller of the camera ends at the same position. A
    // controller listed twice is found at now the second time, and its replay then does nothing.
    const ControllerHistory::Position now = history_.end();
    for (AnimController* controller : owned) {
        if (!controller) continue;
        const auto waiting = deferred_.find(controller);
        if (waiting == deferred_.end()) continue;
        history_.replay(*controller, waiting->second);
        waiting->second = now;
    }
}

// DrawnStateCache: the states drawn frames left (DrawnState), kept at times along the show
// while a maker works on it. A jump or an edit runs the show again unseen from its start;
// where a kept state fits that run shortly before the time it goes to, only the frames
// after the state are drawn, instead of the whole second (or two) before the time. A
// radial blur makes each of those frames costly, and the kept state holds the picture's
// whole history, which one drawn second cannot.
//
// A state is kept only from frames whose history is a straight run's or a kept state's
// (frames played on, the frame a jump holds): a state from the first frames of a drawn
// second would stand for less history than the second does.
#pragma once

#include "VEK_DrawnState.h"

#include <cstddef>
#include <memory>
#include <vector>

class DemoEngine;

class DrawnStateCache {
public:
    // At most one state of a run per this much show time: a jump draws about this much.
    static constexpr float kSpacingSeconds = 1.0f / 15.0f;
    // The states' memory (a layer's pixels make one a few megabytes): past it, the states
    // farthest in show time from the one just kept go first.
    static constexpr std::size_t kBudgetBytes = std::size_t(256) << 20;
    // The largest state kept, so that at least eight fit: one 2048 x 2048 layer, or four of
    // 1024 x 1024.
    static constexpr std::size_t kLargestState = kBudgetBytes / 8;

    // Keeps the state for the frame about to be drawn (after its PrepareFrame), unless a
    // state of this run is kept near it already: `taken`, when it was just taken for that
    // frame, rather than reading the layers back again.
    void KeepIfDue(DemoEngine& demo, const DrawnState* taken = nullptr);
    // A kept state taken where the show stands that fits its run (DrawnState::FitsRunAgain),
    // or null.
    DrawnState* FittingHere(const DemoEngine& demo) const;
    // True when a state kept after the show's time, up to `until`, may still fit the run.
    bool MayFitLater(const DemoEngine& demo, float until) const;
    bool Empty() const { return states_.empty(); }
    std::size_t Bytes() const { return bytes_; }

private:
    void Add(DemoEngine& demo, const DrawnState* taken);
    void Drop(std::size_t index);
    void KeepWithinBudget(float around);

    std::vector<std::unique_ptr<DrawnState>> states_;   // in the order of their times
    std::size_t bytes_ = 0;
};

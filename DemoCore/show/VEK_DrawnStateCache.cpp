#include "VEK_DrawnStateCache.h"

#include "VEK_DemoEngine.h"

#include <algorithm>
#include <cmath>

namespace {
long SlotOf(float seconds) { return std::lround(std::floor(seconds / DrawnStateCache::kSpacingSeconds)); }
}  // namespace

void DrawnStateCache::KeepIfDue(DemoEngine& demo, const DrawnState* taken)
{
    if (demo.DrawsShaderObjects()) return;   // such a frame keeps something no state holds
    // Layers so large that few states would fit are drawn again instead of read back.
    if (DrawnState::LayerBytes(demo) > kLargestState) return;
    // States of a script read again or of other value tracks can fit no run any more.
    for (std::size_t i = states_.size(); i-- > 0;)
        if (states_[i]->Outdated(demo)) Drop(i);
    const float at = demo.sound.Position();
    const long slot = SlotOf(at);
    for (std::size_t i = states_.size(); i-- > 0;) {
        if (SlotOf(states_[i]->At()) != slot) continue;
        if (states_[i]->AgreesWithRunSoFar(demo)) return;
        Drop(i);   // another run's (before an edit): this run's takes its place
    }
    Add(demo, taken);
    KeepWithinBudget(at);
}

void DrawnStateCache::Add(DemoEngine& demo, const DrawnState* taken)
{
    std::unique_ptr<DrawnState> state;
    if (taken) {
        state = std::make_unique<DrawnState>(*taken);
    } else {
        state = std::make_unique<DrawnState>();
        state->Take(demo);
    }
    bytes_ += state->Bytes();
    const auto later = std::upper_bound(states_.begin(), states_.end(), state->At(),
                                        [](float at, const std::unique_ptr<DrawnState>& kept) { return at < kept->At(); });
    states_.insert(later, std::move(state));
}

void DrawnStateCache::Drop(std::size_t index)
{
    bytes_ -= states_[index]->Bytes();
    states_.erase(states_.begin() + std::ptrdiff_t(index));
}

void DrawnStateCache::KeepWithinBudget(float around)
{
    while (bytes_ > kBudgetBytes && states_.size() > 1) {
        const float toFirst = around - states_.front()->At();
        const float toLast = states_.back()->At() - around;
        Drop(toFirst >= toLast ? 0 : states_.size() - 1);
    }
}

DrawnState* DrawnStateCache::FittingHere(const DemoEngine& demo) const
{
    for (const auto& state : states_)
        if (state->FitsRunAgain(demo)) return state.get();
    return nullptr;
}

bool DrawnStateCache::MayFitLater(const DemoEngine& demo, float until) const
{
    const float now = demo.sound.Position();
    for (const auto& state : states_)
        if (state->At() > now && state->At() <= until && state->AgreesWithRunSoFar(demo)) return true;
    return false;
}

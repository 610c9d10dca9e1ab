#include "VEK_TempoGrid.h"

#include <algorithm>
#include <cmath>

TempoGrid::TempoGrid(double bpm) : bpm_(std::isnan(bpm) ? kDefaultBpm : std::clamp(bpm, kLeastBpm, kMostBpm)) {}

namespace {
// Beats of a show run to no more than this either way (about 8 years at the fastest tempo).
constexpr double kMostBeats = 1e9;
long WholeBeats(double beats) { return long(std::isfinite(beats) ? std::clamp(beats, -kMostBeats, kMostBeats) : 0.0); }
}  // namespace

long TempoGrid::BeatAt(double seconds) const { return WholeBeats(std::floor(seconds / BeatSeconds() + 1e-9)); }

double TempoGrid::Snap(double seconds) const { return BeatTime(WholeBeats(std::round(seconds / BeatSeconds()))); }

double TempoGrid::Free(double seconds) { return std::round(seconds * 1000.0) / 1000.0; }

/*
 * Maps seconds to beats of a clamped tempo, and snaps times to the nearest beat or to whole
 * milliseconds.
 */
#include "VEK_TempoGrid.h"

#include <algorithm>
#include <cmath>

TempoGrid::TempoGrid(double bpm) : bpm_(std::isnan(bpm) ? kDefaultBpm : std::clamp(bpm, kLeastBpm, kMostBpm)) {}

// The tiny epsilon stops a time on a beat, divided with rounding error, from falling to the
// previous beat.
long TempoGrid::BeatAt(double seconds) const { return long(std::floor(seconds / BeatSeconds() + 1e-9)); }

double TempoGrid::Snap(double seconds) const { return BeatTime(long(std::lround(seconds / BeatSeconds()))); }

double TempoGrid::Free(double seconds) { return std::round(seconds * 1000.0) / 1000.0; }

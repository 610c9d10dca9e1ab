/*
 * Evaluates and edits value tracks. Each track keeps its keys sorted by row, with one key per row,
 * so lookups and edits use binary search. A value is found from the key at or before the row and
 * the key after it, blended by the first key's interpolation. Every edit through TrackStore calls
 * Changed, which sets the edited flag and draws a fresh stamp from one counter shared by all
 * stores.
 */
#include "VEK_TrackStore.h"

#include <algorithm>
#include <atomic>

namespace tracks {

// With from at t = 0.5, smooth gives 0.25 * 2 = 0.5 and ramp gives 0.25. Step gives 0, so the
// value holds at the earlier key's value.
double Blend(Interpolation interpolation, double t)
{
    switch (interpolation) {
    case Interpolation::step: return 0.0;
    case Interpolation::linear: return t;
    case Interpolation::smooth: return t * t * (3.0 - 2.0 * t);
    case Interpolation::ramp: return t * t;
    }
    // Reached only by a value outside the four enumerators; it acts as step.
    return 0.0;
}

// Keys row 0 value 700 smooth and row 64 value 300: at row 32, t = 0.5, share 0.5, so the value is
// 700 - 400 * 0.5 = 500.
float Track::ValueAt(double row) const
{
    // upper_bound finds the first key strictly after the row, so a row exactly on a key takes that
    // key as from, with t = 0.
    if (keys_.empty()) return 0.0f;
    // The first key after the row; the one before it holds or moves towards it.
    const auto next = std::upper_bound(keys_.begin(), keys_.end(), row,
                                       [](double at, const Key& key) { return at < double(key.row); });
    if (next == keys_.begin()) return keys_.front().value;
    if (next == keys_.end()) return keys_.back().value;
    const Key& from = *(next - 1);
    const double t = (row - from.row) / double(next->row - from.row);
    const double share = Blend(from.interpolation, t);
    return float(double(from.value) + (double(next->value) - double(from.value)) * share);
}

void Track::SetKey(const Key& key)
{
    const auto at = std::lower_bound(keys_.begin(), keys_.end(), key.row,
                                     [](const Key& existing, int row) { return existing.row < row; });
    // Replacing in place keeps the one-key-per-row rule that ValueAt's search relies on.
    if (at != keys_.end() && at->row == key.row) *at = key;
    else keys_.insert(at, key);
}

bool Track::DeleteKey(int row)
{
    const auto at = std::lower_bound(keys_.begin(), keys_.end(), row,
                                     [](const Key& existing, int wanted) { return existing.row < wanted; });
    if (at == keys_.end() || at->row != row) return false;
    keys_.erase(at);
    return true;
}

int TrackStore::TrackIndex(std::string_view name) const
{
    for (std::size_t i = 0; i < tracks_.size(); ++i)
        if (tracks_[i].Name() == name) return int(i);
    return kNoTrack;
}

void TrackStore::Changed()
{
    // One counter for every store in the process. Being atomic, no two calls, even from different
    // threads, get the same stamp.
    static std::atomic<uint64_t> changes{0};
    edited_ = true;
    stamp_ = ++changes;
}

int TrackStore::AddTrack(std::string_view name)
{
    // An existing name returns its index without calling Changed, so it is no edit.
    if (const int index = TrackIndex(name); index != kNoTrack) return index;
    tracks_.emplace_back(std::string(name));
    Changed();
    return int(tracks_.size() - 1);
}

int TrackStore::AddBoundTrack(std::string_view name)
{
    // AddTrack may call Changed; only the edited flag is restored afterwards, while the stamp
    // still moves on.
    const bool edited = edited_;
    const int index = AddTrack(name);
    edited_ = edited;
    return index;
}

std::vector<std::string> TrackStore::Names() const
{
    std::vector<std::string> names;
    names.reserve(tracks_.size());
    for (const Track& track : tracks_) names.push_back(track.Name());
    return names;
}

bool TrackStore::SetKey(int track, int row, float value, Interpolation interpolation)
{
    if (!Valid(track)) return false;
    tracks_[std::size_t(track)].SetKey({row, value, interpolation});
    Changed();
    return true;
}

bool TrackStore::DeleteKey(int track, int row)
{
    // Changed runs only when a key was actually removed.
    if (!Valid(track) || !tracks_[std::size_t(track)].DeleteKey(row)) return false;
    Changed();
    return true;
}

float TrackStore::ValueAtRow(int track, double row) const
{
    return Valid(track) ? tracks_[std::size_t(track)].ValueAt(row) : 0.0f;
}

// Default 120 bpm and 8 rows per beat give 16 rows per second, so 2 s is row 32.
float TrackStore::Value(int track, double seconds) const { return ValueAtRow(track, clock.Row(seconds)); }

}  // namespace tracks

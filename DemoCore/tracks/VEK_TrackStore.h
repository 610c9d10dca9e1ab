// Value tracks: named values that move in time with the music. A track is a list of keys,
// each a row, a value and how the value goes on to the next key. Rows are the sync-tracker
// convention's unit of time: rows per second = bpm / 60 * rows per beat.
//
// The store is what the player reads its values from while the show plays, and what an
// editor drives while it plays: keys are set and deleted by track index and row, tracks
// are found by name and only ever added, so an index stays valid for the store's life. A
// value that names a track the file lacks is bound to a track without keys (0) made for it.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace tracks {

// How a key's value goes on to the next key's, t running from 0 at the key to 1 at the next.
enum class Interpolation : int {
    step = 0,     // holds the key's value up to the next key
    linear = 1,   // t
    smooth = 2,   // t * t * (3 - 2t)
    ramp = 3,     // t * t
};
constexpr int kInterpolationCount = 4;

struct Key {
    int row = 0;
    float value = 0.0f;
    Interpolation interpolation = Interpolation::step;

    bool operator==(const Key&) const = default;
};

// Share of the way from one key's value to the next at t in [0, 1].
double Blend(Interpolation interpolation, double t);

class Track {
public:
    explicit Track(std::string name) : name_(std::move(name)) {}

    const std::string& Name() const { return name_; }
    const std::vector<Key>& Keys() const { return keys_; }   // by row, one key a row

    // The value at a row (fractions of a row count): before the first key the first key's
    // value, after the last the last's; a track without keys is 0.
    float ValueAt(double row) const;

    // Sets the key at key.row (replacing one there).
    void SetKey(const Key& key);
    // False when there is no key at that row.
    bool DeleteKey(int row);

private:
    std::string name_;
    std::vector<Key> keys_;
};

// Rows and seconds.
struct RowClock {
    static constexpr double kDefaultBpm = 120.0;
    static constexpr int kDefaultRowsPerBeat = 8;

    double bpm = kDefaultBpm;
    int rowsPerBeat = kDefaultRowsPerBeat;

    double RowsPerSecond() const { return bpm / 60.0 * rowsPerBeat; }
    double Row(double seconds) const { return seconds * RowsPerSecond(); }
    double Seconds(double row) const { return row / RowsPerSecond(); }
};

class TrackStore {
public:
    static constexpr int kNoTrack = -1;

    // The track's index, or kNoTrack.
    int TrackIndex(std::string_view name) const;
    // The index of the track of that name, made (without keys) when there is none.
    int AddTrack(std::string_view name);
    // The same for a name a value of the show is bound to, so that the value follows the
    // track from its first key on; a track made here is no edit (a file is not changed by a
    // track without keys that it lacks).
    int AddBoundTrack(std::string_view name);
    std::vector<std::string> Names() const;
    std::size_t Count() const { return tracks_.size(); }
    const Track& At(int index) const { return tracks_[std::size_t(index)]; }

    // Edits by index; an index out of range changes nothing (false).
    bool SetKey(int track, int row, float value, Interpolation interpolation);
    bool DeleteKey(int track, int row);

    // The value of track at a show time; 0 for an index out of range.
    float Value(int track, double seconds) const;
    float ValueAtRow(int track, double row) const;

    RowClock clock;

    // True once a track or a key was added, changed or deleted since the store was filled
    // (MarkSaved clears it: the file holds what the store holds).
    bool Edited() const { return edited_; }
    void MarkSaved() { edited_ = false; }
    // Changes with every track or key added, changed or deleted, to a number no other change
    // in this process has: two stores with one stamp hold the same keys.
    uint64_t Stamp() const { return stamp_; }

private:
    bool Valid(int track) const { return track >= 0 && std::size_t(track) < tracks_.size(); }

    void Changed();

    std::vector<Track> tracks_;
    bool edited_ = false;
    uint64_t stamp_ = 0;
};

}  // namespace tracks

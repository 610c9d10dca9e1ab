// SyncTarget: what the sync-tracker client changes in the player. The client decodes and
// checks what the editor sends; the target holds the value tracks and the show's clock and
// applies it. Tracks are numbered in the order the client was given their names.
#pragma once

#include <cstdint>

// How a key's value leads to the next key's, as the editor numbers it on the wire.
enum class SyncInterpolation : uint8_t {
    step = 0,     // holds the value until the next key
    linear = 1,
    smooth = 2,   // smoothstep between the two values
    ramp = 3,     // quadratic ease-in
};

class SyncTarget {
public:
    virtual ~SyncTarget() = default;

    // The editor is about to send this track's keys in full: the keys it holds now go, so
    // that a key deleted in the editor while the two were apart does not linger.
    virtual void ClearTrack(int track) = 0;
    // Sets (adds or replaces) the key of the track at the row. The value is finite.
    virtual void SetKey(int track, int row, float value, SyncInterpolation interpolation) = 0;
    virtual void DeleteKey(int track, int row) = 0;
    // Moves the show to exactly this row (row >= 0).
    virtual void SeekRow(int row) = 0;
    virtual void SetPaused(bool paused) = 0;
    // Writes the tracks as they are now to the show's tracks file.
    virtual void SaveTracks() = 0;
};

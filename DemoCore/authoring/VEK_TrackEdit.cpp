/*
 * Edits the keys of the shared track store, with a sorted selection and undo and redo stacks. Each
 * edit snapshots the affected tracks by name through Keys, changes the store, then calls Record.
 * Record compares that snapshot with the store and pushes one Step holding only the tracks that
 * changed. Undo and Redo replay a step's side through SetKeys, which touches only the keys that
 * differ. A drag is BeginMove, any number of MoveSelected calls and then EndMove; each call
 * rebuilds the moved tracks from the snapshot taken at BeginMove, and EndMove records the whole
 * drag as one step. Revision counts every key change, drags included, while StepsMade counts
 * recorded steps.
 */
#include "VEK_TrackEdit.h"

#include <algorithm>
#include <climits>
#include <cmath>

using tracks::Interpolation;
using tracks::Key;

int SnapRow(double row, RowSnap snap, int rowsPerBeat, bool free)
{
    // Example: row 13.6 on a beats grid with 4 rows per beat gives 13.6 / 4 = 3.4, which rounds to
    // 3 and so to row 12; the same row free gives 14. A rowsPerBeat below 1 is treated as 1.
    const double unit = (snap == RowSnap::beats && !free) ? double(std::max(1, rowsPerBeat)) : 1.0;
    const double snapped = std::round(row / unit) * unit;
    // Negative rows clamp to 0 and very large ones to INT_MAX, so the int cast never overflows.
    if (!(snapped > 0.0)) return 0;   // NaN too
    return snapped >= double(INT_MAX) ? INT_MAX : int(snapped);
}

// The binary search relies on selection_ staying sorted; every method that changes it keeps it
// sorted.
bool TrackEdit::IsSelected(KeyRef key) const { return std::binary_search(selection_.begin(), selection_.end(), key); }

void TrackEdit::Select(KeyRef key, bool add)
{
    if (!add) {
        selection_.assign(1, key);
        return;
    }
    // Adding a key that is already selected removes it, so a Ctrl click toggles. The insert
    // happens at its sorted place.
    const auto at = std::lower_bound(selection_.begin(), selection_.end(), key);
    if (at != selection_.end() && *at == key) selection_.erase(at);
    else selection_.insert(at, key);
}

void TrackEdit::SelectBox(int track, int firstRow, int lastRow, float lowest, float highest, bool add)
{
    // The selection is cleared even when the track index turns out to be out of range.
    if (!add) selection_.clear();
    if (track < 0 || std::size_t(track) >= store_.Count()) return;
    for (const Key& key : store_.At(track).Keys())
        if (key.row >= firstRow && key.row <= lastRow && key.value >= lowest && key.value <= highest &&
            !IsSelected({track, key.row}))
            selection_.insert(std::lower_bound(selection_.begin(), selection_.end(), KeyRef{track, key.row}), {track, key.row});
}

std::vector<TrackEdit::TrackKeys> TrackEdit::Keys(const std::vector<int>& tracks) const
{
    std::vector<TrackKeys> keys;
    for (const int track : tracks) keys.push_back({store_.At(track).Name(), store_.At(track).Keys()});
    return keys;
}

// The selection without keys that are no longer there (the store was read again).
void TrackEdit::DropMissing()
{
    // Drops references whose track index is past the store's count or whose row no longer holds a
    // key on that track.
    std::erase_if(selection_, [&](KeyRef ref) {
        if (ref.track < 0 || std::size_t(ref.track) >= store_.Count()) return true;
        const std::vector<Key>& keys = store_.At(ref.track).Keys();
        return std::none_of(keys.begin(), keys.end(), [&](const Key& key) { return key.row == ref.row; });
    });
}

std::vector<int> TrackEdit::SelectedTracks()
{
    DropMissing();
    std::vector<int> tracks;
    // The selection is sorted by track and then row, so each track's keys are adjacent. Comparing
    // with back() therefore lists each track once, in ascending order: {(0,4),(0,8),(2,1)} gives
    // {0,2}.
    for (const KeyRef& key : selection_)
        if (tracks.empty() || tracks.back() != key.track) tracks.push_back(key.track);
    return tracks;
}

// Only the keys that differ are set or deleted: the store's edited mark and a sync editor's
// view of it change no more than they must.
void TrackEdit::SetKeys(const TrackKeys& keys)
{
    // The track is found by name, or added, so a step can be replayed after track indices have
    // shifted.
    const int track = store_.AddTrack(keys.name);
    const std::vector<Key> now = store_.At(track).Keys();
    // First every key whose row is absent from the target is deleted. Then every target key not
    // equal to a current one is set, which also rewrites a key that kept its row but changed value
    // or interpolation.
    for (const Key& key : now)
        if (std::none_of(keys.keys.begin(), keys.keys.end(), [&](const Key& kept) { return kept.row == key.row; }))
            store_.DeleteKey(track, key.row);
    for (const Key& key : keys.keys)
        if (std::find(now.begin(), now.end(), key) == now.end()) store_.SetKey(track, key.row, key.value, key.interpolation);
}

bool TrackEdit::Record(std::vector<TrackKeys> before, std::vector<KeyRef> selectedBefore)
{
    struct Step step;
    step.selectedBefore = std::move(selectedBefore);
    step.selectedAfter = selection_;
    for (TrackKeys& track : before) {
        // A track named in the snapshot that the store no longer has, or whose keys are unchanged,
        // is left out of the step.
        const int index = store_.TrackIndex(track.name);
        if (index == tracks::TrackStore::kNoTrack || store_.At(index).Keys() == track.keys) continue;
        step.after.push_back({track.name, store_.At(index).Keys()});
        step.before.push_back(std::move(track));
    }
    // With no changed track, nothing is pushed and the redo stack survives.
    if (step.before.empty()) return false;
    undo_.push_back(std::move(step));
    // A new step clears the redo stack, because redo steps recorded from a different history no
    // longer apply.
    redo_.clear();
    ++stepsMade_;
    ++revision_;
    return true;
}

bool TrackEdit::AddKey(int track, int row, float value)
{
    if (track < 0 || std::size_t(track) >= store_.Count() || row < 0) return false;
    std::vector<TrackKeys> before = Keys({track});
    const std::vector<KeyRef> selected = selection_;
    const std::vector<Key>& keys = store_.At(track).Keys();
    // upper_bound finds the first key after row, so (next - 1) is the key at or before row. With
    // keys at 0 (linear) and 8 (smooth), a key added at 5 is linear, and one set at 8 keeps
    // smooth.
    const auto next = std::upper_bound(keys.begin(), keys.end(), row, [](int at, const Key& key) { return at < key.row; });
    const Interpolation interpolation = next == keys.begin() ? Interpolation::step : (next - 1)->interpolation;
    store_.SetKey(track, row, value, interpolation);
    selection_.assign(1, {track, row});
    return Record(std::move(before), selected);
}

bool TrackEdit::DeleteSelected()
{
    // SelectedTracks drops missing keys first, so the snapshot and the emptiness check see only
    // keys that exist.
    std::vector<TrackKeys> before = Keys(SelectedTracks());
    if (selection_.empty()) return false;
    std::vector<KeyRef> selected;
    // Swapping out the selection leaves it empty afterwards, while the old selection becomes the
    // step's selection before.
    selected.swap(selection_);
    for (const KeyRef& key : selected) store_.DeleteKey(key.track, key.row);
    return Record(std::move(before), selected);
}

bool TrackEdit::SetInterpolation(Interpolation interpolation)
{
    std::vector<TrackKeys> before = Keys(SelectedTracks());
    if (selection_.empty()) return false;
    for (const KeyRef& ref : selection_) {
        const std::vector<Key>& keys = store_.At(ref.track).Keys();
        const auto key = std::find_if(keys.begin(), keys.end(), [&](const Key& k) { return k.row == ref.row; });
        if (key != keys.end()) store_.SetKey(ref.track, key->row, key->value, interpolation);
    }
    // The selection is unchanged, so the step's selection before and after are equal.
    return Record(std::move(before), selection_);
}

void TrackEdit::BeginMove()
{
    moving_ = true;
    // The snapshot is the base for every MoveSelected call. Deltas are therefore always measured
    // from the press and never add up, and a key covered during the drag is restored once the
    // moved key passes it.
    moveBase_ = Keys(SelectedTracks());
    moveSelection_ = selection_;
}

void TrackEdit::MoveSelected(int rowDelta, float valueDelta)
{
    if (!moving_ || moveSelection_.empty()) return;
    const int earliest =
        std::min_element(moveSelection_.begin(), moveSelection_.end(), [](KeyRef a, KeyRef b) { return a.row < b.row; })->row;
    // The earliest selected key stops at row 0. With an earliest row of 3, a delta of -10 becomes
    // -3.
    rowDelta = std::max(rowDelta, -earliest);
    std::vector<KeyRef> moved;
    for (const TrackKeys& base : moveBase_) {
        // Tracks are looked up by name, but the selection references use the track indices from
        // BeginMove.
        const int track = store_.TrackIndex(base.name);
        if (track == tracks::TrackStore::kNoTrack) continue;
        TrackKeys now{base.name, {}};
        std::vector<Key> shifted;
        for (const Key& key : base.keys) {
            // moveSelection_ is a copy of the sorted selection, so a binary search is possible
            // here.
            if (!std::binary_search(moveSelection_.begin(), moveSelection_.end(), KeyRef{track, key.row})) {
                now.keys.push_back(key);
                continue;
            }
            // Rows are capped at INT_MAX. Two keys can then land on the same row, which is why
            // moved is deduplicated after sorting.
            const long long row = std::min<long long>(INT_MAX, (long long)key.row + rowDelta);
            shifted.push_back({int(row), key.value + valueDelta, key.interpolation});
            moved.push_back({track, int(row)});
        }
        // The moved keys replace those they land on.
        for (const Key& key : shifted) {
            std::erase_if(now.keys, [&](const Key& other) { return other.row == key.row; });
            now.keys.insert(std::lower_bound(now.keys.begin(), now.keys.end(), key.row,
                                             [](const Key& k, int row) { return k.row < row; }),
                            key);
        }
        // Only the difference between the snapshot-based result and the store reaches the store.
        SetKeys(now);
    }
    std::sort(moved.begin(), moved.end());
    moved.erase(std::unique(moved.begin(), moved.end()), moved.end());
    selection_ = std::move(moved);
    // The revision moves without recording a step, so watchers see the drag live while undo gets
    // only the final result from EndMove.
    ++revision_;
}

void TrackEdit::EndMove()
{
    if (!moving_) return;
    moving_ = false;
    // Record compares the base with the final store, so a drag that ends where it began records
    // nothing.
    Record(std::move(moveBase_), std::move(moveSelection_));
    moveBase_.clear();
    moveSelection_.clear();
}

bool TrackEdit::Copy()
{
    DropMissing();
    if (selection_.empty()) return false;
    copied_.clear();
    for (const KeyRef& ref : selection_) {
        const std::vector<Key>& keys = store_.At(ref.track).Keys();
        const auto key = std::find_if(keys.begin(), keys.end(), [&](const Key& k) { return k.row == ref.row; });
        // Each key is copied with its track's name, so Paste finds the track by name even if
        // indices change or the track is gone.
        if (key != keys.end()) copied_.push_back({store_.At(ref.track).Name(), *key});
    }
    return !copied_.empty();
}

bool TrackEdit::Paste(int row)
{
    if (copied_.empty()) return false;
    // Pasted rows keep their distance from the earliest copied row: rows 10 and 14 pasted at 40
    // land at 40 and 44.
    const int earliest =
        std::min_element(copied_.begin(), copied_.end(), [](const CopiedKey& a, const CopiedKey& b) { return a.key.row < b.key.row; })
            ->key.row;
    std::vector<int> tracks;
    // Missing tracks are created before the snapshot, so the step covers them, with empty keys on
    // the before side.
    for (const CopiedKey& copied : copied_) tracks.push_back(store_.AddTrack(copied.track));
    std::sort(tracks.begin(), tracks.end());
    tracks.erase(std::unique(tracks.begin(), tracks.end()), tracks.end());
    std::vector<TrackKeys> before = Keys(tracks);
    const std::vector<KeyRef> selected = selection_;
    selection_.clear();
    for (const CopiedKey& copied : copied_) {
        const int track = store_.TrackIndex(copied.track);
        const int at = int(std::min<long long>(INT_MAX, (long long)row + copied.key.row - earliest));
        store_.SetKey(track, at, copied.key.value, copied.key.interpolation);
        selection_.push_back({track, at});
    }
    // The selection is built in copy order and then sorted to keep the binary-search invariant.
    std::sort(selection_.begin(), selection_.end());
    return Record(std::move(before), selected);
}

bool TrackEdit::ReplaceKeys(const tracks::TrackStore& from)
{
    std::vector<int> tracks;
    // Adding every named track first lets the snapshot include tracks that only `from` has.
    for (std::size_t i = 0; i < from.Count(); ++i) tracks.push_back(store_.AddTrack(from.At(int(i)).Name()));
    std::vector<TrackKeys> before = Keys(tracks);
    const std::vector<KeyRef> selected = selection_;
    selection_.clear();
    for (std::size_t i = 0; i < from.Count(); ++i) SetKeys({from.At(int(i)).Name(), from.At(int(i)).Keys()});
    return Record(std::move(before), selected);
}

bool TrackEdit::Step(std::vector<struct Step>& from, std::vector<struct Step>& to, bool undo)
{
    // Refused during a drag, so the move's base snapshot stays consistent with the store.
    if (moving_ || from.empty()) return false;
    struct Step step = std::move(from.back());
    from.pop_back();
    // Undo replays the before side and redo the after side; the step then moves to the other
    // stack. StepsMade does not change.
    for (const TrackKeys& keys : undo ? step.before : step.after) SetKeys(keys);
    selection_ = undo ? step.selectedBefore : step.selectedAfter;
    to.push_back(std::move(step));
    ++revision_;
    return true;
}

bool TrackEdit::Undo() { return Step(undo_, redo_, true); }
bool TrackEdit::Redo() { return Step(redo_, undo_, false); }

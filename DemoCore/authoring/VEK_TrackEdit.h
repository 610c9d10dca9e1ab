// TrackEdit: the show editor's editing of the value tracks' keys. It edits the store the
// running show draws from, so the picture follows each edit at once. Every edit (add,
// delete, move several, interpolation, paste, the keys of an autosave taken back) is one
// step of undo; a step remembers the keys of the tracks it changed, by the track's name,
// before and after, and the keys that were selected.
#pragma once

#include "tracks/VEK_TrackStore.h"

#include <compare>
#include <string>
#include <vector>

// A key of the store: its track's index and its row.
struct KeyRef {
    int track = 0;
    int row = 0;
    auto operator<=>(const KeyRef&) const = default;
};

// What a key's row snaps to while it is placed: whole rows (the finest a tracks file holds)
// or whole beats.
enum class RowSnap { rows, beats };

// The row nearest to `row` on the grid; free (Shift) takes the nearest whole row whatever
// the grid.
int SnapRow(double row, RowSnap snap, int rowsPerBeat, bool free);

class TrackEdit {
public:
    explicit TrackEdit(tracks::TrackStore& store) : store_(store) {}
    TrackEdit(const TrackEdit&) = delete;
    TrackEdit& operator=(const TrackEdit&) = delete;

    const tracks::TrackStore& Store() const { return store_; }

    // ---- the selection (no step of undo) ----
    const std::vector<KeyRef>& Selection() const { return selection_; }   // sorted
    bool IsSelected(KeyRef key) const;
    // add: the key joins the selection (or leaves it when it was in); otherwise it alone is.
    void Select(KeyRef key, bool add);
    // The keys of a track between two rows and two values (both inclusive).
    void SelectBox(int track, int firstRow, int lastRow, float lowest, float highest, bool add);
    void ClearSelection() { selection_.clear(); }

    // ---- edits, each one step of undo ----
    // A key at row with value; its interpolation is that of the key before it (step for a
    // first key). It becomes the selection. False for a track out of range.
    bool AddKey(int track, int row, float value);
    // False when nothing was selected.
    bool DeleteSelected();
    bool SetInterpolation(tracks::Interpolation interpolation);
    // A drag of the selected keys: each call sets them at their rows and values as the move
    // began, shifted by rowDelta and valueDelta (no key before row 0). A key they land on
    // is replaced; moved on, it is back. The whole move is one step.
    void BeginMove();
    void MoveSelected(int rowDelta, float valueDelta);
    void EndMove();
    bool Moving() const { return moving_; }

    // The selected keys, for Paste. False when nothing was selected.
    bool Copy();
    bool HasCopy() const { return !copied_.empty(); }
    // The copied keys again, each on its own track, the earliest at row; they replace keys
    // at their rows and become the selection.
    bool Paste(int row);

    // The store's keys become those of `from` (tracks by name; a track `from` lacks keeps
    // its keys), as one step.
    bool ReplaceKeys(const tracks::TrackStore& from);

    bool Undo();
    bool Redo();
    bool CanUndo() const { return !undo_.empty(); }
    bool CanRedo() const { return !redo_.empty(); }
    // Steps ever made (undo and redo make none): a new edit changes it.
    unsigned StepsMade() const { return stepsMade_; }
    // Counts every change of the keys, undo and redo included.
    unsigned Revision() const { return revision_; }

private:
    struct TrackKeys {
        std::string name;
        std::vector<tracks::Key> keys;
    };
    struct CopiedKey {
        std::string track;
        tracks::Key key;
    };
    struct Step {
        std::vector<TrackKeys> before, after;
        std::vector<KeyRef> selectedBefore, selectedAfter;
    };
    // The keys of the given tracks now, as a step's side.
    std::vector<TrackKeys> Keys(const std::vector<int>& tracks) const;
    void DropMissing();
    std::vector<int> SelectedTracks();
    void SetKeys(const TrackKeys& keys);
    // Records the step from `before` to the store as it stands; false when nothing changed.
    bool Record(std::vector<TrackKeys> before, std::vector<KeyRef> selectedBefore);
    bool Step(std::vector<struct Step>& from, std::vector<struct Step>& to, bool undo);

    tracks::TrackStore& store_;
    std::vector<KeyRef> selection_;
    std::vector<CopiedKey> copied_;
    std::vector<struct Step> undo_, redo_;
    bool moving_ = false;
    std::vector<TrackKeys> moveBase_;          // the tracks as the move began
    std::vector<KeyRef> moveSelection_;
    unsigned stepsMade_ = 0;
    unsigned revision_ = 0;
};

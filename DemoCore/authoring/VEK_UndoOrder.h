// UndoOrder: the show editor keeps two histories of undo, the events' (EventEdit) and the
// keys' (TrackEdit); this is the order their steps were made in, so that Ctrl+Z undoes the
// most recent step of either, and Ctrl+Y redoes in the same order.
#pragma once

#include <optional>
#include <vector>

class UndoOrder {
public:
    enum class History { events, tracks };

    // A new step of that history: what could be redone is gone.
    void Made(History history);
    // The history whose step is the most recent to undo (to redo); nullopt when none is.
    std::optional<History> NextUndo() const;
    std::optional<History> NextRedo() const;
    // The most recent step was undone (redone).
    void Undone();
    void Redone();

private:
    std::vector<History> undo_, redo_;
};

// TrackLanes: the show's value tracks in the show editor, as lanes under the event lanes of
// the timeline: each track's curve drawn over the time axis, its keys as points. A double
// click on a lane adds a key there; a key pressed and dragged moves the selected keys in
// time (snapped to rows, or to beats by the lanes' toolbar; Shift leaves the beat grid) and
// in value; a drag on the empty lane selects the keys in its box (Ctrl adds them); the
// toolbar adds a key at the play head and sets the selected keys' interpolation. A value
// bound to a track the file lacks has a lane too, drawn empty; its first key makes the track
// (the file gets it at the next save; undone, nothing is written). It holds
// the tracks file as the editor edits it (EditedTracks) and the order of the steps of undo
// across the events and the keys.
#pragma once

#include "VEK_EditedTracks.h"
#include "VEK_UndoOrder.h"

#include <memory>
#include <string>
#include <vector>

class TrackLanes {
public:
    static constexpr float kLaneHeight = 48.0f;
    static constexpr int kMostLanesShown = 2;   // more scroll
    static constexpr float kToolbarHeight = 24.0f;

    // The timeline's time axis, for the lanes to line up with the events above them.
    struct TimeAxis {
        float left = 0.0f;   // x of viewStart
        double viewStart = 0.0;
        double pixelsPerSecond = 1.0;
        double playHead = 0.0;
    };
    // What the lanes did in a frame.
    struct Outcome {
        bool tookSelection = false;   // a key was pressed: the selected event goes
    };
    // How the keys changed since the last call (once a frame): by an edit, undo or redo
    // done, or by a drag of keys still going on.
    enum class KeysChange { none, moving, changed };
    KeysChange TakeKeysChange();

    TrackLanes();
    ~TrackLanes();
    TrackLanes(const TrackLanes&) = delete;
    TrackLanes& operator=(const TrackLanes&) = delete;

    EditedTracks& Tracks() { return tracks_; }
    const EditedTracks& Tracks() const { return tracks_; }
    bool Shown() const { return tracks_.Attached() && tracks_.Edit().Store().Count() > 0; }
    // The names of the tracks the show's values are bound to while it names no tracks file:
    // instead of lanes, a line says where the file is named.
    void SetTracksWithoutFile(std::vector<std::string> names) { withoutFile_ = std::move(names); }
    // That line; empty when there is nothing to say.
    std::string NoFileText() const;
    // The height the lanes take under the timeline's events (0 when there are none).
    float Height() const;

    // Draws the lanes at the window's cursor, across its width, and takes the pointer.
    Outcome Draw(const TimeAxis& axis, float labelWidth);

    // ---- the shortcuts, for the keys while no event is selected ----
    bool HasSelection() const { return tracks_.Attached() && !tracks_.Edit().Selection().empty(); }
    void ClearSelection();
    bool HasCopy() const { return tracks_.Attached() && tracks_.Edit().HasCopy(); }
    // Status lines for the editor to say; empty when nothing happened.
    std::string DeleteSelected();
    std::string Copy();
    std::string Paste(double playHead);
    std::string AddKeyAtPlayHead(double playHead);

    // ---- one order of undo across the events and the keys ----
    // Every frame, once the events' edits of the frame are done (not while a block is dragged):
    // their steps and the keys' join the order.
    void NoteSteps(unsigned eventRevision, bool eventDragging);
    // The next undo (redo) is the keys': it is done here, and true.
    bool UndoIfNext(bool eventsCanUndo);
    bool RedoIfNext(bool eventsCanRedo);
    // An undo (redo) of the events was done: its step leaves the order.
    void EventsUndone(unsigned eventRevision);
    void EventsRedone(unsigned eventRevision);

private:
    struct Drag;
    struct Lane;
    void DrawToolbar(const TimeAxis& axis, Outcome& outcome);
    void DrawLane(int track, const Lane& lane, float labelWidth);
    void HandlePointer(int track, const Lane& lane, Outcome& outcome);
    void Dragged(const Lane& lane, Outcome& outcome);
    int KeyUnder(int track, const Lane& lane, float x, float y) const;
    int Row(const Lane& lane, float x, bool free) const;

    EditedTracks tracks_;
    UndoOrder order_;
    unsigned seenEventRevision_ = 0;
    bool eventRevisionSeen_ = false;
    unsigned seenTrackSteps_ = 0;
    unsigned seenKeysRevision_ = 0;
    unsigned seenMoveRevision_ = 0;
    int snap_ = 0;   // RowSnap: 0 rows, 1 beats
    int firstLane_ = 0;   // the track on the top lane
    std::vector<std::string> withoutFile_;
    std::unique_ptr<Drag> drag_;
};

// Selection: the events of the show editor's timeline that its edits act on, by their
// positions in the event list. A click selects one, Ctrl+click adds or takes away one,
// Shift+click selects every event from the first one chosen to the clicked one in time, a
// box selects what it touches. After an edit that moves events in the list, the editor
// sets the selection to where they went.
#pragma once

#include "VEK_EventEdit.h"

#include <vector>

class Selection {
public:
    const std::vector<int>& Indexes() const { return indexes_; }   // ascending
    bool Empty() const { return indexes_.empty(); }
    int Count() const { return int(indexes_.size()); }
    bool Contains(int index) const;
    // The one event selected; -1 when none or several are.
    int Single() const { return indexes_.size() == 1 ? indexes_.front() : -1; }
    // Where a Shift+click's range starts: the event chosen first; -1 when none is selected.
    int Anchor() const { return anchor_; }

    void Clear();
    void Set(int index);   // that one alone (none for -1)
    void Set(std::vector<int> indexes);
    void Toggle(int index);
    // Every event whose start lies between the anchor's and the event's (both taken), on
    // any lane; the event alone when nothing was selected.
    void ExtendTo(int index, const std::vector<EditEvent>& events);
    void Add(const std::vector<int>& indexes);
    // Leaves out what lies past the list's end (after an undo, a delete or a new script).
    void KeepWithin(int count);

private:
    std::vector<int> indexes_;
    int anchor_ = -1;
};

// Of the events under the pointer (in any order), the one a click picks: when one of them
// is selected alone, the one drawn under it (the top one again after the lowest), so that
// clicking again at one place reaches each of the events stacked there; otherwise the top
// one (the last in the list, drawn last).
int NextUnderPointer(std::vector<int> under, int selectedAlone);

// The copied events moved together so that the earliest starts at `start`, each keeping
// its time from it and its hold: where a paste puts them.
std::vector<EditEvent> PlacedFrom(std::vector<EditEvent> events, double start);

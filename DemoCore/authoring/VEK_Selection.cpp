/*
 * Keeps the selected event positions as an ascending, duplicate-free list with an anchor, and
 * works out which stacked event a click picks and where pasted events land. Each change to several
 * indexes goes through Set(vector), which drops negatives, sorts and removes repeats, so Contains
 * can binary-search. ExtendTo, Add and KeepWithin build a new list and hand it to Set.
 */
#include "VEK_Selection.h"

#include <algorithm>

bool Selection::Contains(int index) const { return std::binary_search(indexes_.begin(), indexes_.end(), index); }

void Selection::Clear()
{
    indexes_.clear();
    anchor_ = -1;
}

void Selection::Set(int index)
{
    Clear();
    if (index < 0) return;
    indexes_.push_back(index);
    anchor_ = index;
}

void Selection::Set(std::vector<int> indexes)
{
    indexes.erase(std::remove_if(indexes.begin(), indexes.end(), [](int index) { return index < 0; }), indexes.end());
    std::sort(indexes.begin(), indexes.end());
    indexes.erase(std::unique(indexes.begin(), indexes.end()), indexes.end());
    indexes_ = std::move(indexes);
    // For example, Set({5, 2, 2, -1}) leaves {2, 5}, and an anchor of 7 becomes 2.
    if (!Contains(anchor_)) anchor_ = indexes_.empty() ? -1 : indexes_.front();
}

void Selection::Toggle(int index)
{
    if (index < 0) return;
    const auto place = std::lower_bound(indexes_.begin(), indexes_.end(), index);
    if (place != indexes_.end() && *place == index) {
        indexes_.erase(place);
        if (anchor_ == index) anchor_ = indexes_.empty() ? -1 : indexes_.front();
        return;
    }
    indexes_.insert(place, index);
    anchor_ = index;
}

void Selection::ExtendTo(int index, const std::vector<EditEvent>& events)
{
    const int count = int(events.size());
    if (index < 0 || index >= count) return;
    // An anchor past the list, as after a delete, turns the Shift+click into a plain single
    // selection.
    if (anchor_ < 0 || anchor_ >= count) return Set(index);
    const double from = std::min(events[std::size_t(anchor_)].Start(), events[std::size_t(index)].Start());
    const double to = std::max(events[std::size_t(anchor_)].Start(), events[std::size_t(index)].Start());
    std::vector<int> range;
    for (int i = 0; i < count; ++i) {
        const double start = events[std::size_t(i)].Start();
        if (start >= from && start <= to) range.push_back(i);
    }
    // The anchor is put back after Set so that the next Shift+click still ranges from the first
    // event chosen.
    const int anchor = anchor_;
    Set(std::move(range));
    anchor_ = anchor;
}

void Selection::Add(const std::vector<int>& indexes)
{
    std::vector<int> joined = indexes_;
    joined.insert(joined.end(), indexes.begin(), indexes.end());
    Set(std::move(joined));
}

void Selection::KeepWithin(int count)
{
    std::vector<int> kept;
    for (const int index : indexes_)
        if (index < count) kept.push_back(index);
    // The anchor is dropped first so that Set moves it to the lowest kept index, or to -1 when
    // nothing is kept.
    if (anchor_ >= count) anchor_ = -1;
    Set(std::move(kept));
}

int NextUnderPointer(std::vector<int> under, int selectedAlone)
{
    if (under.empty()) return -1;
    // Sorting puts the stack in list order, with the top one last. With {7, 3, 5}: selected 5
    // gives 3, selected 3 wraps to 7, and selected 9 gives 7.
    std::sort(under.begin(), under.end());
    const auto at = std::find(under.begin(), under.end(), selectedAlone);
    if (at == under.end()) return under.back();
    // Downwards through the stack: the one drawn under the selected, then round again.
    return at == under.begin() ? under.back() : *(at - 1);
}

std::vector<EditEvent> PlacedFrom(std::vector<EditEvent> events, double start)
{
    if (events.empty()) return events;
    // For example, copies starting at 4.0 and 5.5, placed from 10.0, land at 10.0 and 11.5.
    double earliest = events.front().Start();
    for (const EditEvent& event : events) earliest = std::min(earliest, event.Start());
    for (EditEvent& event : events) {
        // The time is read before the event is moved from: the order in which a call's
        // arguments are made is the compiler's choice.
        const double at = start + event.Start() - earliest;
        event = MovedTo(std::move(event), at);
    }
    return events;
}

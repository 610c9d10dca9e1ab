/*
 * Draws the key lanes under the timeline in ImGui, one lane per track, up to kMostLanesShown at a
 * time, with the wheel scrolling through the rest. Each frame, Draw builds a Lane for every
 * visible track with its screen rectangle, time axis, row clock and value range. It draws the lane
 * with DrawLane and passes the pointer to HandlePointer, which calls TrackEdit. drag_ keeps a
 * press alive across frames until Dragged sees the button released. The class also keeps one undo
 * order across the event history and the track history. NoteSteps, UndoIfNext, RedoIfNext and
 * EventsUndone/EventsRedone keep order_ and the seen counters in step, and TakeKeysChange reports
 * key changes since the last call.
 */
#include "VEK_TrackLanes.h"

#include "VEK_ImGuiGlue.h"

#include <imgui.h>

#include <algorithm>
#include <cmath>
#include <cstdio>

using tracks::Interpolation;
using tracks::Key;

namespace {
constexpr float kKeyRadius = 3.5f;
constexpr float kKeyGrip = 6.0f;        // a press this close to a key takes it
constexpr float kDragThreshold = 3.0f;  // a press that moves less is a click
constexpr float kValueMargin = 0.12f;   // of the lane's value range, above and below the keys
constexpr float kLanePadding = 4.0f;    // pixels above and below the value range
// The index is cast straight to RowSnap, so the order must match rows then beats.
constexpr const char* kSnapNames[] = {"rows", "beats"};
// The button index is cast straight to Interpolation, so the order follows that enum.
constexpr const char* kInterpolationNames[] = {"step", "linear", "smooth", "ramp"};

constexpr ImU32 kLaneColour = IM_COL32(28, 30, 38, 255);
constexpr ImU32 kCurveColour = IM_COL32(110, 220, 230, 255);
constexpr ImU32 kKeyColour = IM_COL32(240, 200, 90, 255);
constexpr ImU32 kSelectedColour = IM_COL32(255, 255, 255, 255);
constexpr ImU32 kBoxColour = IM_COL32(200, 200, 255, 60);

// %g prints the shortest form, such as 0.5 or 1e+06, for the lane's axis labels.
std::string Number(double value)
{
    char text[32];
    std::snprintf(text, sizeof text, "%g", value);
    return text;
}
}  // namespace

// A lane's place on screen and its value axis: the track's key range with a margin.
struct TrackLanes::Lane {
    ImVec2 min, max;
    TimeAxis axis;
    tracks::RowClock clock;
    float lowest = 0.0f, highest = 1.0f;

    // Rows go through the clock to seconds and then to pixels from the view's start; RowAt is the
    // exact inverse.
    float X(double row) const { return axis.left + float((clock.Seconds(row) - axis.viewStart) * axis.pixelsPerSecond); }
    double RowAt(float x) const { return clock.Row(axis.viewStart + double(x - axis.left) / axis.pixelsPerSecond); }
    // Screen y grows downwards, so lowest maps to the bottom edge minus the padding and highest to
    // the top plus the padding. In a 40 px lane the span is 32 px, and a value halfway sits 16 px
    // above max.y - 4.
    float Y(float value) const
    {
        const float span = max.y - min.y - 2.0f * kLanePadding;
        return max.y - kLanePadding - (value - lowest) / (highest - lowest) * span;
    }
    float ValueAt(float y) const
    {
        const float span = max.y - min.y - 2.0f * kLanePadding;
        return lowest + (max.y - kLanePadding - y) / span * (highest - lowest);
    }
    // Clamped to at least one pixel so a very short lane gives no division by zero.
    float ValuePerPixel() const { return (highest - lowest) / std::max(1.0f, max.y - min.y - 2.0f * kLanePadding); }
};

// A press on a lane: on a key (the selection moves with it) or on the empty lane (a box).
struct TrackLanes::Drag {
    int track;
    ImVec2 press;
    int pressedRow = -1;   // the key pressed; -1: a box
    Lane lane;             // as at the press: the value axis holds still while keys move
    bool moved = false;
};

TrackLanes::TrackLanes() = default;
TrackLanes::~TrackLanes() = default;

float TrackLanes::Height() const
{
    // When the lanes are hidden, only the toolbar row is reserved, and only when there is a
    // no-file message to show.
    if (!Shown()) return NoFileText().empty() ? 0.0f : kToolbarHeight;
    const int lanes = std::min<int>(kMostLanesShown, int(tracks_.Edit().Store().Count()));
    return kToolbarHeight + float(lanes) * kLaneHeight;
}

TrackLanes::Outcome TrackLanes::Draw(const TimeAxis& axis, float labelWidth)
{
    Outcome outcome;
    if (!Shown()) {
        if (const std::string text = NoFileText(); !text.empty()) {
            ImGui::AlignTextToFramePadding();
            ImGui::TextDisabled("%s", text.c_str());
        }
        return outcome;
    }
    DrawToolbar(axis, outcome);
    const tracks::TrackStore& store = tracks_.Edit().Store();
    const int count = int(store.Count());
    const ImVec2 origin = ImGui::GetCursorScreenPos();
    const float width = ImGui::GetContentRegionAvail().x;
    // The wheel over the lanes scrolls them when there are more than are shown.
    const int shown = std::min(kMostLanesShown, count);
    const ImVec2 end(origin.x + width, origin.y + float(shown) * kLaneHeight);
    // A wheel moved up (positive) scrolls towards earlier lanes. The clamp on the next line also
    // pulls firstLane_ back when tracks disappear; count - shown is never negative.
    if (ImGui::IsMouseHoveringRect(origin, end) && ImGui::GetIO().MouseWheel != 0.0f && count > shown)
        firstLane_ = std::clamp(firstLane_ - int(ImGui::GetIO().MouseWheel), 0, count - shown);
    firstLane_ = std::clamp(firstLane_, 0, count - shown);
    for (int i = 0; i < shown; ++i) {
        const int track = firstLane_ + i;
        Lane lane;
        lane.axis = axis;
        lane.clock = store.clock;
        lane.min = ImVec2(origin.x, origin.y + float(i) * kLaneHeight);
        lane.max = ImVec2(origin.x + width, lane.min.y + kLaneHeight - 1.0f);
        const std::vector<Key>& keys = store.At(track).Keys();
        // During a drag on this lane the range frozen at the press is used, so the scale does not
        // shift under the mouse as values change.
        if (drag_ && drag_->track == track) {
            lane.lowest = drag_->lane.lowest;
            lane.highest = drag_->lane.highest;
        } else if (!keys.empty()) {
            const auto [low, high] = std::minmax_element(keys.begin(), keys.end(), [](const Key& a, const Key& b) { return a.value < b.value; });
            // The span has a floor of 10% of the top value, or at least 0.001, so a flat track
            // still has a range. Keys from 0 to 10 give -1.2 to 11.2. A single value of 5 gives
            // span 0.5, widened on the equal-value branch to 4.5 to 5.5.
            const float span = std::max(high->value - low->value, std::max(std::fabs(high->value) * 0.1f, 1e-3f));
            lane.lowest = low->value - span * kValueMargin;
            lane.highest = high->value + span * kValueMargin;
            if (high->value == low->value) lane.lowest = low->value - span, lane.highest = high->value + span;
        }
        ImGui::SetCursorScreenPos(ImVec2(origin.x + labelWidth, lane.min.y));
        // The invisible button makes each lane an ImGui item, so the hover, activate and active
        // queries in HandlePointer and Dragged refer to this lane. The track index keeps the IDs
        // distinct.
        ImGui::InvisibleButton(("track lane " + std::to_string(track)).c_str(),
                               ImVec2(std::max(1.0f, width - labelWidth), kLaneHeight - 1.0f));
        DrawLane(track, lane, labelWidth);
        HandlePointer(track, lane, outcome);
    }
    // The cursor is placed below the last lane shown, so later widgets lay out beneath the lanes.
    ImGui::SetCursorScreenPos(ImVec2(origin.x, end.y));
    return outcome;
}

std::string TrackLanes::NoFileText() const
{
    // The message appears only when no tracks file is attached but the script binds track names.
    if (tracks_.Attached() || withoutFile_.empty()) return {};
    std::string names;
    for (const std::string& name : withoutFile_) names += (names.empty() ? "@" : ", @") + name;
    return "tracks: the script binds " + names + ", but <engineDEMO> names no tracks file: add tracks=\"sync.xml\" "
           "to it and start demo --edit again to set their keys here";
}

void TrackLanes::DrawToolbar(const TimeAxis& axis, Outcome& outcome)
{
    ImGui::AlignTextToFramePadding();
    ImGui::TextDisabled("tracks");
    ImGui::SameLine();
    ImGui::SetNextItemWidth(70.0f);
    ImGui::Combo("snap", &snap_, kSnapNames, 2);
    ImGui::SameLine();
    if (ImGui::Button("Key at play head")) {
        const std::string said = AddKeyAtPlayHead(axis.playHead);
        // AddKeyAtPlayHead returns an empty string when no key was added, so the outcome claims
        // the selection only on success.
        outcome.tookSelection = !said.empty();
        if (!said.empty()) std::fprintf(stderr, "demo: %s\n", said.c_str());
    }
    TrackEdit& edit = tracks_.Edit();
    // The interpolation buttons appear only while keys are selected, since they act on the
    // selection.
    if (edit.Selection().empty()) return;
    ImGui::SameLine();
    ImGui::Text("%d key%s", int(edit.Selection().size()), edit.Selection().size() == 1 ? "" : "s");
    for (int mode = 0; mode < tracks::kInterpolationCount; ++mode) {
        ImGui::SameLine();
        if (ImGui::SmallButton(kInterpolationNames[mode])) edit.SetInterpolation(Interpolation(mode));
    }
}

void TrackLanes::DrawLane(int track, const Lane& lane, float labelWidth)
{
    const TrackEdit& edit = tracks_.Edit();
    const tracks::Track& shown = edit.Store().At(track);
    ImDrawList& draw = *ImGui::GetWindowDrawList();
    const float left = lane.min.x + labelWidth;
    // The outer clip includes the label column. The inner clip keeps the curve, keys and box right
    // of the labels, and both are popped at the end.
    draw.PushClipRect(lane.min, ImVec2(lane.max.x, lane.max.y + 1.0f), true);
    draw.AddRectFilled(ImVec2(left, lane.min.y), lane.max, kLaneColour);
    draw.AddText(ImVec2(lane.min.x + 2.0f, lane.min.y), IM_COL32(150, 150, 160, 255), shown.Name().c_str());
    draw.AddText(ImVec2(lane.min.x + 2.0f, lane.min.y + 14.0f), IM_COL32(110, 110, 120, 255), Number(lane.highest).c_str());
    draw.AddText(ImVec2(lane.min.x + 2.0f, lane.max.y - 14.0f), IM_COL32(110, 110, 120, 255), Number(lane.lowest).c_str());
    draw.PushClipRect(ImVec2(left, lane.min.y), ImVec2(lane.max.x, lane.max.y + 1.0f), true);
    if (shown.Keys().empty())
        draw.AddText(ImVec2(left + 8.0f, (lane.min.y + lane.max.y) * 0.5f - 7.0f), IM_COL32(150, 150, 160, 255),
                     "no keys yet (the value is 0): a double click or \"Key at play head\" sets the first");
    // The curve, a point every two pixels: what the show plays at each time.
    ImVec2 previous;
    // The curve is sampled every 2 px with the track's own ValueAt, so it shows exactly what the
    // show plays. It is skipped for a track with no keys.
    for (float x = left; x <= lane.max.x && !shown.Keys().empty(); x += 2.0f) {
        const ImVec2 point(x, lane.Y(shown.ValueAt(lane.RowAt(x))));
        if (x > left) draw.AddLine(previous, point, kCurveColour, 1.5f);
        previous = point;
    }
    for (const Key& key : shown.Keys()) {
        const float x = lane.X(key.row);
        // Keys are culled with a one-radius margin, so circles cut by the lane's edge are still
        // drawn.
        if (x < left - kKeyRadius || x > lane.max.x + kKeyRadius) continue;
        const ImVec2 centre(x, lane.Y(key.value));
        if (edit.IsSelected({track, key.row})) draw.AddCircleFilled(centre, kKeyRadius + 1.0f, kSelectedColour);
        else draw.AddCircleFilled(centre, kKeyRadius, kKeyColour);
    }
    // The play head goes from seconds to a row and back through X, the same mapping the keys use.
    const float head = lane.X(lane.clock.Row(lane.axis.playHead));
    draw.AddLine(ImVec2(head, lane.min.y), ImVec2(head, lane.max.y), IM_COL32(255, 60, 60, 255), 2.0f);
    // The selection box is drawn only for a press on an empty lane that has moved past the drag
    // threshold.
    if (drag_ && drag_->track == track && drag_->pressedRow < 0 && drag_->moved) {
        const ImVec2 mouse = ImGui::GetIO().MousePos;
        draw.AddRectFilled(ImVec2(std::min(mouse.x, drag_->press.x), std::min(mouse.y, drag_->press.y)),
                           ImVec2(std::max(mouse.x, drag_->press.x), std::max(mouse.y, drag_->press.y)), kBoxColour);
    }
    draw.PopClipRect();
    draw.PopClipRect();
}

int TrackLanes::KeyUnder(int track, const Lane& lane, float x, float y) const
{
    int found = -1;
    // Distances are compared squared against the grip radius. The nearest key wins, and on a tie
    // the later key does, because the test is <=.
    float nearest = kKeyGrip * kKeyGrip;
    for (const Key& key : tracks_.Edit().Store().At(track).Keys()) {
        const float dx = lane.X(key.row) - x, dy = lane.Y(key.value) - y;
        if (dx * dx + dy * dy <= nearest) nearest = dx * dx + dy * dy, found = key.row;
    }
    return found;
}

int TrackLanes::Row(const Lane& lane, float x, bool free) const
{
    // snap_ holds the combo index and is cast to RowSnap.
    return SnapRow(lane.RowAt(x), RowSnap(snap_), lane.clock.rowsPerBeat, free);
}

void TrackLanes::HandlePointer(int track, const Lane& lane, Outcome& outcome)
{
    const ImGuiIO& io = ImGui::GetIO();
    TrackEdit& edit = tracks_.Edit();
    const ImVec2 mouse = io.MousePos;
    // The system's double click, seen with its second press or in the frame after the first
    // when both came before one frame: the frames' pace does not part it.
    const bool onLane = ImGui::IsItemHovered(ImGuiHoveredFlags_AllowWhenBlockedByActiveItem);
    // A double click on empty lane space adds a key at the snapped row and the value under the
    // mouse. The pending drag from the first click is dropped, and returning early keeps the
    // second press from starting a new drag.
    if (onLane && GlueDoubleClicked() && !edit.Moving() && KeyUnder(track, lane, mouse.x, mouse.y) < 0) {
        drag_.reset();
        const int at = Row(lane, mouse.x, io.KeyShift);
        if (edit.AddKey(track, at, lane.ValueAt(mouse.y))) {
            outcome.tookSelection = true;
            std::fprintf(stderr, "demo: editor: a key of %s at row %d (%s)\n", edit.Store().At(track).Name().c_str(), at,
                         Number(edit.Store().ValueAtRow(track, at)).c_str());
        }
        return;
    }
    // The press is stored with a copy of the lane. Ctrl toggles the key. A plain press on an
    // unselected key selects only that key, while a press on a selected key keeps the whole
    // selection so all of it moves together.
    if (ImGui::IsItemActivated()) {
        const int row = KeyUnder(track, lane, mouse.x, mouse.y);
        drag_ = std::make_unique<Drag>(Drag{track, mouse, row, lane});
        if (row >= 0) {
            outcome.tookSelection = true;
            if (io.KeyCtrl) edit.Select({track, row}, true);
            else if (!edit.IsSelected({track, row})) edit.Select({track, row}, false);
            // The move starts only if the pressed key is selected afterwards, so a Ctrl press that
            // deselects it moves nothing.
            if (edit.IsSelected({track, row})) edit.BeginMove();
        }
    }
    if (drag_ && drag_->track == track) Dragged(lane, outcome);
}

// The drag goes on while the button is held; its release ends the move or selects the box.
void TrackLanes::Dragged(const Lane& lane, Outcome& outcome)
{
    Drag& drag = *drag_;
    const ImGuiIO& io = ImGui::GetIO();
    TrackEdit& edit = tracks_.Edit();
    const ImVec2 mouse = io.MousePos;
    // The press counts as a drag once the mouse has moved 3 px or more in x plus y; once set, the
    // flag stays set.
    if (!drag.moved && std::fabs(mouse.x - drag.press.x) + std::fabs(mouse.y - drag.press.y) >= kDragThreshold) drag.moved = true;
    if (drag.moved && edit.Moving()) {
        // The pressed key's own position is shifted by the mouse and snapped, and the delta is
        // measured from its row. Pressing row 8 and moving right by 2.6 rows gives 10.6, which
        // snaps to 11, a delta of 3. Moving the mouse up raises values.
        const int rowDelta = Row(drag.lane, drag.lane.X(drag.pressedRow) + (mouse.x - drag.press.x), io.KeyShift) - drag.pressedRow;
        edit.MoveSelected(rowDelta, (drag.press.y - mouse.y) * drag.lane.ValuePerPixel());
    }
    // While the button is held, nothing more is done.
    if (ImGui::IsItemActive()) return;
    if (edit.Moving()) edit.EndMove();
    else if (drag.pressedRow < 0 && drag.moved) {
        const float x0 = std::min(mouse.x, drag.press.x), x1 = std::max(mouse.x, drag.press.x);
        const float y0 = std::min(mouse.y, drag.press.y), y1 = std::max(mouse.y, drag.press.y);
        // ceil and floor keep only rows inside the box. The larger y is the lower value, so
        // ValueAt(y1) is the minimum.
        edit.SelectBox(drag.track, int(std::ceil(lane.RowAt(x0))), int(std::floor(lane.RowAt(x1))), lane.ValueAt(y1),
                       lane.ValueAt(y0), io.KeyCtrl);
        outcome.tookSelection = !edit.Selection().empty();
    } else if (drag.pressedRow < 0 && !io.KeyCtrl) {
        edit.ClearSelection();
    }
    drag_.reset();
}

void TrackLanes::ClearSelection()
{
    // The selection is kept during a drag, so the move keeps working with what it began with.
    if (tracks_.Attached() && !tracks_.Edit().Moving()) tracks_.Edit().ClearSelection();
}

std::string TrackLanes::DeleteSelected()
{
    // The count is read first, because DeleteSelected leaves the selection empty.
    const std::size_t count = tracks_.Edit().Selection().size();
    if (!tracks_.Edit().DeleteSelected()) return {};
    return "deleted " + std::to_string(count) + " key" + (count == 1 ? "" : "s");
}

std::string TrackLanes::Copy()
{
    if (!tracks_.Attached() || !tracks_.Edit().Copy()) return {};
    const std::size_t count = tracks_.Edit().Selection().size();
    return "copied " + std::to_string(count) + " key" + (count == 1 ? "" : "s");
}

std::string TrackLanes::Paste(double playHead)
{
    TrackEdit& edit = tracks_.Edit();
    // A paste always snaps to the grid; Shift plays no part here.
    const int row = SnapRow(edit.Store().clock.Row(playHead), RowSnap(snap_), edit.Store().clock.rowsPerBeat, false);
    if (!edit.Paste(row)) return {};
    return "pasted " + std::to_string(edit.Selection().size()) + " keys at row " + std::to_string(row);
}

// Into the lane of the first selected key, or the first lane shown: the value the track
// has there, so the curve does not change until the key is moved.
std::string TrackLanes::AddKeyAtPlayHead(double playHead)
{
    TrackEdit& edit = tracks_.Edit();
    if (!Shown()) return {};
    // The first selected key's track is used; with nothing selected, the top lane shown is used.
    const int track = edit.Selection().empty() ? firstLane_ : edit.Selection().front().track;
    const int row = SnapRow(edit.Store().clock.Row(playHead), RowSnap(snap_), edit.Store().clock.rowsPerBeat, false);
    // The key takes the value the track already has at that row, so adding it does not change the
    // curve.
    const float value = edit.Store().ValueAtRow(track, row);
    if (!edit.AddKey(track, row, value)) return {};
    return "a key of " + edit.Store().At(track).Name() + " at row " + std::to_string(row) + " (" + Number(value) + ")";
}

TrackLanes::KeysChange TrackLanes::TakeKeysChange()
{
    // During a drag, each new revision is reported once as moving, without advancing
    // seenKeysRevision_. After the drag ends, the revision still differs, so one changed is
    // reported even when EndMove recorded nothing.
    if (!tracks_.Attached() || tracks_.Edit().Revision() == seenKeysRevision_) return KeysChange::none;
    if (tracks_.Edit().Moving()) {
        if (tracks_.Edit().Revision() == seenMoveRevision_) return KeysChange::none;
        seenMoveRevision_ = tracks_.Edit().Revision();
        return KeysChange::moving;
    }
    seenKeysRevision_ = tracks_.Edit().Revision();
    return KeysChange::changed;
}

void TrackLanes::NoteSteps(unsigned eventRevision, bool eventDragging)
{
    // The first call only sets the baseline. Later event revision changes count as one events step
    // each, and a change made during an event drag is counted once the drag ends.
    if (!eventDragging && (!eventRevisionSeen_ || eventRevision != seenEventRevision_)) {
        if (eventRevisionSeen_) order_.Made(UndoOrder::History::events);
        seenEventRevision_ = eventRevision;
        eventRevisionSeen_ = true;
    }
    if (!tracks_.Attached()) return;
    // Catches up one tracks entry per step made since the last call, so steps made in one frame
    // keep their number.
    for (; seenTrackSteps_ != tracks_.Edit().StepsMade(); ++seenTrackSteps_) order_.Made(UndoOrder::History::tracks);
}

bool TrackLanes::UndoIfNext(bool eventsCanUndo)
{
    if (!tracks_.Attached() || !tracks_.Edit().CanUndo()) return false;
    // While the events history can also undo, the tracks undo only if order_ says the tracks step
    // is next. It returns true even when the undo is refused during a drag, since the tracks step
    // was the next one.
    if (eventsCanUndo && order_.NextUndo() != UndoOrder::History::tracks) return false;
    // Refused while keys are dragged: the step stays where it is in the order.
    if (tracks_.Edit().Undo()) order_.Undone();
    return true;
}

bool TrackLanes::RedoIfNext(bool eventsCanRedo)
{
    if (!tracks_.Attached() || !tracks_.Edit().CanRedo()) return false;
    // The same rule as for undo: the tracks redo only if order_ says so while the events history
    // can also redo.
    if (eventsCanRedo && order_.NextRedo() != UndoOrder::History::tracks) return false;
    // Refused while keys are dragged: the step stays where it is in the order.
    if (tracks_.Edit().Redo()) order_.Redone();
    return true;
}

void TrackLanes::EventsUndone(unsigned eventRevision)
{
    // seenEventRevision_ takes the revision after the undo, so NoteSteps does not count the undo's
    // change as a new events step.
    if (order_.NextUndo() == UndoOrder::History::events) order_.Undone();
    seenEventRevision_ = eventRevision;
}

void TrackLanes::EventsRedone(unsigned eventRevision)
{
    // As with undo, the revision after the redo is taken as already seen.
    if (order_.NextRedo() == UndoOrder::History::events) order_.Redone();
    seenEventRevision_ = eventRevision;
}

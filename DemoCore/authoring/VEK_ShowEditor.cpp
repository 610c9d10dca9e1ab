#include "VEK_ShowEditor.h"

#include "show/VEK_DemoEngine.h"
#include "VEK_EventAttributes.h"
#include "VEK_EventTime.h"
#include "VEK_ImGuiGlue.h"
#include "VEK_ScriptNumber.h"
#include "VEK_ShowFiles.h"
#include "VEK_TimelineLabels.h"
#include "vekEngineFW.h"
#include "vekPlatform.h"

#include <imgui.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <utility>

namespace {
constexpr int kWaveBucketsPerSecond = 200;
constexpr const char* kUnsavedMark = "unsaved edits";
constexpr float kFrameSeconds = 1.0f / 60.0f;

// Virtual keys of the editor's shortcuts.
constexpr int kDeleteKey = 0x2E;
constexpr int kEscapeKey = 0x1B;
constexpr int kShiftKey = 0x10;
constexpr int kControlKey = 0x11;
constexpr int kAltKey = 0x12;
constexpr int kPageUpKey = 0x21;
constexpr int kPageDownKey = 0x22;

// Timeline geometry, in pixels.
constexpr float kRulerHeight = 14.0f;
constexpr float kWaveHeight = 30.0f;
constexpr float kLaneLabelWidth = 44.0f;
constexpr float kEdgeGrip = 4.0f;         // the ends of a block that change its hold
constexpr float kMarkerWidth = 8.0f;      // a block without a hold
constexpr float kDragThreshold = 3.0f;    // a press that moves less is a click
constexpr double kLeastZoom = 2.0;        // pixels a second
constexpr double kMostZoom = 4000.0;
constexpr float kWheelZoomStep = 1.25f;
constexpr float kProgressHeight = 12.0f;
constexpr float kLeastLaneHeight = 8.0f;
constexpr float kMarkerGrip = 4.0f;       // a click this near a marker's line in the ruler takes it
constexpr ImU32 kMarkerColour = IM_COL32(120, 230, 250, 255);
constexpr ImU32 kLoopColour = IM_COL32(90, 200, 255, 60);
constexpr ImU32 kBoxColour = IM_COL32(255, 255, 255, 160);

struct Lane {
    const char* name;
    ImU32 colour;
};
constexpr Lane kLanes[] = {
    {"flash", IM_COL32(230, 230, 120, 255)}, {"skin", IM_COL32(200, 130, 230, 255)},
    {"layer", IM_COL32(110, 200, 230, 255)}, {"glow", IM_COL32(250, 190, 110, 255)},
    {"radial", IM_COL32(120, 230, 160, 255)}, {"r2txt", IM_COL32(180, 180, 180, 255)},
    {"3d", IM_COL32(120, 150, 250, 255)},     {"hitcam", IM_COL32(250, 120, 120, 255)},
};
constexpr int kLaneCount = int(sizeof kLanes / sizeof kLanes[0]);

constexpr ImU32 kOutOfTimeColour = IM_COL32(255, 60, 60, 255);

// What --check says of an event the music does not reach, or whose hold runs past its end.
std::string TimeProblem(const EditEvent& event, double musicSeconds)
{
    return EventTimeProblem(event.Value("start"), event.Find("end"), musicSeconds);
}

int LaneIndex(const std::string& lane)
{
    for (int i = 0; i < kLaneCount; ++i)
        if (lane == kLanes[i].name) return i;
    return -1;
}

// The side panel's window, right of the show and above the timeline (its lanes of events
// and of value tracks).
void BeginSidePanel(const char* title, int width, int height, float timelineHeight)
{
    ImGui::SetNextWindowPos(ImVec2(float(width) - ShowEditor::kSidePanelWidth, 0.0f));
    ImGui::SetNextWindowSize(ImVec2(ShowEditor::kSidePanelWidth, float(height) - timelineHeight));
    // Appearing, it must not take the focus: that would end the drag that selected the event.
    ImGui::Begin(title, nullptr, ImGuiWindowFlags_NoMove | ImGuiWindowFlags_NoResize | ImGuiWindowFlags_NoSavedSettings |
                                     ImGuiWindowFlags_NoCollapse | ImGuiWindowFlags_NoFocusOnAppearing);
}

}  // namespace

// Where a press on a block took hold of it, and the blocks as they were then: a body
// drag moves every selected event as one, an edge drag changes the pressed event's hold.
struct ShowEditor::Drag {
    enum class Part { body, startEdge, endEdge } part;
    std::vector<int> indexes;    // the events dragged, where they were at the press
    std::vector<double> starts;  // their starts then
    std::size_t pressed;         // the pressed one among them: it snaps to the grid
    float pressX;
    double end;                  // the pressed event's end at the press
    std::vector<int> under;      // every event under the pointer at the press
    bool wasSelected;            // the pressed event was selected before the press
    bool moved = false;
};

// A press on empty lane space: a click jumps there, a drag selects the blocks its box
// touches (added to the selection with Ctrl or Shift).
struct ShowEditor::BoxDrag {
    ImVec2 from;
    bool adding;
    bool moved = false;
};

// The timeline's drawing area and its mapping between seconds and pixels.
struct ShowEditor::Canvas {
    ImVec2 origin;
    ImVec2 size;
    double viewStart;
    double pixelsPerSecond;
    float laneHeight;
    int rows[kLaneCount];   // the row each lane is drawn on; -1: no event of it, not drawn
    int rowCount;
    double musicSeconds;   // 0: unknown
    ImDrawList* draw;

    float X(double seconds) const { return origin.x + kLaneLabelWidth + float((seconds - viewStart) * pixelsPerSecond); }
    double Seconds(float x) const { return viewStart + double(x - origin.x - kLaneLabelWidth) / pixelsPerSecond; }
    float LaneTop(int lane) const { return origin.y + kRulerHeight + kWaveHeight + float(rows[lane]) * laneHeight; }
    double EndSeconds() const { return Seconds(origin.x + size.x); }
    // A block's rectangle on its lane.
    void Block(const EditEvent& event, int lane, ImVec2& min, ImVec2& max) const
    {
        const float left = X(event.Start());
        min = ImVec2(left, LaneTop(lane) + 1.0f);
        max = ImVec2(std::max(X(event.End()), left + kMarkerWidth), LaneTop(lane) + laneHeight - 1.0f);
    }
};

ShowEditor::ShowEditor() : script_(DemoEngine::kProjectFile) {}
ShowEditor::~ShowEditor() = default;

bool ShowEditor::Open(DemoEngine& demo, std::string& error)
{
    // Opened again, it goes on with its edits (the show plays them already).
    if (!script_.IsOpen()) {
        if (!script_.Open(error)) return false;
        lanes_.Tracks().Attach(demo.valueTracks, demo.valueTrackFile, demo.tracksFile);
        if (demo.tracksFile.empty()) lanes_.SetTracksWithoutFile(demo.valueTracks.Names());
        appliedRevision_ = model().Revision();
        appliedEvents_ = model().Events();
        appliedBpm_ = model().Bpm();
        status_ = "editing " + std::string(DemoEngine::kProjectFile);
        if (demo.musicEnabled && demo.musicFile[0]) waveform_.Start(demo.musicFile, kWaveBucketsPerSecond);
        OfferAutosave();
    }
    Select(-1);
    drag_.reset();
    box_.reset();
    if (!glueReady_) GlueInit();
    glueReady_ = true;
    plat::ShowCursor(true);
    open_ = true;
    return true;
}

// An autosave left by a session that ended without saving is the maker's work: offered back.
void ShowEditor::OfferAutosave()
{
    std::optional<std::string> autosaved = script_.LeftAutosave();
    std::optional<std::string> autosavedKeys = lanes_.Tracks().LeftAutosave();
    if (!autosaved) script_.RemoveAutosave();   // none, or the script as saved
    if (!autosavedKeys) lanes_.Tracks().RemoveAutosave();
    if (!autosaved && !autosavedKeys) return;
    const std::string files = autosaved && autosavedKeys ? script_.AutosavePath() + " and " + lanes_.Tracks().AutosavePath()
                              : autosaved                ? script_.AutosavePath()
                                                         : lanes_.Tracks().AutosavePath();
    theirs_ = std::move(autosaved);
    theirKeys_ = std::move(autosavedKeys);
    question_ = Question::autosave;
    Say(files + (theirs_ && theirKeys_ ? " hold" : " holds") + " edits that were not saved: R restores them, D discards them");
}

void ShowEditor::Close()
{
    if (!open_) return;
    RunShortcuts(answered_);   // typed before the closing: they act now
    open_ = false;
    wantsKeyboard_ = false;
    drag_.reset();
    box_.reset();
    plat::ShowCursor(false);
}

void ShowEditor::Release()
{
    Close();
    if (glueReady_) GlueShutdown();
    glueReady_ = false;
}

bool ShowEditor::TakeKey(int key, bool control, bool shift)
{
    if (!open_) return false;
    // Modifiers are the state of the keys below, never keys of their own: taken here, a
    // Ctrl going into a text field would be wiped from the key table, and the shortcut
    // pressed with it would be typed as a letter.
    if (key == kShiftKey || key == kControlKey || key == kAltKey) return false;
    if (question_ != Question::none) return AnswerKey(key, answered_), true;
    const bool everywhere = control && (key == 'Z' || key == 'Y' || key == 'S' || key == 'D');
    const bool plain = !control && (key == 'M' || key == 'I' || key == 'O' || key == 'L');
    const bool outsideFields = (control && (key == 'C' || key == 'V')) || key == kEscapeKey || plain ||
                               key == kPageUpKey || key == kPageDownKey ||
                               (key == kDeleteKey && (!selection_.Empty() || selectedMarker_ >= 0 || lanes_.HasSelection()));
    if (everywhere || (outsideFields && !wantsKeyboard_)) {
        shortcuts_.push_back({key, control, shift});
        return true;
    }
    if (wantsKeyboard_) {
        GlueKeyPressed(key, control, shift);
        return true;
    }
    return false;
}

void ShowEditor::RequestQuit() { shortcuts_.push_back({kCloseRequest, false, false}); }

// The shortcuts typed since the last frame, in their order, once this frame has taken the
// pointer and the keys typed before them in: a drag let go just before Ctrl+S is in what
// it saves, and one let go just before Escape is asked about.
void ShowEditor::RunShortcuts(Requests& requests)
{
    std::vector<Shortcut> shortcuts;
    shortcuts.swap(shortcuts_);
    for (std::size_t i = 0; i < shortcuts.size(); ++i) {
        // The keys typed after the one that asked wait for the answer.
        if (question_ != Question::none) {
            shortcuts_.insert(shortcuts_.begin(), shortcuts.begin() + std::ptrdiff_t(i), shortcuts.end());
            return;
        }
        const Shortcut& shortcut = shortcuts[i];
        switch (shortcut.key) {
        case 'Z': shortcut.shift ? Redo() : Undo(); break;
        case 'Y': Redo(); break;
        case 'S': Save(); break;
        case 'D': DuplicateSelected(); break;
        case 'C': CopySelected(); break;
        case 'V': Paste(); break;
        case 'M': AddMarker(); break;
        case 'I':
        case 'O': SetLoopPoint(char(shortcut.key)); break;
        case 'L':
            loop_.Toggle();
            Say(loop_.On() ? "the loop is on" : "the loop is off");
            break;
        case kPageUpKey:
        case kPageDownKey: Step(shortcut.key == kPageDownKey ? 1 : -1, shortcut.shift, requests); break;
        case kDeleteKey:
            if (selectedMarker_ >= 0) DeleteMarker();
            else if (!selection_.Empty()) DeleteSelected();
            else SayIfDone(lanes_.DeleteSelected());
            break;
        case kEscapeKey:
        case kCloseRequest:
            if (HasUnsavedEdits()) AskBeforeQuit();
            else requests.quit = true;
            askedAtEscape_ = shortcut.key == kEscapeKey;
            requests.byEscape = askedAtEscape_;
            break;
        default: break;
        }
    }
}

TempoGrid ShowEditor::Grid() const { return TempoGrid(model().Bpm() > 0.0 ? model().Bpm() : TempoGrid::kDefaultBpm); }

void ShowEditor::CopySelected()
{
    // Keys are copied when they are what is selected.
    if (selection_.Empty() && lanes_.HasSelection()) {
        keysCopied_ = true;
        return SayIfDone(lanes_.Copy());
    }
    if (selection_.Empty()) return Say("nothing is selected to copy");
    keysCopied_ = false;
    copied_.clear();
    for (const int index : selection_.Indexes()) copied_.push_back(model().Events()[std::size_t(index)]);
    if (copied_.size() > 1) return Say("copied " + std::to_string(copied_.size()) + " events");
    Say("copied FX " + std::to_string(selection_.Single() + 1) + " (" + copied_[0].Lane() + " \"" + copied_[0].Value("name") + "\")");
}

// The copies start at the play head, on the beat, each as far from the first as it was,
// with the holds they had.
void ShowEditor::Paste()
{
    if (keysCopied_) return SayIfDone(lanes_.Paste(playHead_));
    if (copied_.empty()) return Say("nothing is copied to paste");
    const double start = Grid().Snap(playHead_);
    const std::vector<int> pasted = model().AddAll(PlacedFrom(copied_, start));
    if (pasted.empty()) return Say("the script's engineDEMO closes itself: nothing can be added to it");
    Select(pasted);
    if (pasted.size() > 1) return Say("pasted " + std::to_string(pasted.size()) + " events at " + FormatSeconds(start) + " s");
    Say("pasted FX " + std::to_string(pasted[0] + 1) + " at " + FormatSeconds(start) + " s");
}

// A beat later, so that the copies do not hide their originals.
void ShowEditor::DuplicateSelected()
{
    if (selection_.Empty()) return;
    const std::vector<int> copies = model().Duplicate(selection_.Indexes(), Grid().BeatSeconds());
    if (copies.empty()) return Say("the script's engineDEMO closes itself: nothing can be added to it");
    Select(copies);
}

void ShowEditor::DeleteSelected()
{
    model().DeleteAll(selection_.Indexes());
    Select(-1);
}

void ShowEditor::AddMarker()
{
    std::string error;
    const Marker marker{Grid().Snap(playHead_), "marker " + std::to_string(model().Markers().size() + 1)};
    const int index = model().AddMarker(marker, error);
    if (index < 0) return Say("no marker added: " + error);
    Select(-1);
    selectedMarker_ = index;
    Say("marker \"" + marker.name + "\" at " + FormatSeconds(marker.start) + " s (name it in the side panel)");
}

void ShowEditor::DeleteMarker()
{
    std::string error;
    if (!model().DeleteMarker(selectedMarker_, error)) Say("the marker is not deleted: " + error);
    selectedMarker_ = -1;
}

// The play head to the next or previous event (which is selected) or marker.
void ShowEditor::Step(int direction, bool toMarker, Requests& requests)
{
    std::vector<double> times;
    if (toMarker)
        for (const Marker& marker : model().Markers()) times.push_back(marker.start);
    else
        for (const EditEvent& event : model().Events()) times.push_back(event.Start());
    const std::optional<double> to = StepTime(times, playHead_, direction);
    if (!to) return Say(std::string("no ") + (toMarker ? "marker" : "event") + (direction > 0 ? " after " : " before ") +
                        FormatSeconds(playHead_) + " s");
    requests.seekTo = *to;
    playHead_ = *to;   // a second press before the jump steps on from there
    const int index = int(std::find(times.begin(), times.end(), *to) - times.begin());
    if (toMarker) {
        Select(-1);
        selectedMarker_ = index;
        return Say("the play head to marker \"" + model().Markers()[std::size_t(index)].name + "\" at " + FormatSeconds(*to) + " s");
    }
    Select(index);
    const EditEvent& event = model().Events()[std::size_t(index)];
    Say("the play head to FX " + std::to_string(index + 1) + " (" + event.Lane() + " \"" + event.Value("name") + "\") at " +
        FormatSeconds(*to) + " s");
}

void ShowEditor::SetLoopPoint(char point)
{
    if (point == 'I') loop_.SetIn(playHead_);
    else loop_.SetOut(playHead_);
    const auto said = [](std::optional<double> time) { return time ? FormatSeconds(*time) + " s" : std::string("not set"); };
    Say("loop from " + said(loop_.In()) + " to " + said(loop_.Out()) + (loop_.On() ? "" : " (L loops)"));
}

// The most recent step of the events' and the keys' is undone.
void ShowEditor::Undo()
{
    if (lanes_.UndoIfNext(model().CanUndo())) return;
    if (!model().Undo()) return;
    Select(model().SteppedEvent());
    lanes_.EventsUndone(model().Revision());
}

void ShowEditor::Redo()
{
    if (lanes_.RedoIfNext(model().CanRedo())) return;
    if (!model().Redo()) return;
    Select(model().SteppedEvent());
    lanes_.EventsRedone(model().Revision());
}

void ShowEditor::SayIfDone(const std::string& status)
{
    if (!status.empty()) Say(status);
}

void ShowEditor::Say(const std::string& status)
{
    status_ = status;
    std::fprintf(stderr, "demo: %s\n", status_.c_str());
}

void ShowEditor::Save()
{
    // A file another program changed since it was read is not overwritten unasked: the maker
    // answers first, and the save goes on with the answer.
    std::optional<std::string> script = script_.ChangedOnDisk();
    std::optional<std::string> keys = KeysChangedOnDisk();
    if (script || keys) return AskAboutChangeOnDisk(std::move(script), std::move(keys), true);
    const std::string tracksRefused = SaveTracks();
    std::string error;
    if (script_.Save(error))
        Say("saved " + std::string(DemoEngine::kProjectFile) + " (as it was before the editing: " +
            DemoEngine::kProjectFile + "~)");
    else
        Say("not saved: " + error);
    if (!tracksRefused.empty()) Say(tracksRefused);   // the status line ends on what is still unsaved
}

// The tracks file, when its keys were edited. The refusal, or empty.
std::string ShowEditor::SaveTracks()
{
    EditedTracks& tracks = lanes_.Tracks();
    if (!tracks.Modified()) return {};
    std::string error;
    if (tracks.Save(error)) {
        Say("saved " + tracks.Path() + " (as it was before the editing: " + tracks.Path() + "~)");
        return {};
    }
    Say("the tracks are not saved: " + error);
    return status_;
}

void ShowEditor::AskBeforeQuit()
{
    question_ = Question::quit;
    Say("unsaved edits: S saves them, D discards them, Escape goes back to editing");
}

ShowEditor::DiskChange ShowEditor::TakeChangeOnDisk()
{
    if (!script_.IsOpen()) return {};
    std::optional<std::string> script = script_.ChangedOnDisk();
    if (script && !script_.Modified()) {
        std::string error;
        if (script_.TakeTheirs(*script, error)) {
            Say("took in " + std::string(DemoEngine::kProjectFile) + " as another program saved it");
            script.reset();
        } else {
            Say("the editor cannot take in " + std::string(DemoEngine::kProjectFile) + ": " + error);
        }
    }
    std::optional<std::string> keys = KeysChangedOnDisk();
    const DiskChange change{script.has_value(), keys.has_value()};
    if (change.Asked()) AskAboutChangeOnDisk(std::move(script), std::move(keys), false);
    return change;
}

std::optional<std::string> ShowEditor::KeysChangedOnDisk()
{
    EditedTracks& tracks = lanes_.Tracks();
    std::optional<std::string> theirs = tracks.ChangedOnDisk();
    if (!theirs || tracks.Modified()) return theirs;
    // Nothing here to lose: a file that does not read is said, and asked about once there are
    // edits to save over it.
    std::string error;
    if (tracks.TakeTheirs(*theirs, error)) Say("took in " + tracks.Path() + " as another program saved it");
    else Say("the editor cannot take in " + tracks.Path() + ": " + error);
    return std::nullopt;
}

// One question for both files when both changed: they were most likely changed together
// (a checkout, a copied show), and taken or kept together they stay a pair.
void ShowEditor::AskAboutChangeOnDisk(std::optional<std::string> script, std::optional<std::string> keys, bool saveAfter)
{
    // A save that waits for an earlier question still does after this one.
    saveAfterAnswer_ = saveAfter || (question_ == Question::changedOnDisk && saveAfterAnswer_);
    theirs_ = std::move(script);
    theirKeys_ = std::move(keys);
    question_ = Question::changedOnDisk;
    Say(AskedFiles() + (theirs_ && theirKeys_ ? " were" : " was") +
        " changed by another program: T takes theirs, K keeps these edits");
}

std::string ShowEditor::AskedFiles() const
{
    const std::string script = DemoEngine::kProjectFile;
    if (theirs_ && theirKeys_) return script + " and " + lanes_.Tracks().Path();
    return theirs_ ? script : lanes_.Tracks().Path();
}

void ShowEditor::TakeTheirs(Requests& requests)
{
    std::string error;
    const std::string undo = " (Ctrl+Z has these edits back)";
    if (theirs_ && script_.TakeTheirs(*theirs_, error)) {
        Say("took " + std::string(DemoEngine::kProjectFile) + " as the other program saved it" + undo);
        requests.reloadShow = true;
    } else if (theirs_) {
        Say("the editor cannot take " + std::string(DemoEngine::kProjectFile) + ": " + error);
    }
    EditedTracks& tracks = lanes_.Tracks();
    if (theirKeys_ && tracks.TakeTheirs(*theirKeys_, error))
        Say("took " + tracks.Path() + " as the other program saved it" + undo);
    else if (theirKeys_)
        Say("the editor cannot take " + tracks.Path() + ": " + error);
}

void ShowEditor::KeepMine()
{
    if (theirs_) script_.KeepMine(*theirs_);
    if (theirKeys_) lanes_.Tracks().KeepMine(*theirKeys_);
    Say("these edits are kept; a save replaces the other program's " + AskedFiles());
}

bool ShowEditor::AddCameraFile(const std::string& sceneName, const std::string& cameraFile, std::string& error)
{
    if (!model().AddCameraFile(sceneName, cameraFile, error)) return false;
    Say("the script names " + cameraFile + " in scene \"" + sceneName + "\" now (unsaved; Ctrl+Z takes it back)");
    return true;
}

// The answers' keys; every other key is held back while a question waits.
bool ShowEditor::AnswerKey(int key, Requests& requests)
{
    const char answer = key == kEscapeKey ? 'B' : char(key);
    switch (question_) {
    case Question::quit:
        if (answer != 'S' && answer != 'D' && answer != 'B') return false;
        break;
    case Question::changedOnDisk:
        if (answer != 'T' && answer != 'K') return false;
        break;
    case Question::autosave:
        if (answer != 'R' && answer != 'D') return false;
        break;
    case Question::none: return false;
    }
    Answer(answer, requests);
    return true;
}

void ShowEditor::Answer(char answer, Requests& requests)
{
    const Question question = question_;
    question_ = Question::none;
    std::string error;
    switch (question) {
    case Question::quit:
        if (answer == 'S') {
            Save();
            requests.quit = !HasUnsavedEdits();
            requests.byEscape = askedAtEscape_;
        } else if (answer == 'D') {
            script_.RemoveAutosave();
            lanes_.Tracks().RemoveAutosave();
            Say("the unsaved edits are discarded");
            requests.quit = true;
            requests.byEscape = askedAtEscape_;
        } else {
            Say("back to editing; the edits are not saved");
        }
        break;
    case Question::changedOnDisk: {
        if (answer == 'T') TakeTheirs(requests);
        else KeepMine();
        // The save asked for goes on with what is still unsaved (a file taken holds theirs).
        const bool save = saveAfterAnswer_ && (answer == 'K' || HasUnsavedEdits());
        saveAfterAnswer_ = false;
        theirs_.reset();
        theirKeys_.reset();
        if (save) Save();
        break;
    }
    case Question::autosave:
        if (answer == 'R' && (!theirs_ || script_.Restore(*theirs_, error)) &&
            (!theirKeys_ || lanes_.Tracks().Restore(*theirKeys_, error))) {
            Say("the autosaved edits are back (unsaved)");
        } else if (answer == 'R') {
            Say("the autosave cannot be restored: " + error);
        } else {
            script_.RemoveAutosave();
            lanes_.Tracks().RemoveAutosave();
            Say("the autosave is discarded");
        }
        break;
    case Question::none: break;
    }
    // A save after the answer may have asked anew, about the texts it holds now.
    if (question_ == Question::none) {
        theirs_.reset();
        theirKeys_.reset();
    }
}

// A new flash at the play head, on the beat, without a hold.
void ShowEditor::AddEvent(const DemoEngine& demo)
{
    const TempoGrid grid = Grid();
    const double start = grid.Snap(demo.sound.Position());
    EditEvent event;
    event.Set("type", "2d");
    event.Set("class", "flash");
    event.Set("name", demo.flashes[0].name[0] ? demo.flashes[0].name : "white");
    event.Set("start", FormatSeconds(start));
    event.Set("end", FormatSeconds(start));
    event.Set("fadein", "0.2");
    event.Set("fadeout", "0.03");
    event.Set("blendfunc", "0");
    event.Set("maxalpha", "0.6");
    Select(model().Add(event));
}

ShowEditor::Requests ShowEditor::Draw(const DemoEngine& demo, bool paused, int width, int height)
{
    Requests requests = std::exchange(answered_, Requests{});
    if (!open_) return requests;
    const double previous = std::exchange(playHead_, demo.sound.Position());
    // The loop region, while the show plays through its out point.
    if (!paused)
        if (const std::optional<double> back = loop_.JumpBack(previous, playHead_)) {
            requests.seekTo = *back;
            Say("the loop goes back to " + FormatSeconds(*back) + " s");
        }
    GlueNewFrame(width, height, kFrameSeconds);
    ImGui::SetNextWindowPos(ImVec2(0.0f, float(height) - TimelineHeight()));
    ImGui::SetNextWindowSize(ImVec2(float(width), TimelineHeight()));
    fieldActive_ = false;
    ImGui::Begin("timeline", nullptr,
                 ImGuiWindowFlags_NoDecoration | ImGuiWindowFlags_NoMove | ImGuiWindowFlags_NoSavedSettings |
                     ImGuiWindowFlags_NoScrollWithMouse);
    DrawToolbar(demo, paused, requests);
    DrawTimeline(demo, paused, requests);
    ImGui::End();
    selection_.KeepWithin(model().Count());
    if (selectedMarker_ >= int(model().Markers().size())) selectedMarker_ = -1;
    if (selectedMarker_ >= 0) DrawMarkerPanel(width, height);
    else if (selection_.Single() >= 0) DrawEventPanel(demo, width, height);
    else if (!selection_.Empty()) DrawSelectionPanel(width, height);
    // Keys typed into a field before a shortcut reach it first (Enter, then Ctrl+S, saves
    // the value entered).
    if (!GlueKeysPending()) RunShortcuts(requests);
    DrawQuestion(requests);
    // As the frame ends, not as it began (ImGui's WantCaptureKeyboard is a frame old): a
    // key typed right after a click into a field goes to the field.
    wantsKeyboard_ = fieldActive_;
    ImGui::Render();
    GlueRender(ImGui::GetDrawData());
    lanes_.NoteSteps(model().Revision(), drag_ != nullptr);
    const TrackLanes::KeysChange keys = lanes_.TakeKeysChange();
    requests.keysChanged = keys == TrackLanes::KeysChange::changed;
    requests.keysMoving = keys == TrackLanes::KeysChange::moving;
    // A drag shows in the show once it ends; an edit elsewhere in the script (the camera
    // recorder's line) leaves the show's events alone, so the show is not run again.
    if (!drag_ && model().Revision() != appliedRevision_) {
        appliedRevision_ = model().Revision();
        requests.eventsChanged = model().Events() != appliedEvents_ || model().Bpm() != appliedBpm_;
        appliedEvents_ = model().Events();
        appliedBpm_ = model().Bpm();
    }
    return requests;
}

void ShowEditor::DrawToolbar(const DemoEngine& demo, bool paused, Requests& requests)
{
    if (ImGui::Button(paused ? "Play" : "Pause")) requests.togglePause = true;
    ImGui::SameLine();
    if (ImGui::Button("Undo")) Undo();
    ImGui::SameLine();
    if (ImGui::Button("Redo")) Redo();
    ImGui::SameLine();
    if (ImGui::Button("Save")) Save();
    ImGui::SameLine();
    if (ImGui::Button("Add")) AddEvent(demo);
    ImGui::SameLine();
    if (ImGui::Button("Duplicate")) DuplicateSelected();
    ImGui::SameLine();
    if (ImGui::Button("Delete")) DeleteSelected();
    ImGui::SameLine();
    double bpm = model().Bpm() > 0.0 ? model().Bpm() : TempoGrid::kDefaultBpm;
    ImGui::SetNextItemWidth(70.0f);
    if (ImGui::InputDouble("bpm", &bpm, 0.0, 0.0, "%.2f", ImGuiInputTextFlags_EnterReturnsTrue))
        model().SetBpm(TempoGrid(bpm).Bpm());
    fieldActive_ = fieldActive_ || ImGui::IsItemActive();
    ImGui::SameLine();
    ImGui::Text("%.2f / %.2f s", double(demo.sound.Position()), double(demo.sound.lengthSeconds));
    ImGui::SameLine();
    bool looping = loop_.On();
    if (ImGui::Checkbox("loop (I, O, L)", &looping)) loop_.Toggle();
    // The camera recorder (F8) says what it records here too, as the time bar does.
    if (const char* recording = vekCameraRecording()) {
        ImGui::SameLine();
        ImGui::TextColored(ImVec4(1.0f, 0.3f, 0.3f, 1.0f), "REC %s", recording);
    }
    if (HasUnsavedEdits()) {
        ImGui::TextColored(ImVec4(1.0f, 0.7f, 0.2f, 1.0f), "%s", kUnsavedMark);
        ImGui::SameLine();
    }
    ImGui::TextDisabled("%s", status_.c_str());
}

void ShowEditor::KeepAutosave()
{
    std::string error;
    script_.AutosaveIfDue(EditedScript::Clock::now(), error);
    if (!error.empty()) Say(error);
    error.clear();
    lanes_.Tracks().AutosaveIfDue(EditedScript::Clock::now(), error);
    if (!error.empty()) Say(error);
}

// The question waiting for the maker, over everything else until it is answered, by its
// buttons or their keys.
void ShowEditor::DrawQuestion(Requests& requests)
{
    constexpr const char* kTitle = "Unsaved edits";
    if (question_ == Question::none && !ImGui::IsPopupOpen(kTitle)) return;
    if (question_ != Question::none && !ImGui::IsPopupOpen(kTitle)) ImGui::OpenPopup(kTitle);
    const ImGuiIO& io = ImGui::GetIO();
    ImGui::SetNextWindowPos(ImVec2(io.DisplaySize.x * 0.5f, io.DisplaySize.y * 0.35f), ImGuiCond_Always, ImVec2(0.5f, 0.5f));
    if (!ImGui::BeginPopupModal(kTitle, nullptr,
                                ImGuiWindowFlags_AlwaysAutoResize | ImGuiWindowFlags_NoMove | ImGuiWindowFlags_NoSavedSettings))
        return;
    struct Choice {
        Question question;
        char answer;
        const char* caption;
    };
    static constexpr Choice kChoices[] = {
        {Question::quit, 'S', "Save (S)"},          {Question::quit, 'D', "Discard (D)"},
        {Question::quit, 'B', "Go back (Escape)"},  {Question::changedOnDisk, 'T', "Take theirs (T)"},
        {Question::changedOnDisk, 'K', "Keep mine (K)"}, {Question::autosave, 'R', "Restore (R)"},
        {Question::autosave, 'D', "Discard (D)"},
    };
    if (question_ != Question::none) {
        ImGui::TextUnformatted(status_.c_str());
        bool first = true;
        for (const Choice& choice : kChoices) {
            if (choice.question != question_) continue;
            if (!first) ImGui::SameLine();
            first = false;
            if (ImGui::Button(choice.caption)) {
                Answer(choice.answer, requests);
                break;
            }
        }
    }
    if (question_ == Question::none) ImGui::CloseCurrentPopup();
    ImGui::EndPopup();
}

void ShowEditor::DrawTimeline(const DemoEngine& demo, bool paused, Requests& requests)
{
    // The row stays when the bar goes, so the lanes do not jump under the pointer.
    if (!waveform_.Done() && demo.musicEnabled)
        ImGui::ProgressBar(waveform_.Progress(), ImVec2(-1.0f, kProgressHeight), "reading the music's waveform");
    else
        ImGui::Dummy(ImVec2(1.0f, kProgressHeight));
    Canvas canvas;
    canvas.origin = ImGui::GetCursorScreenPos();
    canvas.size = ImGui::GetContentRegionAvail();
    canvas.size.y -= lanes_.Height();
    canvas.size.y = std::max(canvas.size.y, kRulerHeight + kWaveHeight + kLaneCount * kLeastLaneHeight);
    const float laneWidth = std::max(1.0f, canvas.size.x - kLaneLabelWidth);
    if (pixelsPerSecond_ <= 0.0) pixelsPerSecond_ = laneWidth / std::max(10.0, double(demo.sound.lengthSeconds));
    // While playing, the view follows the play head; paused, it stays where it was put.
    const double position = demo.sound.Position();
    const double visible = laneWidth / pixelsPerSecond_;
    if (!paused && (position < viewStart_ || position > viewStart_ + visible))
        viewStart_ = std::max(0.0, position - visible * 0.1);
    canvas.viewStart = viewStart_;
    canvas.pixelsPerSecond = pixelsPerSecond_;
    canvas.musicSeconds = demo.musicEnabled ? double(demo.sound.lengthSeconds) : 0.0;
    PlaceLanes(canvas);
    canvas.draw = ImGui::GetWindowDrawList();

    ImGui::InvisibleButton("lanes", canvas.size);
    canvas.draw->PushClipRect(canvas.origin, ImVec2(canvas.origin.x + canvas.size.x, canvas.origin.y + canvas.size.y), true);
    canvas.draw->AddRectFilled(canvas.origin, ImVec2(canvas.origin.x + canvas.size.x, canvas.origin.y + canvas.size.y),
                               IM_COL32(20, 20, 28, 255));
    // After the music's end nothing plays: shaded, and what lies there outlined in red.
    if (canvas.musicSeconds > 0.0 && canvas.X(canvas.musicSeconds) < canvas.origin.x + canvas.size.x)
        canvas.draw->AddRectFilled(ImVec2(std::max(canvas.X(canvas.musicSeconds), canvas.origin.x + kLaneLabelWidth), canvas.origin.y),
                                   ImVec2(canvas.origin.x + canvas.size.x, canvas.origin.y + canvas.size.y),
                                   IM_COL32(70, 20, 20, 255));
    DrawGrid(canvas);
    DrawWaveform(canvas);
    DrawEvents(canvas);
    DrawLoop(canvas);
    DrawMarkers(canvas);
    const float head = canvas.X(position);
    canvas.draw->AddLine(ImVec2(head, canvas.origin.y), ImVec2(head, canvas.origin.y + canvas.size.y),
                         IM_COL32(255, 60, 60, 255), 2.0f);
    canvas.draw->PopClipRect();
    HandlePointer(canvas, requests);
    const TrackLanes::Outcome lanes = lanes_.Draw({canvas.X(viewStart_), viewStart_, pixelsPerSecond_, position}, kLaneLabelWidth);
    if (lanes.tookSelection) Select(-1);
}

// Only the lanes that hold events take rows (and the flash lane, where Add puts its
// event), so each is tall enough for its labels.
void ShowEditor::PlaceLanes(Canvas& canvas) const
{
    bool used[kLaneCount] = {true};
    for (const EditEvent& event : model().Events())
        if (const int lane = LaneIndex(event.Lane()); lane >= 0) used[lane] = true;
    canvas.rowCount = 0;
    for (int lane = 0; lane < kLaneCount; ++lane) canvas.rows[lane] = used[lane] ? canvas.rowCount++ : -1;
    canvas.laneHeight = (canvas.size.y - kRulerHeight - kWaveHeight) / float(canvas.rowCount);
}

void ShowEditor::DrawGrid(const Canvas& canvas) const
{
    const TempoGrid grid = Grid();
    const bool beatsShown = grid.BeatSeconds() * canvas.pixelsPerSecond >= 4.0;
    const float top = canvas.origin.y;
    const float bottom = canvas.origin.y + canvas.size.y;
    for (long beat = std::max(0L, grid.BeatAt(canvas.Seconds(canvas.origin.x + kLaneLabelWidth)));
         grid.BeatTime(beat) <= canvas.EndSeconds(); ++beat) {
        const bool bar = TempoGrid::IsBarBeat(beat);
        if (!bar && !beatsShown) continue;
        const float x = canvas.X(grid.BeatTime(beat));
        canvas.draw->AddLine(ImVec2(x, top + (bar ? 0.0f : kRulerHeight)), ImVec2(x, bottom),
                             bar ? IM_COL32(110, 110, 130, 255) : IM_COL32(55, 55, 70, 255));
        const long barNumber = beat / TempoGrid::kBeatsPerBar + 1;
        if (bar && (barNumber % 4 == 1 || grid.BarTime(1) * canvas.pixelsPerSecond > 24.0))
            canvas.draw->AddText(ImVec2(x + 2.0f, top), IM_COL32(200, 200, 210, 255), std::to_string(barNumber).c_str());
    }
    for (int lane = 0; lane < kLaneCount; ++lane)
        if (canvas.rows[lane] >= 0)
            canvas.draw->AddText(ImVec2(canvas.origin.x + 2.0f, canvas.LaneTop(lane)), IM_COL32(150, 150, 160, 255),
                                 kLanes[lane].name);
}

void ShowEditor::DrawWaveform(const Canvas& canvas) const
{
    if (!waveform_.Done()) return;
    const WaveformPeaks& peaks = waveform_.Peaks();
    const float middle = canvas.origin.y + kRulerHeight + kWaveHeight * 0.5f;
    const float left = canvas.origin.x + kLaneLabelWidth;
    for (float x = left; x < canvas.origin.x + canvas.size.x; x += 1.0f) {
        const double from = canvas.Seconds(x);
        if (from < 0.0 || from >= peaks.Seconds()) continue;
        const float half = peaks.PeakBetween(from, canvas.Seconds(x + 1.0f)) * kWaveHeight * 0.5f;
        canvas.draw->AddLine(ImVec2(x, middle - half), ImVec2(x, middle + half + 1.0f), IM_COL32(90, 170, 110, 255));
    }
}

void ShowEditor::DrawEvents(const Canvas& canvas) const
{
    // Each label runs up to the next block on its lane: the blocks are drawn from the
    // last, so that the next one's left edge on each lane is known.
    float nextLeft[kLaneCount];
    std::fill(std::begin(nextLeft), std::end(nextLeft), canvas.origin.x + canvas.size.x);
    const auto widthOf = [](const std::string& text) { return ImGui::CalcTextSize(text.c_str()).x; };
    struct Drawn {
        ImVec2 min, max;
        int lane;
        std::string label;
    };
    std::vector<Drawn> drawn(std::size_t(model().Count()));
    for (int i = model().Count() - 1; i >= 0; --i) {
        const EditEvent& event = model().Events()[std::size_t(i)];
        Drawn& block = drawn[std::size_t(i)];
        block.lane = LaneIndex(event.Lane());
        if (block.lane < 0) continue;
        canvas.Block(event, block.lane, block.min, block.max);
        const float room = std::max(block.max.x, nextLeft[block.lane]) - block.min.x - 3.0f;
        block.label = FitLabel(event.Value("name"), room, widthOf);
        nextLeft[block.lane] = std::min(nextLeft[block.lane], block.min.x);
    }
    for (int i = 0; i < model().Count(); ++i) {
        const Drawn& block = drawn[std::size_t(i)];
        if (block.lane < 0) continue;
        if (block.max.x < canvas.origin.x || block.min.x > canvas.origin.x + canvas.size.x) continue;
        canvas.draw->AddRectFilled(block.min, block.max, kLanes[block.lane].colour);
        if (!TimeProblem(model().Events()[std::size_t(i)], canvas.musicSeconds).empty())
            canvas.draw->AddRect(block.min, block.max, kOutOfTimeColour, 0.0f, 0, 2.0f);
        if (selection_.Contains(i)) canvas.draw->AddRect(block.min, block.max, IM_COL32(255, 255, 255, 255), 0.0f, 0, 2.0f);
        canvas.draw->AddText(ImVec2(block.min.x + 2.0f, block.min.y - 1.0f), IM_COL32(255, 255, 255, 255), block.label.c_str());
    }
}

// Each marker is a line across the timeline with its name in the ruler.
void ShowEditor::DrawMarkers(const Canvas& canvas) const
{
    const std::vector<Marker>& markers = model().Markers();
    for (std::size_t i = 0; i < markers.size(); ++i) {
        const float x = canvas.X(markers[i].start);
        const ImU32 colour = int(i) == selectedMarker_ ? IM_COL32(255, 255, 255, 255) : kMarkerColour;
        canvas.draw->AddLine(ImVec2(x, canvas.origin.y), ImVec2(x, canvas.origin.y + canvas.size.y), colour,
                             int(i) == selectedMarker_ ? 2.0f : 1.0f);
        canvas.draw->AddRectFilled(ImVec2(x, canvas.origin.y), ImVec2(x + kMarkerGrip, canvas.origin.y + kRulerHeight), colour);
        canvas.draw->AddText(ImVec2(x + kMarkerGrip + 2.0f, canvas.origin.y + kRulerHeight), colour, markers[i].name.c_str());
    }
}

void ShowEditor::DrawLoop(const Canvas& canvas) const
{
    const float top = canvas.origin.y;
    const float bottom = canvas.origin.y + canvas.size.y;
    if (loop_.In() && loop_.Out())
        canvas.draw->AddRectFilled(ImVec2(canvas.X(*loop_.In()), top), ImVec2(canvas.X(*loop_.Out()), top + kRulerHeight),
                                   loop_.On() ? IM_COL32(90, 200, 255, 160) : kLoopColour);
    for (const std::optional<double> point : {loop_.In(), loop_.Out()})
        if (point) canvas.draw->AddLine(ImVec2(canvas.X(*point), top), ImVec2(canvas.X(*point), bottom), IM_COL32(90, 200, 255, 200));
}

std::vector<int> ShowEditor::EventsUnder(const Canvas& canvas, float x0, float y0, float x1, float y1) const
{
    std::vector<int> under;
    for (int i = 0; i < model().Count(); ++i) {
        const EditEvent& event = model().Events()[std::size_t(i)];
        const int lane = LaneIndex(event.Lane());
        if (lane < 0) continue;
        ImVec2 min, max;
        canvas.Block(event, lane, min, max);
        if (x1 >= min.x && x0 <= max.x && y1 >= min.y && y0 <= max.y) under.push_back(i);
    }
    return under;
}

// A marker is taken by its line in the ruler and the waveform above the lanes.
int ShowEditor::MarkerUnder(const Canvas& canvas, float x, float y) const
{
    if (y > canvas.origin.y + kRulerHeight + kWaveHeight) return -1;
    const std::vector<Marker>& markers = model().Markers();
    for (int i = int(markers.size()) - 1; i >= 0; --i) {
        const float at = canvas.X(markers[std::size_t(i)].start);
        if (x >= at - 1.0f && x <= at + kMarkerGrip + 1.0f) return i;
    }
    return -1;
}

void ShowEditor::HandlePointer(const Canvas& canvas, Requests& requests)
{
    const ImGuiIO& io = ImGui::GetIO();
    if (ImGui::IsItemHovered() && io.MouseWheel != 0.0f) {
        // Zooms about the time under the pointer.
        const double under = canvas.Seconds(io.MousePos.x);
        pixelsPerSecond_ = std::clamp(pixelsPerSecond_ * std::pow(double(kWheelZoomStep), double(io.MouseWheel)),
                                      kLeastZoom, kMostZoom);
        viewStart_ = std::max(0.0, under - double(io.MousePos.x - canvas.origin.x - kLaneLabelWidth) / pixelsPerSecond_);
    }
    // The right button drags the view along the music.
    if (ImGui::IsItemHovered() && io.MouseDown[1])
        viewStart_ = std::max(0.0, viewStart_ - double(io.MouseDelta.x) / pixelsPerSecond_);
    if (ImGui::IsItemActivated()) {
        const ImVec2 mouse = io.MousePos;
        const int marker = MarkerUnder(canvas, mouse.x, mouse.y);
        const std::vector<int> under = marker >= 0 ? std::vector<int>{} : EventsUnder(canvas, mouse.x, mouse.y, mouse.x, mouse.y);
        // Events and markers are selected instead of keys, never with them.
        if (marker >= 0 || !under.empty() || mouse.x >= canvas.origin.x + kLaneLabelWidth) lanes_.ClearSelection();
        if (marker >= 0) {
            Select(-1);
            selectedMarker_ = marker;
            requests.seekTo = model().Markers()[std::size_t(marker)].start;
        } else if (!under.empty()) {
            PressOnEvents(canvas, under);
        } else if (mouse.x >= canvas.origin.x + kLaneLabelWidth) {
            box_ = std::make_unique<BoxDrag>(BoxDrag{mouse, io.KeyCtrl || io.KeyShift});
            std::fprintf(stderr, "demo: editor: pressed at %s s, on no event\n", FormatSeconds(canvas.Seconds(mouse.x)).c_str());
        }
    }
    // The release counts where it happens, however few frames the drag lasted.
    if (drag_) DragTo(io.MousePos.x);
    if (drag_ && !ImGui::IsItemActive()) {
        model().EndGesture();
        if (!drag_->moved) ReleaseClick();
        drag_.reset();
    }
    if (box_) DragBox(canvas, !ImGui::IsItemActive(), requests);
    if (ImGui::IsItemDeactivated()) SaySelection();
}

// Each time the button is let go on the timeline: what is selected now.
void ShowEditor::SaySelection() const
{
    std::string selected;
    for (const int index : selection_.Indexes()) selected += " FX " + std::to_string(index + 1);
    if (selectedMarker_ >= 0) selected = " marker \"" + model().Markers()[std::size_t(selectedMarker_)].name + "\"";
    std::fprintf(stderr, "demo: editor: selected:%s\n", selected.empty() ? " nothing" : selected.c_str());
}

// A press on blocks: Ctrl takes the top one into the selection or out of it; Shift selects
// the range from the first chosen to it; a press on a selected block holds the selection
// for a drag; otherwise the top block alone is selected.
void ShowEditor::PressOnEvents(const Canvas& canvas, const std::vector<int>& under)
{
    const ImGuiIO& io = ImGui::GetIO();
    const ImVec2 mouse = io.MousePos;
    int pressed = under.back();
    for (const int index : under)
        if (selection_.Contains(index)) pressed = index;
    const bool wasSelected = selection_.Contains(pressed);
    if (io.KeyCtrl) {
        selectedMarker_ = -1;
        selection_.Toggle(under.back());
        std::fprintf(stderr, "demo: editor: FX %d %s the selection\n", under.back() + 1,
                     selection_.Contains(under.back()) ? "added to" : "taken out of");
        return;
    }
    if (io.KeyShift) selection_.ExtendTo(pressed, model().Events());
    else if (!wasSelected) Select(pressed);
    selectedMarker_ = -1;
    const EditEvent& event = model().Events()[std::size_t(pressed)];
    std::fprintf(stderr, "demo: editor: FX %d selected (%s \"%s\" at %s s)\n", pressed + 1, event.Lane().c_str(),
                 event.Value("name").c_str(), FormatSeconds(event.Start()).c_str());
    Drag::Part part = Drag::Part::body;
    ImVec2 min, max;
    canvas.Block(event, LaneIndex(event.Lane()), min, max);
    if (event.HasHold() && max.x - min.x > 3.0f * kEdgeGrip) {
        if (mouse.x >= max.x - kEdgeGrip) part = Drag::Part::endEdge;
        else if (mouse.x <= min.x + kEdgeGrip) part = Drag::Part::startEdge;
    }
    std::vector<int> dragged = part == Drag::Part::body ? selection_.Indexes() : std::vector<int>{pressed};
    std::vector<double> starts;
    for (const int index : dragged) starts.push_back(model().Events()[std::size_t(index)].Start());
    const std::size_t at = std::size_t(std::find(dragged.begin(), dragged.end(), pressed) - dragged.begin());
    drag_ = std::make_unique<Drag>(Drag{part, std::move(dragged), std::move(starts), at, mouse.x, event.End(), under, wasSelected});
    model().BeginGesture();
}

// A click that did not drag, on a block that was selected already: of several selected it
// keeps that one; on a stack of blocks it picks the next one down.
void ShowEditor::ReleaseClick()
{
    const Drag& drag = *drag_;
    const ImGuiIO& io = ImGui::GetIO();
    if (!drag.wasSelected || io.KeyShift || io.KeyCtrl) return;
    const int pressed = drag.indexes[drag.pressed];
    const int picked = selection_.Count() > 1 ? pressed : NextUnderPointer(drag.under, selection_.Single());
    if (picked < 0 || picked >= model().Count()) return;   // undone while the button was down
    Select(picked);
    if (picked == pressed) return;
    const EditEvent& event = model().Events()[std::size_t(picked)];
    std::fprintf(stderr, "demo: editor: FX %d selected (%s \"%s\" at %s s, the next one stacked there)\n", picked + 1,
                 event.Lane().c_str(), event.Value("name").c_str(), FormatSeconds(event.Start()).c_str());
}

// Beats snap the pressed block's time, and the others keep their distance from it; Shift
// leaves the grid. The earliest dragged block stops at the music's start. Each position
// applies to the events as the press found them.
void ShowEditor::DragTo(float mouseX)
{
    Drag& drag = *drag_;
    if (!drag.moved && std::fabs(mouseX - drag.pressX) < kDragThreshold) return;
    drag.moved = true;
    const TempoGrid grid = Grid();
    const bool offGrid = ImGui::GetIO().KeyShift;
    const double delta = double(mouseX - drag.pressX) / pixelsPerSecond_;
    const double pressedStart = drag.starts[drag.pressed];
    const int pressed = drag.indexes[drag.pressed];
    model().RewindGesture();
    switch (drag.part) {
    case Drag::Part::body: {
        const double earliest = *std::min_element(drag.starts.begin(), drag.starts.end());
        const double shift = std::max(grid.Place(pressedStart + delta, offGrid) - pressedStart, -earliest);
        std::vector<double> starts;
        for (const double start : drag.starts) starts.push_back(start + shift);
        Select(model().MoveAll(drag.indexes, starts));
        return;
    }
    case Drag::Part::startEdge: Select(model().SetStart(pressed, grid.Place(pressedStart + delta, offGrid))); return;
    case Drag::Part::endEdge:
        model().SetEnd(pressed, grid.Place(drag.end + delta, offGrid));
        Select(pressed);
        return;
    }
}

// Drawn while the button is held; let go, it selects what it touches, or, not moved, is a
// click that jumps there.
void ShowEditor::DragBox(const Canvas& canvas, bool released, Requests& requests)
{
    BoxDrag& box = *box_;
    const ImVec2 mouse = ImGui::GetIO().MousePos;
    box.moved = box.moved || std::fabs(mouse.x - box.from.x) >= kDragThreshold || std::fabs(mouse.y - box.from.y) >= kDragThreshold;
    const ImVec2 min(std::min(box.from.x, mouse.x), std::min(box.from.y, mouse.y));
    const ImVec2 max(std::max(box.from.x, mouse.x), std::max(box.from.y, mouse.y));
    if (!released) {
        if (box.moved) ImGui::GetWindowDrawList()->AddRect(min, max, kBoxColour);
        return;
    }
    if (!box.moved) {
        requests.seekTo = std::max(0.0, canvas.Seconds(box.from.x));
    } else {
        const std::vector<int> touched = EventsUnder(canvas, min.x, min.y, max.x, max.y);
        if (box.adding) selection_.Add(touched);
        else Select(touched);
        selectedMarker_ = -1;
    }
    box_.reset();
}

void ShowEditor::DrawEventPanel(const DemoEngine& demo, int width, int height)
{
    BeginSidePanel("event", width, height, TimelineHeight());
    const int selected = selection_.Single();
    const EditEvent event = model().Events()[std::size_t(selected)];
    ImGui::Text("FX %d of %d: %s", selected + 1, model().Count(), event.Lane().c_str());
    ImGui::TextDisabled("Enter sets a value; an empty one removes it");
    if (const std::string problem = TimeProblem(event, demo.musicEnabled ? double(demo.sound.lengthSeconds) : 0.0);
        !problem.empty())
        ImGui::TextColored(ImVec4(1.0f, 0.35f, 0.35f, 1.0f), "%s", problem.c_str());
    for (const EventAttribute& attribute : EventAttributes()) {
        if (!ActsOn(attribute, event.Lane()) && !event.Find(attribute.name)) continue;
        char value[64];
        std::snprintf(value, sizeof value, "%s", event.Value(attribute.name).c_str());
        ImGui::SetNextItemWidth(110.0f);
        const bool entered = ImGui::InputText(attribute.name, value, sizeof value,
                                              ImGuiInputTextFlags_EnterReturnsTrue |
                                                  (attribute.number ? ImGuiInputTextFlags_AutoSelectAll : ImGuiInputTextFlags_None));
        fieldActive_ = fieldActive_ || ImGui::IsItemActive();
        if (!entered) {
        } else if (const std::string refusal = ValueRefusal(attribute, value); !refusal.empty()) {
            Say("not set: " + refusal);
        } else if (std::string(attribute.name) == "start" && value[0]) {
            Select(model().Move(selected, ScriptDouble(value)));   // a typed start moves the hold along, as a drag does
        } else {
            Select(model().SetAttribute(selected, attribute.name, value));
        }
        ImGui::PushStyleColor(ImGuiCol_Text, IM_COL32(160, 160, 170, 255));
        ImGui::TextWrapped("%s", attribute.meaning);
        ImGui::PopStyleColor();
    }
    ImGui::End();
}

// Several events selected: their list, each a click away from being selected alone.
void ShowEditor::DrawSelectionPanel(int width, int height)
{
    BeginSidePanel("events", width, height, TimelineHeight());
    ImGui::Text("%d events selected", selection_.Count());
    ImGui::TextDisabled("Delete, Ctrl+C, Ctrl+D and a drag act on all");
    int chosen = -1;
    for (const int index : selection_.Indexes()) {
        const EditEvent& event = model().Events()[std::size_t(index)];
        const std::string line = "FX " + std::to_string(index + 1) + " " + FormatSeconds(event.Start()) + " s  " + event.Lane() +
                                 " \"" + event.Value("name") + "\"";
        ImGui::PushID(index);
        if (ImGui::Selectable(line.c_str())) chosen = index;
        ImGui::PopID();
    }
    ImGui::End();
    if (chosen >= 0) Select(chosen);
}

// The selected marker: its name and time, typed; and its deletion.
void ShowEditor::DrawMarkerPanel(int width, int height)
{
    BeginSidePanel("marker", width, height, TimelineHeight());
    const Marker marker = model().Markers()[std::size_t(selectedMarker_)];
    ImGui::Text("marker %d of %d", selectedMarker_ + 1, int(model().Markers().size()));
    ImGui::TextDisabled("Enter sets a value; kept in the script, the show ignores it");
    Marker changed = marker;
    char name[64];
    std::snprintf(name, sizeof name, "%s", marker.name.c_str());
    ImGui::SetNextItemWidth(150.0f);
    if (ImGui::InputText("name", name, sizeof name, ImGuiInputTextFlags_EnterReturnsTrue)) changed.name = name;
    fieldActive_ = fieldActive_ || ImGui::IsItemActive();
    char start[32];
    std::snprintf(start, sizeof start, "%s", FormatSeconds(marker.start).c_str());
    ImGui::SetNextItemWidth(150.0f);
    if (ImGui::InputText("start", start, sizeof start, ImGuiInputTextFlags_EnterReturnsTrue | ImGuiInputTextFlags_AutoSelectAll)) {
        const EventAttribute time{"start", "*", "", true};
        if (const std::string refusal = ValueRefusal(time, start); !refusal.empty() || !start[0])
            Say("not set: " + (start[0] ? refusal : std::string("a marker needs its start")));
        else
            changed.start = std::max(0.0, ScriptDouble(start));
    }
    fieldActive_ = fieldActive_ || ImGui::IsItemActive();
    const bool deleted = ImGui::Button("Delete marker");
    ImGui::End();
    std::string error;
    if (deleted) DeleteMarker();
    else if (!(changed == marker) && !model().SetMarker(selectedMarker_, changed, error)) Say("not set: " + error);
}

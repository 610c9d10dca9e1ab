#include "VEK_ShowEditor.h"

#include "show/VEK_DemoEngine.h"
#include "VEK_EventAttributes.h"
#include "VEK_EventTime.h"
#include "VEK_ImGuiGlue.h"
#include "VEK_ScriptNumber.h"
#include "VEK_ShowFiles.h"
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

}  // namespace

// Where a press on a block took hold of it, and the block as it was then.
struct ShowEditor::Drag {
    enum class Part { body, startEdge, endEdge } part;
    int index;
    float pressX;
    double start;
    double end;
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
        appliedRevision_ = model().Revision();
        appliedEvents_ = model().Events();
        appliedBpm_ = model().Bpm();
        status_ = "editing " + std::string(DemoEngine::kProjectFile);
        if (demo.musicEnabled && demo.musicFile[0]) waveform_.Start(demo.musicFile, kWaveBucketsPerSecond);
        OfferAutosave();
    }
    selected_ = -1;
    drag_.reset();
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
    theirs_ = autosaved.value_or("");
    theirKeys_ = autosavedKeys.value_or("");
    question_ = Question::autosave;
    const std::string files = autosaved && autosavedKeys ? script_.AutosavePath() + " and " + lanes_.Tracks().AutosavePath()
                              : autosaved                ? script_.AutosavePath()
                                                         : lanes_.Tracks().AutosavePath();
    Say(files + (autosaved && autosavedKeys ? " hold" : " holds") + " edits that were not saved: R restores them, D discards them");
}

void ShowEditor::Close()
{
    if (!open_) return;
    RunShortcuts(answered_);   // typed before the closing: they act now
    open_ = false;
    wantsKeyboard_ = false;
    drag_.reset();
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
    const bool outsideFields = (control && (key == 'C' || key == 'V')) || key == kEscapeKey ||
                               (key == kDeleteKey && (selected_ >= 0 || lanes_.HasSelection()));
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
        case 'D':
            if (selected_ >= 0) Select(model().Duplicate(selected_));
            break;
        case 'C': CopySelected(); break;
        case 'V': Paste(); break;
        case kDeleteKey:
            if (selected_ >= 0) model().Delete(selected_);
            else SayIfDone(lanes_.DeleteSelected());
            Select(-1);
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

void ShowEditor::CopySelected()
{
    // Keys are copied when they are what is selected.
    if (selected_ < 0 && lanes_.HasSelection()) {
        keysCopied_ = true;
        return SayIfDone(lanes_.Copy());
    }
    if (selected_ < 0) return Say("nothing is selected to copy");
    keysCopied_ = false;
    copied_ = model().Events()[std::size_t(selected_)];
    Say("copied FX " + std::to_string(selected_ + 1) + " (" + copied_->Lane() + " \"" + copied_->Value("name") + "\")");
}

// The copy starts at the play head, on the beat, with the hold it had.
void ShowEditor::Paste()
{
    if (keysCopied_) return SayIfDone(lanes_.Paste(playHead_));
    if (!copied_) return Say("nothing is copied to paste");
    const TempoGrid grid(model().Bpm() > 0.0 ? model().Bpm() : TempoGrid::kDefaultBpm);
    const double start = grid.Snap(playHead_);
    EditEvent pasted = *copied_;
    if (pasted.Find("end")) pasted.Set("end", FormatSeconds(start + pasted.End() - pasted.Start()));
    pasted.Set("start", FormatSeconds(start));
    const int index = model().Add(pasted);
    if (index < 0) return Say("the script's engineDEMO closes itself: nothing can be added to it");
    Select(index);
    Say("pasted FX " + std::to_string(index + 1) + " at " + FormatSeconds(start) + " s");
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
    const std::string tracksRefused = SaveTracks();
    // A file another program changed since it was read is not overwritten unasked.
    if (std::optional<std::string> theirs = script_.ChangedOnDisk()) {
        theirs_ = std::move(*theirs);
        question_ = Question::changedOnDisk;
        saveAfterAnswer_ = true;
        Say(std::string(DemoEngine::kProjectFile) + " was changed by another program: T takes theirs, K keeps these edits");
        return;
    }
    std::string error;
    if (script_.Save(error))
        Say("saved " + std::string(DemoEngine::kProjectFile) + " (as it was before the editing: " +
            DemoEngine::kProjectFile + "~)");
    else
        Say("not saved: " + error);
    if (!tracksRefused.empty()) Say(tracksRefused);   // the status line ends on what is still unsaved
}

// The tracks file, when its keys were edited; one another program changed is not replaced.
// The refusal, or empty.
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
    if (!script_.IsOpen()) return DiskChange::none;
    std::optional<std::string> theirs = script_.ChangedOnDisk();
    if (!theirs) return DiskChange::none;
    if (!script_.Modified()) {
        std::string error;
        if (script_.TakeTheirs(*theirs, error)) {
            Say("took in " + std::string(DemoEngine::kProjectFile) + " as another program saved it");
            return DiskChange::taken;
        }
        Say("the editor cannot take in " + std::string(DemoEngine::kProjectFile) + ": " + error);
    }
    theirs_ = std::move(*theirs);
    question_ = Question::changedOnDisk;
    saveAfterAnswer_ = false;
    Say(std::string(DemoEngine::kProjectFile) + " was changed by another program: T takes theirs, K keeps these edits");
    return DiskChange::asked;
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
    case Question::changedOnDisk:
        if (answer == 'T') {
            if (script_.TakeTheirs(theirs_, error)) {
                Say("took " + std::string(DemoEngine::kProjectFile) + " as the other program saved it (Ctrl+Z has these edits back)");
                requests.reloadShow = true;
            } else {
                Say("the editor cannot take " + std::string(DemoEngine::kProjectFile) + ": " + error);
            }
        } else {
            script_.KeepMine(theirs_);
            Say("these edits are kept; a save replaces the other program's " + std::string(DemoEngine::kProjectFile));
            if (saveAfterAnswer_) Save();
        }
        saveAfterAnswer_ = false;
        break;
    case Question::autosave:
        if (answer == 'R' && (theirs_.empty() || script_.Restore(theirs_, error)) &&
            (theirKeys_.empty() || lanes_.Tracks().Restore(theirKeys_, error))) {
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
    theirs_.clear();
    theirKeys_.clear();
}

// A new flash at the play head, on the beat, without a hold.
void ShowEditor::AddEvent(const DemoEngine& demo)
{
    const TempoGrid grid(model().Bpm() > 0.0 ? model().Bpm() : TempoGrid::kDefaultBpm);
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
    playHead_ = demo.sound.Position();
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
    if (selected_ >= model().Count()) Select(-1);
    if (selected_ >= 0) DrawEventPanel(demo, width, height);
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
    if (ImGui::Button("Duplicate") && selected_ >= 0) Select(model().Duplicate(selected_));
    ImGui::SameLine();
    if (ImGui::Button("Delete") && selected_ >= 0) {
        model().Delete(selected_);
        Select(-1);
    }
    ImGui::SameLine();
    double bpm = model().Bpm() > 0.0 ? model().Bpm() : TempoGrid::kDefaultBpm;
    ImGui::SetNextItemWidth(70.0f);
    if (ImGui::InputDouble("bpm", &bpm, 0.0, 0.0, "%.2f", ImGuiInputTextFlags_EnterReturnsTrue))
        model().SetBpm(TempoGrid(bpm).Bpm());
    fieldActive_ = fieldActive_ || ImGui::IsItemActive();
    ImGui::SameLine();
    ImGui::Text("%.2f / %.2f s", double(demo.sound.Position()), double(demo.sound.lengthSeconds));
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
    const TempoGrid grid(model().Bpm() > 0.0 ? model().Bpm() : TempoGrid::kDefaultBpm);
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
    for (int i = 0; i < model().Count(); ++i) {
        const EditEvent& event = model().Events()[std::size_t(i)];
        const int lane = LaneIndex(event.Lane());
        if (lane < 0) continue;
        ImVec2 min, max;
        canvas.Block(event, lane, min, max);
        if (max.x < canvas.origin.x || min.x > canvas.origin.x + canvas.size.x) continue;
        canvas.draw->AddRectFilled(min, max, kLanes[lane].colour);
        if (!TimeProblem(event, canvas.musicSeconds).empty())
            canvas.draw->AddRect(min, max, kOutOfTimeColour, 0.0f, 0, 2.0f);
        if (i == selected_) canvas.draw->AddRect(min, max, IM_COL32(255, 255, 255, 255), 0.0f, 0, 2.0f);
        const std::string label = event.Value("name");
        canvas.draw->PushClipRect(min, ImVec2(std::max(max.x, min.x + 60.0f), max.y), true);
        canvas.draw->AddText(ImVec2(min.x + 2.0f, min.y - 1.0f), IM_COL32(255, 255, 255, 255), label.c_str());
        canvas.draw->PopClipRect();
    }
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
        int hit = -1;
        Drag::Part part = Drag::Part::body;
        for (int i = model().Count() - 1; i >= 0 && hit < 0; --i) {
            const EditEvent& event = model().Events()[std::size_t(i)];
            const int lane = LaneIndex(event.Lane());
            if (lane < 0) continue;
            ImVec2 min, max;
            canvas.Block(event, lane, min, max);
            if (mouse.x < min.x || mouse.x > max.x || mouse.y < min.y || mouse.y > max.y) continue;
            hit = i;
            if (event.HasHold() && max.x - min.x > 3.0f * kEdgeGrip) {
                if (mouse.x >= max.x - kEdgeGrip) part = Drag::Part::endEdge;
                else if (mouse.x <= min.x + kEdgeGrip) part = Drag::Part::startEdge;
            }
        }
        if (hit >= 0) {
            Select(hit);
            lanes_.ClearSelection();
            const EditEvent& event = model().Events()[std::size_t(hit)];
            std::fprintf(stderr, "demo: editor: FX %d selected (%s \"%s\" at %s s)\n", hit + 1, event.Lane().c_str(),
                         event.Value("name").c_str(), FormatSeconds(event.Start()).c_str());
            drag_ = std::make_unique<Drag>(Drag{part, hit, mouse.x, event.Start(), event.End()});
            model().BeginGesture();
        } else if (mouse.x >= canvas.origin.x + kLaneLabelWidth) {
            requests.seekTo = std::max(0.0, canvas.Seconds(mouse.x));
        }
    }
    // The release counts where it happens, however few frames the drag lasted.
    if (drag_) DragTo(io.MousePos.x);
    if (drag_ && !ImGui::IsItemActive()) {
        model().EndGesture();
        drag_.reset();
    }
}

// Beats snap the dragged time; Shift leaves the grid.
void ShowEditor::DragTo(float mouseX)
{
    Drag& drag = *drag_;
    if (!drag.moved && std::fabs(mouseX - drag.pressX) < kDragThreshold) return;
    drag.moved = true;
    const TempoGrid grid(model().Bpm() > 0.0 ? model().Bpm() : TempoGrid::kDefaultBpm);
    const bool offGrid = ImGui::GetIO().KeyShift;
    const double delta = double(mouseX - drag.pressX) / pixelsPerSecond_;
    switch (drag.part) {
    case Drag::Part::body: drag.index = model().Move(drag.index, grid.Place(drag.start + delta, offGrid)); break;
    case Drag::Part::startEdge: drag.index = model().SetStart(drag.index, grid.Place(drag.start + delta, offGrid)); break;
    case Drag::Part::endEdge: model().SetEnd(drag.index, grid.Place(drag.end + delta, offGrid)); break;
    }
    Select(drag.index);
}

void ShowEditor::DrawEventPanel(const DemoEngine& demo, int width, int height)
{
    ImGui::SetNextWindowPos(ImVec2(float(width) - kSidePanelWidth, 0.0f));
    ImGui::SetNextWindowSize(ImVec2(kSidePanelWidth, float(height) - TimelineHeight()));
    // Appearing, it must not take the focus: that would end the drag that selected the event.
    ImGui::Begin("event", nullptr, ImGuiWindowFlags_NoMove | ImGuiWindowFlags_NoResize | ImGuiWindowFlags_NoSavedSettings |
                                       ImGuiWindowFlags_NoCollapse | ImGuiWindowFlags_NoFocusOnAppearing);
    const EditEvent event = model().Events()[std::size_t(selected_)];
    ImGui::Text("FX %d of %d: %s", selected_ + 1, model().Count(), event.Lane().c_str());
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
            Select(model().Move(selected_, ScriptDouble(value)));   // a typed start moves the hold along, as a drag does
        } else {
            Select(model().SetAttribute(selected_, attribute.name, value));
        }
        ImGui::PushStyleColor(ImGuiCol_Text, IM_COL32(160, 160, 170, 255));
        ImGui::TextWrapped("%s", attribute.meaning);
        ImGui::PopStyleColor();
    }
    ImGui::End();
}

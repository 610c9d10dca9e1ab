// Authoring: what a demo maker has while writing a show, over the frame loop: pausing and
// stepping, jumps, the time bar, the show editor, and reading the script again when it is
// saved (--watch). The frame loop owns one, hands it the keys meant for it, and moves the
// show's time when it asks (ShowTime).
#pragma once

#include "VEK_HeldFrame.h"
#include "VEK_ScriptWatch.h"
#include "show/VEK_DrawnState.h"
#include "show/VEK_DrawnStateCache.h"
#include "authoring/VEK_ShowEditor.h"
#include "authoring/VEK_TimeBar.h"

#include <chrono>
#include <cstdint>
#include <memory>
#include <string>

class DemoEngine;

// How authoring moves the show's time; the frame loop does it.
class ShowTime {
public:
    // What the frames before the time leave (layers' trails, lights' glows): drawn unseen
    // over the last second (two while a layer captures), or kept from a run that stood
    // there (DrawnState).
    enum class FramesBefore { drawn, kept };
    // Runs the show unseen from its start to `seconds`, so that events, fades and the 3D
    // scenes stand where a run from the start has them.
    virtual void SeekTo(double seconds, FramesBefore before) = 0;
    // One pass of show time, unseen: due events, the clock, the update tick.
    virtual void RunOnePass() = 0;

protected:
    ~ShowTime() = default;
};

class Authoring {
public:
    // The authoring keys: pressed once, they act once (the key table's keys act while held).
    // The arrows move the free camera, so the jumps sit on the bracket keys.
    static constexpr int kPauseKey = 0x20;       // Space
    static constexpr int kStepKey = 0xBE;        // .
    static constexpr int kJumpBackKey = 0xDB;    // [
    static constexpr int kJumpAheadKey = 0xDD;   // ]
    static constexpr int kTimeBarKey = 0x09;     // Tab

    // enabled: the authoring keys act (an interactive show, --watch or --edit).
    // framesPerSecond: the frame rate on the virtual clock (0: the real clock), by which
    // a key track's pause counts its hold.
    Authoring(DemoEngine& demo, ShowTime& time, bool enabled, double framesPerSecond);

    bool Enabled() const { return enabled_; }
    bool Paused() const { return paused_; }
    // holdPicture: the picture to hold is drawn now (otherwise by a seek that follows).
    void SetPaused(bool paused, bool holdPicture = true);
    // The scenes start anew and the show runs unseen to `seconds` (a paused show holds the
    // picture there), as a jump does.
    void Seek(double seconds) { JumpTo(seconds); }
    // Starts watching the script and the files it names; says so when it cannot.
    void StartWatch();
    void ToggleEditor();
    // Gives the editor up and lets the clock run (the show's end).
    void Release();

    // A key typed by the maker: true when the editor took it (the show does not see it).
    // Escape with unsaved edits is the editor's (it asks), also while it is closed.
    bool TakeEditorKey(int key, bool control, bool shift);
    // Before the player quits (the window's closing): true says the editor decides (it
    // asks when there are unsaved edits), and the player goes on meanwhile.
    bool AskBeforeQuit();
    // The editor ends the player: Save or Discard answered, or nothing was unsaved.
    bool EditorQuits() const { return editorQuits_; }
    bool EditorQuitByEscape() const { return editorQuitByEscape_; }   // else the window's closing
    // An editing session is on (the editor read the script): the music's end pauses the
    // show there instead of ending it.
    bool Editing() const { return editor_.Loaded(); }
    void OnKey(int key, bool shift);
    // Keys pressed by the key track.
    void OnTrackTimeBarKey() { trackTimeBar_ = !trackTimeBar_; }
    // A pause pressed by the track on a playing show lasts the press's hold.
    void OnTrackPause(float hold);
    static bool IsAuthoringKey(int key);

    // At the start of a pass: the pointer freed while paused or editing, what the editor
    // asked for in the last one, and a script saved meanwhile read again.
    void HandleEditorRequests();
    void ReloadOnChange();
    // A seek is starting: the key track's time bar is as the track has it from the start.
    void OnSeekStart() { trackTimeBar_ = false; }
    // The show's picture now, held while paused; after a run that did not draw the frames
    // before (kept), only when the kept state fits the run.
    void HoldFrame(ShowTime::FramesBefore before = ShowTime::FramesBefore::drawn);
    // Before a playing frame is drawn: the first after a pause is drawn where the held
    // frame was, and starts from what the frames before that one left, as the held one did.
    void StartFromHeldFrame();
    // The next frame starts from a state kept by another run that fits this one.
    void ContinueFrom(const DrawnState& state);
    // Held frames drawn anew leave their states in `cache` too (null: nowhere).
    void KeepHeldFramesIn(DrawnStateCache* cache) { heldStates_ = cache; }

    // A paused pass: the held picture, then the time bar; after it is presented, the
    // key track's pause ends when its hold is over.
    void DrawHeldFrame() { held_.Draw(); }
    void AfterPausedFrame();
    void DrawTimeBar();
    // Over the finished and captured frame.
    void DrawEditor();

private:
    bool TimeBarShown() const { return userTimeBar_ != trackTimeBar_; }
    bool TrackPauseOver();
    void StepPaused();
    // The scenes start anew, and the show runs unseen to `seconds`.
    void JumpTo(double seconds);
    // The edited events seen where the show stands: when what it drew before can be kept
    // (see DrawnState), only show time is run again, else it jumps there.
    void ShowEditedEvents();
    ScriptWatch::Changes SettledChanges(ScriptWatch::Changes changes);
    void Reload(const ScriptWatch::Changes& changes);
    void RebuildShaders();
    // The editor's script read as the show's: its events anew (the show is then run again
    // from its start to the time it stands at, as a jump does). False when it does not parse.
    bool ReadEditedEvents();
    void FreePointerWhileAuthoring();
    // The window's title says when there are unsaved edits.
    void MarkTitle();
    // The camera recorder's line naming a camera file goes into the editor's script.
    static bool NameCameraFile(const char* sceneName, const char* cameraFile, char* error, int errorSize, void* user);

    DemoEngine& demo_;
    ShowTime& time_;
    const bool enabled_;
    const double framesPerSecond_;
    bool paused_ = false;
    HeldFrame held_;
    DrawnStateCache* heldStates_ = nullptr;
    DrawnState drawnBefore_;                     // taken before each held frame is drawn
    TimeBar timeBar_;
    ShowEditor editor_;
    ShowEditor::Requests editorRequests_;        // acted on at the start of the next pass
    bool editorQuits_ = false;
    bool editorQuitByEscape_ = false;
    std::string title_;                          // the window's own title, without the mark
    bool titleMarked_ = false;
    bool pointerAllowed_ = true;                 // the free camera may capture the pointer
    std::unique_ptr<ScriptWatch> watch_;         // --watch
    ScriptWatch::Changes pendingChanges_;        // saved while the script was read
    bool musicChanged_ = false;                  // waiting for a script that reads
    // The time bar is on when the author's Tab presses and the track's disagree, so a
    // start or a jump shows it as the track has it there without losing the author's choice.
    bool userTimeBar_ = false;
    bool trackTimeBar_ = false;
    // A pause pressed by the track lasts the press's hold.
    bool trackPause_ = false;
    float trackPauseHold_ = 0.0f;
    uint64_t trackPauseFrames_ = 0;
    std::chrono::steady_clock::time_point trackPauseStart_;
};

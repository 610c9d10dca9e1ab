// The player's frame loop: draws and presents frames, fires the due events, runs the
// interactive timeline and the update tick, until Escape, the window's closing or the end
// of the music. Around that it offers what a demo maker needs while authoring a show
// (pausing, stepping, jumping, the time bar, reading the script again when it is saved)
// and records the show frame by frame for --render, --capture-png and --capture.
#pragma once

#include "record/VEK_FrameCapture.h"
#include "VEK_HeldFrame.h"
#include "show/VEK_KeyTrack.h"
#include "VEK_Player.h"
#include "VEK_ScriptWatch.h"
#include "authoring/VEK_ShowEditor.h"
#include "record/VEK_ShowRecorder.h"
#include "VEK_StepClock.h"
#include "authoring/VEK_TimeBar.h"

#include <chrono>
#include <cstdint>
#include <memory>
#include <vector>

class DemoEngine;

class FrameLoop {
public:
    FrameLoop(const PlayerOptions& options, const KeyTrack& keys, PlayerReport& report, DemoEngine& demo,
              PlayerObserver* observer);

    // Gets ready once the music has started: the start time, the recording, the watch on
    // the script. False when the recording cannot start (the reason is printed).
    bool Begin();
    void Run();
    // Completes the recording; false when it failed (the reason is printed).
    bool End();

private:
    void Pass();
    void PlayingPass();
    void PausedPass();
    void RenderStep();
    bool MusicOver() const;
    void RunUnseen();
    void FireDueEvent();
    bool EscapePressed();
    void Present();
    void DrawOverlay();
    void AdvanceClock();
    void UpdateTickStep();
    // The timeline's steps that fell due (60 a second of show time), each with the key
    // track's presses of its time.
    void RunTimelineSteps();
    void OnTrackKey(int key, bool down, float hold);
    void HandleTrackKeys();

    // Authoring.
    void OnKeyPressed(int key);
    void OnAuthoringKey(int key, bool shift);
    // holdPicture: the picture to hold is drawn now (otherwise by a seek that follows).
    void SetPaused(bool paused, bool holdPicture = true);
    bool TrackPauseOver();
    bool TimeBarShown() const { return userTimeBar_ != trackTimeBar_; }
    void HoldFrame();
    void StepPaused();
    // Runs the show from its start to `seconds` unseen, so that events and fades stand
    // where a run from the start has them; with `advanceScenes` the 3D scenes are
    // animated along.
    void SeekTo(double seconds, bool advanceScenes);
    // A jump by key: the scenes start anew and run unseen to `seconds` with the show.
    void JumpTo(double seconds);
    void ReloadOnChange();
    ScriptWatch::Changes SettledChanges(ScriptWatch::Changes changes);
    void Reload(const ScriptWatch::Changes& changes);
    uint64_t ExpectedFrames() const;

    // The show editor.
    void ToggleEditor();
    void DrawEditor();
    void HandleEditorRequests();
    // The editor's script read as the show's: its events anew (the show is then run again
    // from its start to the time it stands at, as a jump does). False when it does not parse.
    bool ReadEditedEvents();

    const PlayerOptions& options_;
    PlayerReport& report_;
    DemoEngine& demo_;
    PlayerObserver* observer_;
    UpdateTick tick_;
    FrameCapture capture_;                       // --capture while playing
    KeyTrack keys_;                              // --keys
    std::unique_ptr<ShowRecorder> recorder_;     // a recorded show
    std::unique_ptr<ScriptWatch> watch_;         // --watch
    ScriptWatch::Changes pendingChanges_;        // saved while the script was read
    bool musicChanged_ = false;                  // waiting for a script that reads
    HeldFrame held_;
    TimeBar timeBar_;
    ShowEditor editor_;
    ShowEditor::Requests editorRequests_;      // acted on at the start of the next pass
    const bool authoring_;                       // the authoring keys act
    const int passesPerFrame_;                   // a recorded show draws one pass in so many
    const int passRate_;                         // passes a second on the virtual clock; 0: real clock
    uint64_t passes_ = 0;                        // passes on the virtual clock since the show's start
    int passesSinceDrawn_ = 0;
    bool paused_ = false;
    bool done_ = false;

    // The timeline and the key track step by show time, so a held key acts as often at
    // any frame rate and a one-frame press acts once.
    StepClock timelineSteps_;
    uint64_t timelineRuns_ = 0;
    const KeyTrack::Sink trackSink_;
    struct TrackPress {
        int key;
        bool shift;
        float hold;
    };
    std::vector<TrackPress> trackPresses_;       // authoring keys from the track, acted on after the step
    bool replaying_ = false;                     // show time is being run unseen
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

// The player's frame loop: draws and presents frames, fires the due events, runs the
// interactive timeline and the update tick, until Escape, the window's closing or the end
// of the music. It moves the show's time for authoring (VEK_Authoring: pausing, stepping,
// jumping, the time bar, the editor, reading the script again when it is saved) and
// records the show frame by frame for --render, --capture-png and --capture.
#pragma once

#include "VEK_Authoring.h"
#include "VEK_Player.h"
#include "VEK_StepClock.h"
#include "VEK_TrackSync.h"
#include "record/VEK_FrameCapture.h"
#include "record/VEK_ShowRecorder.h"
#include "show/VEK_DrawnStateCache.h"
#include "show/VEK_KeyTrack.h"

#include <cstdint>
#include <memory>
#include <vector>

class DemoEngine;

class FrameLoop final : private ShowTime {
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
    void StartSync();
    void SeekToStartTime();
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

    // ShowTime: moving the show's time for authoring (and for a start time).
    void SeekTo(double seconds, FramesBefore before) override;
    void RunOnePass() override;
    // How the frames before a sought time are drawn.
    enum class WarmUp {
        none,          // not at all: the frame there starts from a kept state (FramesBefore::kept)
        drawnSecond,   // the second before the time is drawn (two while a layer captures)
        waitForKept,   // unseen while a kept state may still fit the run; drawn from the last that fits
        fromKeptAt,    // drawn from the kept state at a time a run before found it fitting
    };
    // Runs the show from its start to `target`, drawing the frames before it as `warmUp`
    // says. False when the kept states it waited for did not fit after all: `fitAt` is then
    // the last time a kept state fitted (or negative), and the show must run again.
    bool RunFromStartTo(float target, WarmUp warmUp, float& fitAt);
    // Waiting for a kept state, at a pass of the warm-up before `target`: putBack when the
    // state where the show stands is put back and the frames from it are to be drawn.
    enum class Wait { on, putBack, lost };
    Wait WaitForKeptState(float target, float& fitAt);
    bool DueWarmUpFrame(uint64_t step, uint64_t& drawnMicros) const;
    uint64_t ExpectedFrames() const;

    const PlayerOptions& options_;
    PlayerReport& report_;
    DemoEngine& demo_;
    PlayerObserver* observer_;
    UpdateTick tick_;
    FrameCapture capture_;                       // --capture while playing
    KeyTrack keys_;                              // --keys
    std::unique_ptr<ShowRecorder> recorder_;     // a recorded show
    const int passesPerFrame_;                   // a recorded show draws one pass in so many
    const int passRate_;                         // passes a second on the virtual clock; 0: real clock
    uint64_t passes_ = 0;                        // passes on the virtual clock since the show's start
    int passesSinceDrawn_ = 0;
    bool done_ = false;
    Authoring authoring_;
    std::unique_ptr<TrackSync> sync_;            // --sync

    // The timeline and the key track step by show time, so a held key acts as often at
    // any frame rate and a one-frame press acts once.
    StepClock timelineSteps_;
    uint64_t timelineRuns_ = 0;
    const KeyTrack::Sink trackSink_;
    // The time of the timeline step whose key presses come next: before the first of them the
    // scenes take the updates due by then, so that a key moves the scenes from its time on at
    // any frame rate. Negative outside a step (a jump's releases).
    double stepAt_ = -1.0;
    struct TrackPress {
        int key;
        bool shift;
        float hold;
    };
    std::vector<TrackPress> trackPresses_;       // authoring keys from the track, acted on after the step
    bool replaying_ = false;                     // show time is being run unseen

    // What drawn frames left, kept along the show while a maker works on it (jumps, edits):
    // kept from the frames played on the virtual clock, from the frame a jump lands on, and
    // from the frames drawn after a kept state was put back.
    DrawnStateCache drawnStates_;
    const bool mayKeepDrawnStates_;              // authoring and not recording
    bool keepsDrawnStates_;                      // from the start with --edit, --watch, --sync; else from a jump
    bool keepNextFrame_ = false;                 // the frame a jump landed on
    bool begun_ = false;                         // past the start time's seek: a seek is a maker's jump
};

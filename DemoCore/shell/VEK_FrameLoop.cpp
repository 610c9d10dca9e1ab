#include "VEK_FrameLoop.h"

#include "show/VEK_DemoEngine.h"
#include "vekEngineFW.h"
#include "vekPlatform.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

namespace {
constexpr int kEscapeKey = 27;

constexpr int kShiftKey = 0x10;
constexpr int kControlKey = 0x11;

// Show time run unseen and frame steps on the real clock go in steps of these.
constexpr uint64_t kUnseenStepMicros = 4000;       // 250 passes a second, as the batch show runs
constexpr uint64_t kLiveFrameStepMicros = 16667;   // one frame at 60 frames a second
// A paused show on the real clock looks for keys this often instead of spinning.
constexpr uint32_t kPausedPassMs = 10;
// Show time run unseen draws its last second (unshown, see DemoEngine::DrawUnseenFrame):
// what the engine learns only from drawn frames (whether a light is hidden, for its glow
// and its blocklight dimming) and the trails in layers then stand as in a straight run.
constexpr float kWarmUpSeconds = 1.0f;
// ... and its last two while a layer or the glow captures: where a capture is bright, its
// trails and radial blur keep what frames left for longer than a second (in the sample
// show up to 1.3 s).
constexpr float kCapturingWarmUpSeconds = 2.0f;
constexpr uint64_t kWarmUpFrameMicros = 16000;   // on the real clock: about 60 frames a second

// Microseconds of pass n at `rate` passes a second: they add up to whole seconds exactly.
uint64_t PassMicros(uint64_t n, int rate)
{
    return (n + 1) * 1000000u / unsigned(rate) - n * 1000000u / unsigned(rate);
}
}  // namespace

FrameLoop::FrameLoop(const PlayerOptions& options, const KeyTrack& keys, PlayerReport& report, DemoEngine& demo,
                     PlayerObserver* observer)
    : options_(options), report_(report), demo_(demo), observer_(observer),
      capture_(options.Offline() ? std::string() : options.captureFolder, options.captureEvery), keys_(keys),
      passesPerFrame_(options.Offline() ? PassesPerRecordedFrame(options.fps) : 1),
      passRate_(options.Offline() ? options.fps * PassesPerRecordedFrame(options.fps) : options.fixedFps),
      authoring_(demo, *this, demo.interactive || options.watch || options.edit || options.sync,
                 passRate_ > 0 ? double(passRate_) / passesPerFrame_ : 0.0),
      trackSink_([this](int key, bool down, float hold) { OnTrackKey(key, down, hold); }),
      mayKeepDrawnStates_(authoring_.Enabled() && !options.Offline()),
      keepsDrawnStates_(mayKeepDrawnStates_ && (options.edit || options.watch || options.sync))
{
    trackPresses_.reserve(8);
    if (keepsDrawnStates_) authoring_.KeepHeldFramesIn(&drawnStates_);
}

bool FrameLoop::Begin()
{
    // The editor opens on a paused show; paused before the start time is sought, it stands
    // exactly there.
    if (options_.edit) authoring_.SetPaused(true, options_.startSeconds < 0.0);
    if (options_.startSeconds >= 0.0) SeekToStartTime();
    if (options_.watch) authoring_.StartWatch();
    if (options_.edit) authoring_.ToggleEditor();
    if (options_.sync) StartSync();
    if (!options_.Offline()) return true;
    if (!demo_.sound.stream && !demo_.MusicMissing() && options_.frames < 0) {
        std::fprintf(stderr, "demo: a show without music never ends: give --frames to record it.\n");
        return false;
    }
    int width = 0, height = 0;
    plat::WindowSize(width, height);
    std::string error;
    recorder_ = ShowRecorder::Start(RecordRequestOf(options_), demo_.sound, demo_.musicEnabled ? demo_.musicFile : nullptr, width,
                                    height, error);
    if (!recorder_) {
        std::fprintf(stderr, "demo: %s\n", error.c_str());
        return false;
    }
    recorder_->ExpectFrames(ExpectedFrames());
    return true;
}

// On the real clock the engine's clocks started as it began to load, and loading and the
// start of the music took real time: its scenes stand ahead of the show by that much, where
// a recording's (on the virtual clock) and a jump's engine (started anew on a held clock)
// stand exactly the start's pause ahead. So the start time starts them anew too.
void FrameLoop::SeekToStartTime()
{
    if (!plat::IsVirtualClock()) {
        plat::HoldClock(true);
        demo_.RestartScenes();
    }
    SeekTo(options_.startSeconds, FramesBefore::drawn);
}

// The frames the show lasts from here: to the end of its music (unless it loops), or
// the frame limit; 0 when neither says.
uint64_t FrameLoop::ExpectedFrames() const
{
    const SoundSystem& sound = demo_.sound;
    uint64_t frames = 0;
    if (sound.stream && !sound.loop)
        frames = uint64_t(std::ceil(std::max(0.0, double(sound.lengthSeconds) - sound.Position()) * options_.fps));
    if (options_.frames > 0 && (frames == 0 || uint64_t(options_.frames) < frames)) frames = uint64_t(options_.frames);
    return frames;
}

void FrameLoop::StartSync()
{
    SyncAddress address;
    std::string error;
    ParseSyncAddress(options_.syncAddress, address, error);   // checked with the command line
    sync_ = std::make_unique<TrackSync>(demo_, authoring_);
    if (!sync_->Start(address)) sync_.reset();
}

void FrameLoop::Run()
{
    begun_ = true;
    while (!done_) Pass();
}

bool FrameLoop::End()
{
    authoring_.Release();
    return !recorder_ || recorder_->Finish();
}

void FrameLoop::Pass()
{
    authoring_.HandleEditorRequests();
    if (authoring_.EditorQuits()) {
        done_ = true;
        report_.endedByEscape = authoring_.EditorQuitByEscape();
        report_.endedByQuit = !report_.endedByEscape;
        return;
    }
    const plat::Message message = plat::PollMessage();
    if (message != plat::Message::none) {
        const int key = plat::PressedKey();
        unsigned char* keys = plat::KeyTable();
        if (message == plat::Message::quit) {
            // With unsaved edits the editor asks first.
            done_ = !authoring_.AskBeforeQuit();
            report_.endedByQuit = done_;
        } else if (key && authoring_.TakeEditorKey(key, keys[kControlKey] != 0, keys[kShiftKey] != 0)) {
            keys[key] = 0;   // the editor's key: the show's keys do not see it
        } else if (authoring_.Enabled()) {
            authoring_.OnKey(key, keys[kShiftKey] != 0);
        }
        return;
    }
    authoring_.ReloadOnChange();
    if (sync_) sync_->Pass();
    if (authoring_.Paused()) PausedPass();
    else PlayingPass();
}

void FrameLoop::PlayingPass()
{
    if (recorder_ && MusicOver()) {
        done_ = true;
        report_.endedByMusic = true;
        return;
    }
    // A recorded show draws one pass in passesPerFrame_; the others run unseen.
    const bool drawn = passesSinceDrawn_ == 0;
    passesSinceDrawn_ = (passesSinceDrawn_ + 1) % passesPerFrame_;
    if (!drawn) RunUnseen();
    else if (plat::IsActive()) RenderStep();
    if (EscapePressed()) return;   // nothing more is presented in this pass
    if (drawn) Present();
    AdvanceClock();
    RunTimelineSteps();
    UpdateTickStep();
}

void FrameLoop::PausedPass()
{
    authoring_.DrawHeldFrame();
    DrawOverlay();
    // No engine update runs while paused: F11 is read here, so that it lets the pointer go.
    vekReadCameraSwitch();
    if (EscapePressed()) return;
    Present();
    authoring_.AfterPausedFrame();
    if (!plat::IsVirtualClock()) plat::Sleep(kPausedPassMs);
}

void FrameLoop::RenderStep()
{
    demo_.PrepareFrame();
    authoring_.StartFromHeldFrame();
    // On the real clock only a jump lands on times a run again reaches (its passes).
    if (keepsDrawnStates_ && (passRate_ > 0 || keepNextFrame_)) drawnStates_.KeepIfDue(demo_);
    keepNextFrame_ = false;
    demo_.DrawFrame();
    FireDueEvent();
    DrawOverlay();
}

// A recorded show ends with its music: a frame drawn at the music's end would last
// beyond it. (Played, the show ends on the update tick that sees the end.)
bool FrameLoop::MusicOver() const
{
    const SoundSystem& sound = demo_.sound;
    return sound.stream && !sound.loop && sound.stream->PositionBytes() == sound.lengthBytes;
}

// A pass of show time without its picture: the scenes move on and due events fire.
void FrameLoop::RunUnseen()
{
    demo_.AdvanceScenes();
    FireDueEvent();
}

// Fires the event that is due, noting how far the music had run past its time.
void FrameLoop::FireDueEvent()
{
    const int before = demo_.events.cursor;
    demo_.UpdateFrame();
    if (demo_.events.cursor <= before) return;
    const float lateMs = (demo_.sound.Position() - demo_.events.entries[demo_.events.cursor - 1].start) * 1000.0f;
    if (lateMs > report_.latestEventMs) report_.latestEventMs = lateMs;
}

bool FrameLoop::EscapePressed()
{
    if (!plat::KeyTable()[kEscapeKey]) return false;
    done_ = true;
    report_.endedByEscape = true;
    return true;
}

void FrameLoop::DrawOverlay() { authoring_.DrawTimeBar(); }

void FrameLoop::Present()
{
    int width = 0, height = 0;
    plat::WindowSize(width, height);
    if (recorder_) recorder_->Record(demo_.sound, width, height, authoring_.Paused());
    else capture_.Frame(report_.presentedFrames + 1, width, height);
    if (observer_) observer_->FrameReady(demo_, report_.presentedFrames + 1);
    authoring_.DrawEditor();   // over the finished and captured frame
    plat::SwapWindow();
    ++report_.presentedFrames;
    if (options_.frames >= 0 && report_.presentedFrames >= uint64_t(options_.frames)) {
        done_ = true;
        report_.endedByFrameLimit = true;
    }
    if (recorder_ && recorder_->Failed()) done_ = true;
}

void FrameLoop::AdvanceClock()
{
    if (passRate_ > 0) plat::AdvanceClock(PassMicros(passes_++, passRate_));
}

// Every tick that fell due since the last pass: fades keep their pace at any frame rate.
void FrameLoop::UpdateTickStep()
{
    while (tick_.Due(static_cast<float>(plat::TickCount()), demo_.updateRate)) {
        ++report_.updateTicks;
        const bool musicEnded = demo_.CheckMusic();
        // While editing, the end of the music pauses the show there: the maker's edits
        // stay, and Escape asks about them.
        if (musicEnded && authoring_.Editing() && !recorder_ && !replaying_) {
            authoring_.SetPaused(true);
            return;
        }
        if (musicEnded) {
            done_ = true;
            report_.endedByMusic = true;
        }
        demo_.StepEffects();
        if (musicEnded) return;
    }
}

void FrameLoop::RunTimelineSteps()
{
    const int steps = timelineSteps_.Due(demo_.sound.Position(), StepClock::kStepsPerSecond);
    const int64_t last = timelineSteps_.Index();
    for (int step = 0; step < steps; ++step) {
        const double at = double(last - steps + 1 + step) / StepClock::kStepsPerSecond;
        stepAt_ = at;
        keys_.Apply(static_cast<float>(at), timelineRuns_, &trackSink_);
        stepAt_ = -1.0;
        demo_.RunTimeline(plat::KeyTable());
        ++timelineRuns_;
    }
    HandleTrackKeys();
}

// The track's keys go straight into the key table; the authoring keys act after the
// timeline's steps, as a typed key acts in the next pass.
void FrameLoop::OnTrackKey(int key, bool down, float hold)
{
    if (stepAt_ >= 0.0) {
        demo_.AdvanceScenesTo(static_cast<float>(stepAt_));
        stepAt_ = -1.0;   // once a step
    }
    if (!Authoring::IsAuthoringKey(key)) {
        plat::KeyTable()[key] = down ? 1 : 0;
        return;
    }
    if (down) trackPresses_.push_back({key, plat::KeyTable()[kShiftKey] != 0, hold});
}

void FrameLoop::HandleTrackKeys()
{
    if (trackPresses_.empty()) return;
    std::vector<TrackPress> presses;
    presses.swap(trackPresses_);   // a jump below runs the timeline again
    for (const TrackPress& press : presses) {
        if (press.key == Authoring::kTimeBarKey) {
            authoring_.OnTrackTimeBarKey();
            continue;
        }
        // Show time run unseen neither pauses nor jumps.
        if (replaying_ || !authoring_.Enabled()) continue;
        if (press.key == Authoring::kPauseKey && !authoring_.Paused()) authoring_.OnTrackPause(press.hold);
        else authoring_.OnKey(press.key, press.shift);
    }
}

// ---- moving the show's time ---------------------------------------------------------

// One pass of show time unseen, as a paused show's step takes it.
void FrameLoop::RunOnePass()
{
    FireDueEvent();
    if (passRate_ > 0) AdvanceClock();
    else plat::AdvanceClock(kLiveFrameStepMicros);
    UpdateTickStep();
}

void FrameLoop::SeekTo(double seconds, FramesBefore before)
{
    plat::HoldClock(true);
    SoundSystem& sound = demo_.sound;
    sound.FollowClock(true);
    float target = static_cast<float>(std::max(0.0, seconds));
    sound.SeekSeconds(target);   // kept within the music as a start time is
    target = std::min(target, sound.Position());

    replaying_ = true;
    authoring_.OnSeekStart();
    // A jump or an edit: a maker is at work, and the states drawn frames leave are kept.
    if (mayKeepDrawnStates_ && begun_ && !keepsDrawnStates_) {
        keepsDrawnStates_ = true;
        authoring_.KeepHeldFramesIn(&drawnStates_);
    }
    WarmUp warmUp = WarmUp::none;
    if (before == FramesBefore::drawn)
        warmUp = keepsDrawnStates_ && !drawnStates_.Empty() ? WarmUp::waitForKept : WarmUp::drawnSecond;
    float fitAt = -1.0f;
    if (!RunFromStartTo(target, warmUp, fitAt)) {
        // The kept states waited for did not fit (an edit inside the warm-up): the
        // show runs again and draws from the last that did, or the whole warm-up.
        demo_.RestartScenes();
        RunFromStartTo(target, fitAt >= 0.0f ? WarmUp::fromKeptAt : WarmUp::drawnSecond, fitAt);
    }
    replaying_ = false;
    passesSinceDrawn_ = 0;
    keepNextFrame_ = true;
    if (authoring_.Paused()) {
        authoring_.HoldFrame(before);
        return;
    }
    sound.FollowClock(false);
    plat::HoldClock(false);
}

bool FrameLoop::RunFromStartTo(float target, WarmUp warmUp, float& fitAt)
{
    // From the start, as a run from the start goes: one pass after another, the key
    // track's presses with them.
    SoundSystem& sound = demo_.sound;
    float origin = std::min(demo_.startTime, target);
    sound.SeekSeconds(origin);
    demo_.RewindShow();
    tick_ = UpdateTick{};
    passes_ = 0;
    keys_.Seek(origin, &trackSink_);   // a press at the start time is pressed again
    timelineSteps_.Set(sound.Position());
    const float lastSecond = target - kWarmUpSeconds;
    const float lastCapturingSeconds = target - kCapturingWarmUpSeconds;
    bool drawing = false;             // every frame from here to the target is drawn
    bool fromKept = false;            // ... after a kept state was put back
    bool waited = false;              // passes of the warm-up went by undrawn
    uint64_t drawnMicros = 0;         // the real clock's time since the last drawn pass
    while (sound.Position() < target) {
        const uint64_t step = passRate_ > 0 ? PassMicros(passes_, passRate_) : kUnseenStepMicros;
        bool putBack = false;
        const float at = sound.Position();
        const bool warmingUp = at >= lastSecond || (at >= lastCapturingSeconds && demo_.CapturesFrames());
        if (warmingUp && !drawing) {
            if (warmUp == WarmUp::waitForKept) {
                const Wait wait = WaitForKeptState(target, fitAt);
                if (wait == Wait::lost && waited) return false;
                if (wait == Wait::lost) warmUp = WarmUp::drawnSecond;   // nothing kept here: no time lost
                putBack = wait == Wait::putBack;
                waited = waited || wait == Wait::on;
            } else if (warmUp == WarmUp::fromKeptAt) {
                putBack = sound.Position() >= fitAt;
            }
            drawing = warmUp == WarmUp::drawnSecond || putBack;
            fromKept = putBack;
            // Not from the run's first pass: the lights hold there what the start's frame
            // probed, as a straight run's do.
            if (drawing && !putBack && passes_ > 0) demo_.RestLightsOfDrawnScenes();
        }
        if (putBack || (drawing && DueWarmUpFrame(step, drawnMicros))) {
            drawnMicros = 0;
            demo_.PrepareFrame();
            if (putBack) {
                if (DrawnState* kept = drawnStates_.FittingHere(demo_)) kept->PutBack(demo_);
            } else if (fromKept) {
                drawnStates_.KeepIfDue(demo_);
            }
            demo_.DrawUnseenFrame();
        } else {
            demo_.AdvanceScenes();
        }
        demo_.UpdateFrame();
        plat::AdvanceClock(step);
        ++passes_;
        RunTimelineSteps();
        while (tick_.Due(static_cast<float>(plat::TickCount()), demo_.updateRate)) demo_.StepEffects();
    }
    if (warmUp != WarmUp::waitForKept || drawing) return true;
    // Waited to the target itself: a state kept there starts its frame, and none is drawn.
    if (const DrawnState* kept = drawnStates_.FittingHere(demo_)) {
        authoring_.ContinueFrom(*kept);
        return true;
    }
    return !waited;
}

// The latest kept state that fits is wanted: one that fits here is passed by while a later
// one may still fit, and remembered.
FrameLoop::Wait FrameLoop::WaitForKeptState(float target, float& fitAt)
{
    const bool fits = drawnStates_.FittingHere(demo_) != nullptr;
    const bool laterMayFit = drawnStates_.MayFitLater(demo_, target);
    if (fits) fitAt = demo_.sound.Position();
    if (fits && !laterMayFit) return Wait::putBack;
    if (fits || laterMayFit) return Wait::on;
    return Wait::lost;
}

bool FrameLoop::DueWarmUpFrame(uint64_t step, uint64_t& drawnMicros) const
{
    if (passRate_ > 0) return passes_ % uint64_t(passesPerFrame_) == 0;
    return (drawnMicros += step) >= kWarmUpFrameMicros;
}

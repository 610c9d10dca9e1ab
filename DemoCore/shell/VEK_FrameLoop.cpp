#include "VEK_FrameLoop.h"

#include "show/VEK_DemoEngine.h"
#include "vekPlatform.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <thread>

namespace {
constexpr int kEscapeKey = 27;

// The authoring keys: pressed once, they act once (the key table's keys act while held).
// The arrows move the free camera, so the jumps sit on the bracket keys.
constexpr int kShiftKey = 0x10;
constexpr int kPauseKey = 0x20;          // Space
constexpr int kStepKey = 0xBE;           // .
constexpr int kJumpBackKey = 0xDB;       // [
constexpr int kJumpAheadKey = 0xDD;      // ]
constexpr int kTimeBarKey = 0x09;        // Tab
constexpr int kControlKey = 0x11;
constexpr double kJumpSeconds = 5.0;
constexpr double kShortJumpSeconds = 1.0;

// Show time run unseen and frame steps on the real clock go in steps of these.
constexpr uint64_t kUnseenStepMicros = 4000;       // 250 passes a second, as the batch show runs
constexpr uint64_t kLiveFrameStepMicros = 16667;   // one frame at 60 frames a second
// A paused show on the real clock looks for keys this often instead of spinning.
constexpr uint32_t kPausedPassMs = 10;
// Show time run unseen draws its last second (unshown): what the engine learns only from
// drawn frames (whether a light is hidden, for its glow and its blocklight dimming) and the
// trails in layers then stand as in a straight run.
constexpr float kWarmUpSeconds = 1.0f;
constexpr uint64_t kWarmUpFrameMicros = 16000;   // on the real clock: about 60 frames a second
// Saves that come closer together than this (in real time) are read as one; a file that
// keeps changing is read after a second at most.
constexpr std::chrono::milliseconds kSettleTime{60};
constexpr std::chrono::milliseconds kLongestSettling{1000};
constexpr std::chrono::milliseconds kSettleLook{10};

bool IsAuthoringKey(int key)
{
    return key == kPauseKey || key == kStepKey || key == kJumpBackKey || key == kJumpAheadKey || key == kTimeBarKey;
}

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
      authoring_(demo.interactive || options.watch || options.edit),
      passesPerFrame_(options.Offline() ? PassesPerRecordedFrame(options.fps) : 1),
      passRate_(options.Offline() ? options.fps * PassesPerRecordedFrame(options.fps) : options.fixedFps),
      trackSink_([this](int key, bool down, float hold) { OnTrackKey(key, down, hold); })
{
    trackPresses_.reserve(8);
}

bool FrameLoop::Begin()
{
    // The editor opens on a paused show; paused before the start time is sought, it stands
    // exactly there.
    if (options_.edit) SetPaused(true, options_.startSeconds < 0.0);
    if (options_.startSeconds >= 0.0) SeekTo(options_.startSeconds, true);
    if (options_.watch) {
        watch_ = std::make_unique<ScriptWatch>(DemoEngine::kProjectFile);
        std::string error;
        if (!watch_->Start(error)) {
            std::fprintf(stderr, "demo: %s; --watch is off.\n", error.c_str());
            watch_.reset();
        }
    }
    if (options_.edit) ToggleEditor();
    if (!options_.Offline()) return true;
    if (!demo_.sound.stream && options_.frames < 0) {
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

void FrameLoop::Run()
{
    while (!done_) Pass();
}

bool FrameLoop::End()
{
    if (paused_) SetPaused(false);
    editor_.Release();
    timeBar_.Release();
    held_.Release();
    return !recorder_ || recorder_->Finish();
}

void FrameLoop::Pass()
{
    HandleEditorRequests();
    const plat::Message message = plat::PollMessage();
    if (message != plat::Message::none) {
        const int key = plat::PressedKey();
        unsigned char* keys = plat::KeyTable();
        if (message == plat::Message::quit) {
            done_ = true;
            report_.endedByQuit = true;
        } else if (key && editor_.TakeKey(key, keys[kControlKey] != 0, keys[kShiftKey] != 0)) {
            keys[key] = 0;   // the editor's key: the show's keys do not see it
        } else {
            OnKeyPressed(key);
        }
        return;
    }
    if (watch_) ReloadOnChange();
    if (paused_) PausedPass();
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
    held_.Draw();
    DrawOverlay();
    if (EscapePressed()) return;
    Present();
    if (trackPause_ && TrackPauseOver()) SetPaused(false);
    if (!plat::IsVirtualClock()) plat::Sleep(kPausedPassMs);
}

void FrameLoop::RenderStep()
{
    demo_.RenderFrame();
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

void FrameLoop::DrawOverlay()
{
    if (!TimeBarShown() || editor_.IsOpen()) return;   // the editor's timeline says as much
    int width = 0, height = 0;
    plat::WindowSize(width, height);
    timeBar_.Draw(demo_, paused_, width, height);
}

void FrameLoop::Present()
{
    int width = 0, height = 0;
    plat::WindowSize(width, height);
    if (recorder_) recorder_->Record(demo_.sound, width, height, paused_);
    else capture_.Frame(report_.presentedFrames + 1, width, height);
    if (observer_) observer_->FrameReady(demo_, report_.presentedFrames + 1);
    DrawEditor();   // over the finished and captured frame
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
        keys_.Apply(static_cast<float>(at), timelineRuns_, &trackSink_);
        demo_.RunTimeline(plat::KeyTable());
        ++timelineRuns_;
    }
    HandleTrackKeys();
}

// The track's keys go straight into the key table; the authoring keys act after the
// timeline's steps, as a typed key acts in the next pass.
void FrameLoop::OnTrackKey(int key, bool down, float hold)
{
    if (!IsAuthoringKey(key)) {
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
        if (press.key == kTimeBarKey) {
            trackTimeBar_ = !trackTimeBar_;
            continue;
        }
        // Show time run unseen neither pauses nor jumps.
        if (replaying_ || !authoring_) continue;
        if (press.key == kPauseKey && !paused_) {
            SetPaused(true);
            trackPause_ = true;
            trackPauseHold_ = press.hold;
            trackPauseFrames_ = 0;
            trackPauseStart_ = std::chrono::steady_clock::now();
            continue;
        }
        OnAuthoringKey(press.key, press.shift);
    }
}

// ---- authoring ----------------------------------------------------------------------

void FrameLoop::OnKeyPressed(int key)
{
    if (!authoring_) return;
    OnAuthoringKey(key, plat::KeyTable()[kShiftKey] != 0);
}

void FrameLoop::OnAuthoringKey(int key, bool shift)
{
    const double jump = shift ? kShortJumpSeconds : kJumpSeconds;
    switch (key) {
    case kPauseKey: SetPaused(!paused_); break;
    case kStepKey:
        if (paused_) StepPaused();
        break;
    case kJumpBackKey: JumpTo(demo_.sound.Position() - jump); break;
    case kJumpAheadKey: JumpTo(demo_.sound.Position() + jump); break;
    case kTimeBarKey: userTimeBar_ = !userTimeBar_; break;
    case ShowEditor::kOpenKey: ToggleEditor(); break;
    default: break;
    }
}

// A paused show's clock stands still, and with it the music, the fades, the holds and
// the scenes' animation; the picture is the frame drawn as it stopped.
void FrameLoop::SetPaused(bool paused, bool holdPicture)
{
    if (paused == paused_) return;
    paused_ = paused;
    trackPause_ = false;
    if (paused) {
        plat::HoldClock(true);
        demo_.sound.FollowClock(true);
        if (holdPicture) HoldFrame();
        return;
    }
    demo_.sound.FollowClock(false);
    plat::HoldClock(false);
}

// A track's pause ends when it has lasted the press's hold: on the virtual clock counted in
// the frames presented meanwhile (at least one), on the real clock in real time.
bool FrameLoop::TrackPauseOver()
{
    if (passRate_ > 0) {
        const double frameRate = double(passRate_) / passesPerFrame_;
        const uint64_t frames = std::max<uint64_t>(1, uint64_t(std::llround(double(trackPauseHold_) * frameRate)));
        return ++trackPauseFrames_ >= frames;
    }
    return std::chrono::steady_clock::now() - trackPauseStart_ >= std::chrono::duration<double>(trackPauseHold_);
}

void FrameLoop::HoldFrame()
{
    int width = 0, height = 0;
    plat::WindowSize(width, height);
    demo_.RenderFrame();
    held_.Grab(width, height);
}

// One pass of show time, then its picture is held.
void FrameLoop::StepPaused()
{
    FireDueEvent();
    if (passRate_ > 0) AdvanceClock();
    else plat::AdvanceClock(kLiveFrameStepMicros);
    UpdateTickStep();
    HoldFrame();
}

// The scenes cannot run backwards, and running them on from where they stand would replay
// the events before the new time on top of their state (a region or a sweep started
// twice): they start anew and run unseen with the rest of the show, as for a start time.
void FrameLoop::JumpTo(double seconds)
{
    demo_.RestartScenes();
    // Scenes converted again by the restart are no edit of the author's.
    if (watch_) watch_->Discard();
    SeekTo(seconds, true);
}

void FrameLoop::SeekTo(double seconds, bool advanceScenes)
{
    plat::HoldClock(true);
    SoundSystem& sound = demo_.sound;
    sound.FollowClock(true);
    float target = static_cast<float>(std::max(0.0, seconds));
    sound.SeekSeconds(target);   // kept within the music as a start time is
    target = std::min(target, sound.Position());
    float origin = std::min(demo_.startTime, target);
    sound.SeekSeconds(origin);

    // From the start, as a run from the start goes: one pass after another, the key
    // track's presses with them.
    demo_.RewindShow();
    tick_ = UpdateTick{};
    passes_ = 0;
    replaying_ = true;
    trackTimeBar_ = false;
    keys_.Seek(origin, &trackSink_);   // a press at the start time is pressed again
    timelineSteps_.Set(sound.Position());
    uint64_t drawnMicros = 0;   // the real clock's last drawn pass of the warm-up
    while (sound.Position() < target) {
        const uint64_t step = passRate_ > 0 ? PassMicros(passes_, passRate_) : kUnseenStepMicros;
        bool draw = advanceScenes && sound.Position() >= target - kWarmUpSeconds;
        if (draw && passRate_ > 0) draw = passes_ % uint64_t(passesPerFrame_) == 0;
        else if (draw) draw = (drawnMicros += step) >= kWarmUpFrameMicros;
        if (draw) {
            drawnMicros = 0;
            demo_.RenderFrame();
        } else if (advanceScenes) {
            demo_.AdvanceScenes();
        }
        demo_.UpdateFrame();
        plat::AdvanceClock(step);
        ++passes_;
        RunTimelineSteps();
        while (tick_.Due(static_cast<float>(plat::TickCount()), demo_.updateRate)) demo_.StepEffects();
    }
    replaying_ = false;
    passesSinceDrawn_ = 0;
    if (paused_) {
        HoldFrame();
        return;
    }
    sound.FollowClock(false);
    plat::HoldClock(false);
}

void FrameLoop::ReloadOnChange()
{
    ScriptWatch::Changes changes = pendingChanges_;
    changes |= watch_->Poll();
    pendingChanges_ = {};
    if (changes.Any()) Reload(SettledChanges(changes));
}

// Waits (in real time, whatever the show's clock) until no save has come for a moment,
// so that the saves of one moment are read once, as last saved.
ScriptWatch::Changes FrameLoop::SettledChanges(ScriptWatch::Changes changes)
{
    using Clock = std::chrono::steady_clock;
    const Clock::time_point first = Clock::now();
    Clock::time_point last = first;
    while (Clock::now() - last < kSettleTime && Clock::now() - first < kLongestSettling) {
        std::this_thread::sleep_for(kSettleLook);
        const ScriptWatch::Changes more = watch_->Poll();
        if (!more.Any()) continue;
        changes |= more;
        last = Clock::now();
    }
    return changes;
}

void FrameLoop::Reload(const ScriptWatch::Changes& changes)
{
    const float at = demo_.sound.Position();
    musicChanged_ = musicChanged_ || changes.music;
    std::string error;
    // The scenes start anew with every reading: the show is run again from its start, and
    // scenes left as they stood would take its key presses a second time.
    if (!demo_.ReloadScript(true, error)) {
        std::fprintf(stderr, "demo: %s cannot be read (%s); the show goes on with the script it had.\n", DemoEngine::kProjectFile,
                     error.c_str());
        return;
    }
    if (musicChanged_) demo_.StartMusic(0);
    musicChanged_ = false;
    watch_->Refresh();
    // What the reading itself wrote (converted scenes) is no change of the author's; a save
    // of anything else while it read is read next.
    pendingChanges_ = watch_->Poll();
    pendingChanges_.scenes = false;
    SeekTo(at, true);
    std::fprintf(stderr, "demo: %s read again at %.2f s%s\n", DemoEngine::kProjectFile, double(at),
                 changes.scenes ? ", with its scenes" : "");
}

// ---- the show editor ----------------------------------------------------------------

void FrameLoop::ToggleEditor()
{
    if (editor_.IsOpen()) {
        editor_.Close();
        return;
    }
    std::string error;
    if (!editor_.Open(demo_, error))
        std::fprintf(stderr, "demo: the editor cannot open %s: %s\n", DemoEngine::kProjectFile, error.c_str());
}

void FrameLoop::DrawEditor()
{
    if (!editor_.IsOpen()) return;
    int width = 0, height = 0;
    plat::WindowSize(width, height);
    const ShowEditor::Requests requests = editor_.Draw(demo_, paused_, width, height);
    if (requests.seekTo) editorRequests_.seekTo = requests.seekTo;
    editorRequests_.togglePause = editorRequests_.togglePause != requests.togglePause;
    editorRequests_.eventsChanged = editorRequests_.eventsChanged || requests.eventsChanged;
}

void FrameLoop::HandleEditorRequests()
{
    const ShowEditor::Requests requests = editorRequests_;
    editorRequests_ = {};
    if (requests.togglePause) SetPaused(!paused_);
    const bool read = requests.eventsChanged && ReadEditedEvents();
    // One run from the start serves both: the jump, and the edit seen where the show stands.
    if (requests.seekTo) JumpTo(*requests.seekTo);
    else if (read) JumpTo(demo_.sound.Position());
    if (read) std::fprintf(stderr, "demo: the edited events read at %.2f s\n", double(demo_.sound.Position()));
}

bool FrameLoop::ReadEditedEvents()
{
    if (demo_.LoadEffectsText(editor_.Model().Text())) return true;
    std::fprintf(stderr, "demo: the edited %s does not parse; the show goes on with its events as they were.\n",
                 DemoEngine::kProjectFile);
    return false;
}

#include "VEK_Authoring.h"

#include "show/VEK_DemoEngine.h"
#include "vekEngineFW.h"
#include "vekPlatform.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <thread>

namespace {
constexpr int kEscapeKey = 0x1B;
constexpr const char* kUnsavedTitleMark = " (unsaved edits)";
constexpr double kJumpSeconds = 5.0;
constexpr double kShortJumpSeconds = 1.0;

// Saves that come closer together than this (in real time) are read as one; a file that
// keeps changing is read after a second at most.
constexpr std::chrono::milliseconds kSettleTime{60};
constexpr std::chrono::milliseconds kLongestSettling{1000};
constexpr std::chrono::milliseconds kSettleLook{10};
}  // namespace

Authoring::Authoring(DemoEngine& demo, ShowTime& time, bool enabled, double framesPerSecond)
    : demo_(demo), time_(time), enabled_(enabled), framesPerSecond_(framesPerSecond)
{
}

bool Authoring::IsAuthoringKey(int key)
{
    return key == kPauseKey || key == kStepKey || key == kJumpBackKey || key == kJumpAheadKey || key == kTimeBarKey;
}

void Authoring::StartWatch()
{
    watch_ = std::make_unique<ScriptWatch>(DemoEngine::kProjectFile);
    std::string error;
    if (!watch_->Start(error)) {
        std::fprintf(stderr, "demo: %s; --watch is off.\n", error.c_str());
        watch_.reset();
    }
}

bool Authoring::TakeEditorKey(int key, bool control, bool shift)
{
    if (key == kEscapeKey && !editor_.IsOpen() && editor_.HasUnsavedEdits()) return AskBeforeQuit();
    return editor_.TakeKey(key, control, shift);
}

// The open editor decides at its next frame, once a drag just let go is in the script.
bool Authoring::AskBeforeQuit()
{
    if (editor_.IsOpen()) {
        editor_.RequestQuit();
        return true;
    }
    if (!editor_.HasUnsavedEdits()) return false;
    ToggleEditor();
    editor_.AskBeforeQuit();
    return true;
}

void Authoring::Release()
{
    if (!pointerAllowed_) plat::AllowPointerCapture(true);
    pointerAllowed_ = true;
    if (paused_) SetPaused(false);
    if (editor_.Loaded()) vekSetCameraFileNamer(nullptr, nullptr);
    editor_.Release();
    timeBar_.Release();
    held_.Release();
}

void Authoring::OnKey(int key, bool shift)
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

void Authoring::OnTrackPause(float hold)
{
    SetPaused(true);
    trackPause_ = true;
    trackPauseHold_ = hold;
    trackPauseFrames_ = 0;
    trackPauseStart_ = std::chrono::steady_clock::now();
}

// A paused show's clock stands still, and with it the music, the fades, the holds and
// the scenes' animation; the picture is the frame drawn as it stopped.
void Authoring::SetPaused(bool paused, bool holdPicture)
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

void Authoring::AfterPausedFrame()
{
    if (trackPause_ && TrackPauseOver()) SetPaused(false);
}

// A track's pause ends when it has lasted the press's hold: on the virtual clock counted in
// the frames presented meanwhile (at least one), on the real clock in real time.
bool Authoring::TrackPauseOver()
{
    if (framesPerSecond_ > 0.0) {
        const uint64_t frames = std::max<uint64_t>(1, uint64_t(std::llround(double(trackPauseHold_) * framesPerSecond_)));
        return ++trackPauseFrames_ >= frames;
    }
    return std::chrono::steady_clock::now() - trackPauseStart_ >= std::chrono::duration<double>(trackPauseHold_);
}

// The held frame starts from what the frames before it left: kept as it is drawn, and put
// back when the same frame is drawn again (a drag of keys) or after a run again that did
// not draw them (ShowEditedEvents); drawing over what it left itself would blur and trail
// twice. After such a run the frame is drawn only when the kept state is the run's too.
void Authoring::HoldFrame(ShowTime::FramesBefore before)
{
    int width = 0, height = 0;
    plat::WindowSize(width, height);
    demo_.PrepareFrame();
    if (before == ShowTime::FramesBefore::kept) {
        if (!(drawnBefore_.FitsRunAgain(demo_) && drawnBefore_.PutBack(demo_))) return;
    } else if (!(drawnBefore_.StandsAt(demo_) && drawnBefore_.PutBack(demo_))) {
        drawnBefore_.Take(demo_);
        if (heldStates_) heldStates_->KeepIfDue(demo_, &drawnBefore_);
    }
    demo_.DrawFrame();
    held_.Grab(width, height);
}

// One pass of show time, then its picture is held.
void Authoring::StepPaused()
{
    time_.RunOnePass();
    HoldFrame();
}

// The scenes cannot run backwards, and running them on from where they stand would replay
// the events before the new time on top of their state (a region or a sweep started
// twice): they start anew and run unseen with the rest of the show, as for a start time.
void Authoring::JumpTo(double seconds)
{
    demo_.RestartScenes();
    time_.SeekTo(seconds, ShowTime::FramesBefore::drawn);
}

void Authoring::StartFromHeldFrame()
{
    if (drawnBefore_.StandsAt(demo_)) drawnBefore_.PutBack(demo_);
}

void Authoring::ContinueFrom(const DrawnState& state)
{
    drawnBefore_ = state;
    drawnBefore_.StandHere(demo_);
}

// An edit that changed only flashes and skins leaves the scenes, lights and layers as the
// show has them: run again without drawing, the next frame is drawn from what the frames
// before it left, in a fraction of the time the drawn second takes (a radial blur makes
// each of its frames costly). Anything else the run fired differently, and the show jumps
// there, drawing. A playing show on the real clock would not land where it stood.
void Authoring::ShowEditedEvents()
{
    const float at = demo_.sound.Position();
    if (!paused_ && framesPerSecond_ <= 0.0) return JumpTo(at);
    if (!paused_) drawnBefore_.Take(demo_);   // the frame just shown is the last before
    if (!drawnBefore_.StandsAt(demo_)) return JumpTo(at);
    demo_.RestartScenes();
    // Paused, the run holds its frame from the kept state when that fits (HoldFrame), and
    // then stands where the state is.
    time_.SeekTo(at, ShowTime::FramesBefore::kept);
    const bool kept = paused_ ? drawnBefore_.StandsAt(demo_) : drawnBefore_.FitsRunAgain(demo_) && drawnBefore_.PutBack(demo_);
    if (!kept) return JumpTo(at);
    // Playing, the state was taken between two frames and is back as it was then: the next
    // frame's preparation goes on from it (the scenes' updates move lights' glows), and
    // putting it back again after that preparation would undo them.
    if (!paused_) drawnBefore_.Forget();
}

void Authoring::DrawTimeBar()
{
    if (!TimeBarShown() || editor_.IsOpen()) return;   // the editor's timeline says as much
    int width = 0, height = 0;
    plat::WindowSize(width, height);
    timeBar_.Draw(demo_, paused_, width, height);
}

// ---- reading the script again ----------------------------------------------------------

void Authoring::ReloadOnChange()
{
    if (!watch_) return;
    ScriptWatch::Changes changes = pendingChanges_;
    changes |= watch_->Poll();
    pendingChanges_ = {};
    if (changes.Any()) Reload(SettledChanges(changes));
}

// Waits (in real time, whatever the show's clock) until no save has come for a moment,
// so that the saves of one moment are read once, as last saved.
ScriptWatch::Changes Authoring::SettledChanges(ScriptWatch::Changes changes)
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

void Authoring::Reload(const ScriptWatch::Changes& changes)
{
    if (changes.OnlyShaders()) return RebuildShaders();
    // The editor holds the script and the tracks file (one of the others): a change on disk
    // with unsaved edits waits for the maker's answer, and the show goes on with the edits
    // meanwhile; keys taken in are the show's already, and kept by the reading below.
    if (changes.script || changes.others) {
        const ShowEditor::DiskChange change = editor_.TakeChangeOnDisk();
        if (change.Asked() && !editor_.IsOpen()) ToggleEditor();
        if (change.scriptAsked) return;
    }
    const float at = demo_.sound.Position();
    musicChanged_ = musicChanged_ || changes.music;
    // A save that changed only events is an edit of them, seen as the editor's are.
    const bool eventsOnly = changes.OnlyScript() && !musicChanged_ && demo_.ReloadEventsOnly();
    std::string error;
    // The scenes start anew with every reading: the show is run again from its start, and
    // scenes left as they stood would take its key presses a second time.
    if (!eventsOnly && !demo_.ReloadScript(true, error)) {
        std::fprintf(stderr, "demo: %s cannot be read (%s); the show goes on with the script it had.\n", DemoEngine::kProjectFile,
                     error.c_str());
        return;
    }
    if (musicChanged_) demo_.StartMusic(0);
    musicChanged_ = false;
    // Read from disk, the events are the file's: the show plays the editor's unsaved ones.
    if (editor_.HasUnsavedEdits()) ReadEditedEvents();
    if (watch_) {
        watch_->Refresh();
        // A save while it read is read next (what the reading itself wrote is no save: the
        // watch knows the player's own files).
        pendingChanges_ = watch_->Poll();
    }
    if (eventsOnly) ShowEditedEvents();
    else time_.SeekTo(at, ShowTime::FramesBefore::drawn);
    std::fprintf(stderr, "demo: %s read again at %.2f s%s\n", DemoEngine::kProjectFile, double(at),
                 changes.scenes ? ", with its scenes" : "");
}

// A shader that no longer builds keeps the program it had on screen; what is wrong goes
// to standard error and stays in the time bar until a save builds.
void Authoring::RebuildShaders()
{
    const std::vector<std::string> problems = demo_.RebuildShaders();
    for (const std::string& problem : problems) std::fprintf(stderr, "%s\n", problem.c_str());
    std::fprintf(stderr, "demo: shaders built again at %.2f s%s\n", double(demo_.sound.Position()),
                 problems.empty() ? "" : "; the last good ones stay on screen");
}

// ---- the show editor ----------------------------------------------------------------

void Authoring::ToggleEditor()
{
    if (editor_.IsOpen()) {
        editor_.Close();
        return;
    }
    std::string error;
    if (!editor_.Open(demo_, error)) {
        std::fprintf(stderr, "demo: the editor cannot open %s: %s\n", DemoEngine::kProjectFile, error.c_str());
        return;
    }
    vekSetCameraFileNamer(&Authoring::NameCameraFile, this);
}

bool Authoring::NameCameraFile(const char* sceneName, const char* cameraFile, char* error, int errorSize, void* user)
{
    std::string why;
    if (static_cast<Authoring*>(user)->editor_.AddCameraFile(sceneName, cameraFile, why)) return true;
    if (errorSize > 0) std::snprintf(error, std::size_t(errorSize), "%s", why.c_str());
    return false;
}

void Authoring::MarkTitle()
{
    const bool marked = editor_.HasUnsavedEdits();
    if (marked == titleMarked_) return;
    if (!titleMarked_) title_ = plat::WindowTitle();
    titleMarked_ = marked;
    plat::SetWindowTitle((marked ? title_ + kUnsavedTitleMark : title_).c_str());
}

void Authoring::DrawEditor()
{
    if (!editor_.Loaded()) return;
    editor_.KeepAutosave();
    MarkTitle();
    // Closed, it still hands over what its last keys asked for.
    int width = 0, height = 0;
    plat::WindowSize(width, height);
    const ShowEditor::Requests requests = editor_.Draw(demo_, paused_, width, height);
    if (requests.seekTo) editorRequests_.seekTo = requests.seekTo;
    editorRequests_.togglePause = editorRequests_.togglePause != requests.togglePause;
    editorRequests_.eventsChanged = editorRequests_.eventsChanged || requests.eventsChanged;
    editorRequests_.reloadShow = editorRequests_.reloadShow || requests.reloadShow;
    editorRequests_.keysChanged = editorRequests_.keysChanged || requests.keysChanged;
    editorRequests_.keysMoving = editorRequests_.keysMoving || requests.keysMoving;
    if (requests.quit && !editorRequests_.quit) editorRequests_.byEscape = requests.byEscape;
    editorRequests_.quit = editorRequests_.quit || requests.quit;
}

// The free camera takes the pointer only while the show flies: paused, or with the editor
// open, the pointer is the maker's.
void Authoring::FreePointerWhileAuthoring()
{
    const bool allowed = !paused_ && !editor_.IsOpen();
    if (allowed == pointerAllowed_) return;
    pointerAllowed_ = allowed;
    plat::AllowPointerCapture(allowed);
}

void Authoring::HandleEditorRequests()
{
    FreePointerWhileAuthoring();
    const ShowEditor::Requests requests = editorRequests_;
    editorRequests_ = {};
    if (requests.quit && !editorQuits_) editorQuitByEscape_ = requests.byEscape;
    editorQuits_ = editorQuits_ || requests.quit;
    if (requests.togglePause) SetPaused(!paused_);
    if (requests.reloadShow) {
        ScriptWatch::Changes script;
        script.script = true;
        Reload(script);
        return;
    }
    const bool read = requests.eventsChanged && ReadEditedEvents();
    // The keys are the show's own: a playing show draws them from its next frame. Paused, a
    // drag of keys is drawn on the held picture as it goes; an edit done is seen as a run
    // from the start has it (drawing a frame again moves the scenes on).
    const bool keysSeen = requests.keysChanged && paused_;
    if (requests.keysMoving && paused_ && !keysSeen && !read && !requests.seekTo) HoldFrame();
    // One run from the start serves all: the jump, and the edit seen where the show stands.
    if (requests.seekTo) JumpTo(*requests.seekTo);
    else if (keysSeen) JumpTo(demo_.sound.Position());
    else if (read) ShowEditedEvents();
    if (read) std::fprintf(stderr, "demo: the edited events read at %.2f s\n", double(demo_.sound.Position()));
}

bool Authoring::ReadEditedEvents()
{
    if (demo_.LoadEffectsText(editor_.Model().Text())) return true;
    std::fprintf(stderr, "demo: the edited %s does not parse; the show goes on with its events as they were.\n",
                 DemoEngine::kProjectFile);
    return false;
}

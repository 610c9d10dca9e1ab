// An edit made in the editor is seen where the show stands as a jump to that time shows
// the edited show, and a pause leaves the pictures after it as they were. An edit of
// flashes only (drawn over the finished picture) keeps what the frames before the paused
// one left in the layers and lights, so the second before is not drawn again; any other
// edit draws it. A jump back to where the show played starts from what its frames left
// there. Played on the sample show in this process (off-screen driver, virtual clock) at
// 38-43 s, inside the zoom layer's radial blur, where the picture depends on the frames of
// the second before.
#include "SampleShow.h"
#include "ShowFrames.h"
#include "show/VEK_DemoEngine.h"
#include "shell/VEK_Player.h"
#include "vekPlatform.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>

namespace {

constexpr int kControlKey = 0x11, kPauseKey = 0x20, kPageUpKey = 0x21, kDeleteKey = 0x2E, kJumpBackKey = 0xDB, kJumpAheadKey = 0xDD;
constexpr float kStart = 38.5f;

void Press(int key)
{
    plat::PostKey(key, true);
    plat::PostKey(key, false);
}

// The sample show copied into dir, played in this process at 60 frames a second of the
// virtual clock with its key track, from `start`.
PlayerOptions Options(const TempDir& dir, double start)
{
    PlayerOptions options;
    options.showDialog = false;
    options.window = true;
    options.batch = true;
    options.directory = dir.path().string();
    options.keyTrack = "keys.txt";
    options.fixedFps = 60;
    options.frames = 100000;
    options.startSeconds = start;
    return options;
}

std::size_t DifferingPixels(const Frame& a, const Frame& b)
{
    if (a.rgb.size() != b.rgb.size() || a.rgb.empty()) return std::size_t(-1);
    std::size_t differing = 0;
    for (std::size_t i = 0; i < a.rgb.size(); i += 3)
        differing += a.rgb[i] != b.rgb[i] || a.rgb[i + 1] != b.rgb[i + 1] || a.rgb[i + 2] != b.rgb[i + 2];
    return differing;
}

// What the maker does: Page Up `pageUps` times from kStart (each selects the event before
// and goes to it), a jump 5 s ahead, then Delete (when `deletes`). Playing (when asked),
// Space plays the show from the jump, Delete comes 0.05 s later and Space pauses it again
// 0.1 s after the jump. Taken: the frame shown after the deletion (playing, the paused
// one), and the frames the player drew for the edit; paused, Ctrl+S then saves the edit.
struct Steps {
    int pageUps = 0;
    bool playing = false;
    bool deletes = true;
};

class Maker : public PlayerObserver {
public:
    explicit Maker(Steps steps) : steps_(steps), pageUpsLeft_(steps.pageUps) {}

    void FrameReady(const DemoEngine& demo, uint64_t) override
    {
        const float now = demo.sound.Position();
        switch (step_) {
        case Step::selecting:
            if (lastSeen_ < 99.0f && now > lastSeen_ - 0.5f) return;   // the jump to the event is still to come
            lastSeen_ = now;
            if (pageUpsLeft_-- > 0) return Press(kPageUpKey);
            step_ = Step::movingAhead;
            return Press(kJumpAheadKey);
        case Step::movingAhead:
            if (now < lastSeen_ + 4.0f) return;
            lastSeen_ = now;
            events_ = demo.events.count;
            if (!steps_.playing) return Delete(demo);
            step_ = Step::playing;
            return Press(kPauseKey);
        case Step::playing:
            if (steps_.deletes && drawnBefore_ == 0 && now >= lastSeen_ + 0.05f) Delete(demo);
            if (steps_.deletes && demo.events.count == events_ - 1 && drawnForTheEdit == 0)
                drawnForTheEdit = demo.FramesDrawn() - drawnBefore_;
            if (now < lastSeen_ + 0.1f) return;
            step_ = Step::pausing;
            return Press(kPauseKey);
        case Step::deleting:
            if (demo.events.count != events_ - 1) return;
            drawnForTheEdit = demo.FramesDrawn() - drawnBefore_;
            return TakeEdited(now);
        case Step::pausing: return TakeEdited(now);
        case Step::saving:
            plat::PostKey(kControlKey, true);
            Press('S');
            plat::PostKey(kControlKey, false);
            return Quit();
        case Step::quitting:   // the editor asks about the unsaved deletion: discarded
            step_ = Step::done;
            return Press('D');
        case Step::done: return;
        }
    }

    Frame edited;
    float editedAt = -1.0f;
    uint64_t drawnForTheEdit = 0;

private:
    void Delete(const DemoEngine& demo)
    {
        drawnBefore_ = demo.FramesDrawn();
        if (!steps_.playing) step_ = Step::deleting;
        Press(kDeleteKey);
    }

    void TakeEdited(float now)
    {
        edited = TakeFrame();
        editedAt = now;
        if (steps_.playing) return Quit();
        step_ = Step::saving;
    }

    void Quit()
    {
        step_ = Step::quitting;
        plat::PostQuit();
    }

    enum class Step { selecting, movingAhead, playing, deleting, pausing, saving, quitting, done };
    const Steps steps_;
    Step step_ = Step::selecting;
    int pageUpsLeft_;
    float lastSeen_ = 99.0f;
    int events_ = 0;
    uint64_t drawnBefore_ = 0;
};

// The sample show in the editor at kStart, as the maker's steps play it, at `fps` frames a
// second.
Maker Play(const TempDir& dir, Steps steps, int fps)
{
    PlayerOptions options = Options(dir, kStart);
    options.edit = true;
    options.fixedFps = fps;
    Maker maker(steps);
    PlayerReport report;
    testing::internal::CaptureStderr();
    const int exitCode = RunPlayer(options, &report, &maker);
    const std::string errors = testing::internal::GetCapturedStderr();
    EXPECT_EQ(exitCode, 0) << errors;
    EXPECT_GE(maker.editedAt, 0.0f) << "the edit was seen\n" << errors;
    return maker;
}

// The saved show with no editor, started 5 s and two frames before `at`: `]` pressed on
// its first frame acts two frames later, and jumps to `at`. The frame it lands on.
class JumpFiveAhead : public PlayerObserver {
public:
    explicit JumpFiveAhead(float at) : at_(at) {}
    void FrameReady(const DemoEngine& demo, uint64_t) override
    {
        const float now = demo.sound.Position();
        if (landedAt >= 0.0f) return;
        if (!pressed_) {
            pressed_ = true;
            return Press(kJumpAheadKey);
        }
        if (now < at_ - 1.0f) return;
        landed = TakeFrame();
        landedAt = now;
        plat::PostQuit();
    }
    Frame landed;
    float landedAt = -1.0f;

private:
    const float at_;
    bool pressed_ = false;
};

JumpFiveAhead JumpTo(const TempDir& dir, float at)
{
    JumpFiveAhead player(at);
    PlayerReport report;
    EXPECT_EQ(RunPlayer(Options(dir, at - 5.0 - 2.0 / 60.0), &report, &player), 0);
    return player;
}

struct EditCase {
    const char* name;
    int pageUps;
    bool playing;
    bool keepsTheFramesBefore;
    int fps;
};

class EditorEdit : public ::testing::TestWithParam<EditCase> {};

// Paused, the edited frame is the one a jump there in the saved show draws. Playing, the
// deleted flash is long over, so the frames after the edit are the ones the show played
// without it shows: a run again that did not keep what the frames before left would
// differ (a jump's drawn second stands in for a longer history of the blur).
TEST_P(EditorEdit, ShowsThePictureOfTheEditedShow)
{
    const EditCase& edit = GetParam();
    TempDir dir;
    ASSERT_TRUE(CopySampleShow(dir));
    const Maker edited = Play(dir, {edit.pageUps, edit.playing, true}, edit.fps);
    if (edit.keepsTheFramesBefore) EXPECT_LE(edited.drawnForTheEdit, 3u) << "the second before was not drawn again";
    else EXPECT_GT(edited.drawnForTheEdit, 30u) << "the second before was drawn again";
    if (!edit.playing) {
        const JumpFiveAhead jumped = JumpTo(dir, edited.editedAt);
        ASSERT_EQ(jumped.landedAt, edited.editedAt);
        EXPECT_EQ(DifferingPixels(edited.edited, jumped.landed), 0u) << "at " << edited.editedAt << " s";
        return;
    }
    const Maker unedited = Play(dir, {edit.pageUps, true, false}, edit.fps);
    ASSERT_EQ(unedited.editedAt, edited.editedAt);
    EXPECT_EQ(DifferingPixels(edited.edited, unedited.edited), 0u) << "at " << edited.editedAt << " s";
}

// One Page Up reaches the "invert" flash at 38 s, whose fade is over by 43 s; two, the
// event of 36 s that starts the crate scene, which the zoom layer draws from then on. At 30
// frames a second every frame runs scene updates that move the lights' glows: the kept
// state, taken between two frames while playing, must not be put back after the next
// frame's preparation.
const EditCase kEdits[] = {
    {"AFlashDeleted", 1, false, true, 60},
    {"AFlashDeletedWhilePlaying", 1, true, true, 60},
    {"AFlashDeletedWhilePlayingAt30FramesASecond", 1, true, true, 30},
    {"ASceneOrLayerEventDeleted", 2, false, false, 60},
};

INSTANTIATE_TEST_SUITE_P(SampleShow, EditorEdit, ::testing::ValuesIn(kEdits),
                         [](const ::testing::TestParamInfo<EditCase>& info) { return info.param.name; });

// Plays from 42.9 s in the radial blur; when `pauses`, Space pauses the show at 43 s and
// plays it on at the next frame. The frame at 43.1 s.
class PauseAndPlayOn : public PlayerObserver {
public:
    explicit PauseAndPlayOn(bool pauses) : step_(pauses ? Step::playing : Step::playingOn) {}

    void FrameReady(const DemoEngine& demo, uint64_t) override
    {
        const float now = demo.sound.Position();
        switch (step_) {
        case Step::playing:
            if (now < 43.0f) return;
            step_ = Step::paused;
            return Press(kPauseKey);
        case Step::paused:
            step_ = Step::playingOn;
            return Press(kPauseKey);
        case Step::playingOn:
            if (now < 43.1f) return;
            picture = TakeFrame();
            at = now;
            step_ = Step::done;
            return plat::PostQuit();
        case Step::done: return;
        }
    }

    Frame picture;
    float at = -1.0f;

private:
    enum class Step { playing, paused, playingOn, done };
    Step step_;
};

// Drawn once more when the show plays on, the held frame would blur its own picture again.
TEST(PauseAndPlayOn, LeavesThePicturesOfAShowThatNeverPaused)
{
    TempDir dir;
    ASSERT_TRUE(CopySampleShow(dir));
    Frame pictures[2];
    float times[2] = {};
    for (int pauses = 0; pauses < 2; ++pauses) {
        const PlayerOptions options = Options(dir, 42.9);
        PauseAndPlayOn player(pauses == 1);
        PlayerReport report;
        ASSERT_EQ(RunPlayer(options, &report, &player), 0);
        pictures[pauses] = player.picture;
        times[pauses] = player.at;
    }
    ASSERT_EQ(times[0], times[1]);
    EXPECT_EQ(DifferingPixels(pictures[0], pictures[1]), 0u) << "at " << times[0] << " s";
}

// Played with --watch from 42.9 s in the radial blur; at 43 s the script is saved as
// `saved` (unless empty). The frame at 43.1 s, and the frames drawn for the reading.
struct WatchedRun {
    Frame picture;
    float at = -1.0f;
    uint64_t drawnForTheSave = 0;
};

class SaveAndPlayOn : public PlayerObserver {
public:
    SaveAndPlayOn(const TempDir& dir, std::string saved) : dir_(dir), saved_(std::move(saved)) {}

    void FrameReady(const DemoEngine& demo, uint64_t) override
    {
        const float now = demo.sound.Position();
        if (run.at >= 0.0f) return;
        if (!saved_.empty() && now >= 43.0f && events_ < 0) {
            events_ = demo.events.count;
            drawnBefore_ = demo.FramesDrawn();
            dir_.write("demotest.xml", saved_);
        } else if (events_ >= 0 && run.drawnForTheSave == 0 && demo.events.count != events_) {
            run.drawnForTheSave = demo.FramesDrawn() - drawnBefore_;
        }
        if (now < 43.1f) return;
        run.picture = TakeFrame();
        run.at = now;
        plat::PostQuit();
    }

    WatchedRun run;

private:
    const TempDir& dir_;
    const std::string saved_;
    int events_ = -1;
    uint64_t drawnBefore_ = 0;
};

WatchedRun PlayWatched(const TempDir& dir, const std::string& saved)
{
    PlayerOptions options = Options(dir, 42.9);
    options.watch = true;
    SaveAndPlayOn player(dir, saved);
    PlayerReport report;
    testing::internal::CaptureStderr();
    const int exitCode = RunPlayer(options, &report, &player);
    const std::string errors = testing::internal::GetCapturedStderr();
    EXPECT_EQ(exitCode, 0) << errors;
    if (!saved.empty()) {
        EXPECT_NE(errors.find("read again at 43.0"), std::string::npos) << errors;
    }
    return player.run;
}

// A save in a text editor that changed only events is seen as an edit of the editor is:
// without the flash of 38 s, long over, the pictures are the ones the show played on
// shows. A save that changed anything else reads the whole script and draws the second
// before (within what that second can show of a longer blur).
TEST(ScriptSavedUnderWatch, ChangingOnlyEventsKeepsWhatTheFramesBeforeLeft)
{
    TempDir dir;
    ASSERT_TRUE(CopySampleShow(dir));
    const std::string script = dir.read("demotest.xml");
    const std::string flash = "<FX type=\"2d\" class=\"flash\" name=\"invert\" start=\"38\"";
    const std::size_t line = script.find(flash);
    ASSERT_NE(line, std::string::npos);
    std::string withoutTheFlash = script;
    withoutTheFlash.erase(line, script.find('>', line) + 1 - line);
    const std::string alsoAnObject = std::string(withoutTheFlash).insert(withoutTheFlash.find("<engine2D>") + 10, "<!-- -->");

    WatchedRun played;
    {
        TempDir control;
        ASSERT_TRUE(CopySampleShow(control));
        played = PlayWatched(control, "");
    }
    dir.write("demotest.xml", script);
    const WatchedRun eventsOnly = PlayWatched(dir, withoutTheFlash);
    dir.write("demotest.xml", script);
    const WatchedRun whole = PlayWatched(dir, alsoAnObject);

    ASSERT_EQ(eventsOnly.at, played.at);
    ASSERT_EQ(whole.at, played.at);
    EXPECT_LE(eventsOnly.drawnForTheSave, 3u);
    EXPECT_EQ(DifferingPixels(eventsOnly.picture, played.picture), 0u);
    EXPECT_GT(whole.drawnForTheSave, 30u);
    EXPECT_LE(DifferingShare(whole.picture, played.picture), 0.005);
}

// A layer event added at 42.92 s, inside the second before the save, between the states
// kept at 42.9 and 42.95 s: the latter was left by frames without it and no longer fits,
// which the run again finds only when it gets there. It runs once more to the state of
// 42.9 s and draws the few frames from there, and the picture is the one the edited show
// played from 42.9 s shows.
TEST(ScriptSavedUnderWatch, AnEventAddedInTheSecondBeforeIsDrawnFromTheLastKeptStateBeforeIt)
{
    TempDir dir;
    ASSERT_TRUE(CopySampleShow(dir));
    const std::string script = dir.read("demotest.xml");
    const std::string before = "<FX type=\"2d\" class=\"layer\" name=\"zoom\" start=\"44\"";
    const std::size_t line = script.find(before);
    ASSERT_NE(line, std::string::npos);
    const std::string withTheEvent = std::string(script).insert(
        line, "<FX type=\"2d\" class=\"layer\" name=\"zoom\" start=\"42.92\" blur=\"0.6\" strenght=\"1\" blendfunc=\"0\" maxalpha=\"0\"/>\n");

    WatchedRun played;
    {
        TempDir control;
        ASSERT_TRUE(CopySampleShow(control));
        control.write("demotest.xml", withTheEvent);
        played = PlayWatched(control, "");
    }
    const WatchedRun saved = PlayWatched(dir, withTheEvent);
    ASSERT_EQ(saved.at, played.at);
    EXPECT_GT(saved.drawnForTheSave, 1u);
    EXPECT_LE(saved.drawnForTheSave, 12u);
    EXPECT_EQ(DifferingPixels(saved.picture, played.picture), 0u) << "at " << saved.at << " s";
}

// Plays from 39.5 s; when `jumps`, `[` at 40 s goes back 5 s and `]` at once comes back to
// where the show played. The frame shown where it lands (or, played straight, at that
// time), and the frames drawn for the jump back.
class ReturnJump : public PlayerObserver {
public:
    explicit ReturnJump(float landAt) : landAt_(landAt), step_(landAt < 0.0f ? Step::playing : Step::playingOn) {}

    void FrameReady(const DemoEngine& demo, uint64_t) override
    {
        const float now = demo.sound.Position();
        switch (step_) {
        case Step::playing:
            if (now < 40.0f) return;
            step_ = Step::back;
            return Press(kJumpBackKey);
        case Step::back:
            if (now >= 36.0f) return;
            drawnBefore_ = demo.FramesDrawn();
            step_ = Step::ahead;
            return Press(kJumpAheadKey);
        case Step::ahead:
            if (now < 39.0f) return;
            drawnForTheJump = demo.FramesDrawn() - drawnBefore_;
            return Take(now);
        case Step::playingOn:
            if (now >= landAt_) Take(now);
            return;
        case Step::done: return;
        }
    }

    Frame picture;
    float at = -1.0f;
    uint64_t drawnForTheJump = 0;

private:
    void Take(float now)
    {
        picture = TakeFrame();
        at = now;
        step_ = Step::done;
        plat::PostQuit();
    }

    enum class Step { playing, back, ahead, playingOn, done };
    const float landAt_;
    Step step_;
    uint64_t drawnBefore_ = 0;
};

// With --watch, as a maker tunes a show.
ReturnJump PlayFrom39(const TempDir& dir, float landAt)
{
    PlayerOptions options = Options(dir, 39.5);
    options.watch = true;
    ReturnJump player(landAt);
    PlayerReport report;
    EXPECT_EQ(RunPlayer(options, &report, &player), 0);
    return player;
}

// The jump back draws the few frames after the latest state kept before its time (states
// are kept every 4 frames) instead of the 60 of the second before, and the picture is the
// one the show played on shows, where a drawn second would stand in for the blur's longer
// history.
TEST(JumpBack, ToWhereTheShowPlayedStartsFromWhatItsFramesLeft)
{
    TempDir dir;
    ASSERT_TRUE(CopySampleShow(dir));
    const ReturnJump jumped = PlayFrom39(dir, -1.0f);
    ASSERT_GE(jumped.at, 40.0f);
    const ReturnJump straight = PlayFrom39(dir, jumped.at);
    ASSERT_EQ(straight.at, jumped.at);
    EXPECT_LE(jumped.drawnForTheJump, 8u);
    EXPECT_EQ(DifferingPixels(jumped.picture, straight.picture), 0u) << "at " << jumped.at << " s";
}

// The editor on the real clock, opened paused at 40 s: `[` and `]` land on 40 s again,
// where the state the opening kept fits, so no frame before it is drawn (a drawn second is
// about 60 frames on the real clock), and the picture is the opening one. That holds only
// if the start time's engine stands to the show as a jump's does: started anew, not as
// loading left it in real time.
class PausedReturn : public PlayerObserver {
public:
    void FrameReady(const DemoEngine& demo, uint64_t) override
    {
        const float now = demo.sound.Position();
        switch (step_) {
        case Step::opened:
            opened = TakeFrame();
            openedAt = now;
            step_ = Step::back;
            return Press(kJumpBackKey);
        case Step::back:
            if (now > openedAt - 4.0f) return;
            drawnBefore_ = demo.FramesDrawn();
            step_ = Step::ahead;
            return Press(kJumpAheadKey);
        case Step::ahead:
            if (now < openedAt - 1.0f) return;
            drawnForTheJump = demo.FramesDrawn() - drawnBefore_;
            landed = TakeFrame();
            landedAt = now;
            step_ = Step::done;
            return plat::PostQuit();
        case Step::done: return;
        }
    }

    Frame opened, landed;
    float openedAt = -1.0f, landedAt = -2.0f;
    uint64_t drawnForTheJump = 0;

private:
    enum class Step { opened, back, ahead, done };
    Step step_ = Step::opened;
    uint64_t drawnBefore_ = 0;
};

TEST(JumpBack, InThePausedEditorOnTheRealClockLandsOnTheStateKeptThere)
{
    TempDir dir;
    ASSERT_TRUE(CopySampleShow(dir));
    PlayerOptions options = Options(dir, 40.0);
    options.fixedFps = 0;
    options.edit = true;
    PausedReturn player;
    PlayerReport report;
    testing::internal::CaptureStderr();
    const int exitCode = RunPlayer(options, &report, &player);
    const std::string errors = testing::internal::GetCapturedStderr();
    ASSERT_EQ(exitCode, 0) << errors;
    ASSERT_EQ(player.landedAt, player.openedAt);
    EXPECT_LE(player.drawnForTheJump, 2u);
    EXPECT_EQ(DifferingPixels(player.opened, player.landed), 0u) << "at " << player.openedAt << " s";
}

}  // namespace

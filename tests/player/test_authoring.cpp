// Authoring a show in the running player, in this process on the off-screen driver and
// the virtual clock: starting at a later time, pausing and stepping, jumping, the time
// bar, and reading the script again when it is saved (--watch).
#include "../engine/SceneFixtures.h"
#include "../sound/SoundFixtures.h"
#include "PlayerDriver.h"
#include "TempDir.h"
#include "show/VEK_DemoEngine.h"
#include "shell/VEK_Player.h"
#include "VEK_JpegWriter.h"
#include "VEK_PngFile.h"
#include "shell/VEK_ScriptWatch.h"
#include "authoring/VEK_TimeBar.h"
#include "vekEngineFW.h"
#include "vekPlatform.h"

#include <GL/gl.h>
#include <gtest/gtest.h>

#include <array>
#include <functional>
#include <map>
#include <string>
#include <vector>

namespace {

// Codes for the keys the tests press. TearDown zeroes each of them in plat::KeyTable, together
// with 0x77 (kF8 in the recorder test), so a key left down by one test cannot act in the next.
constexpr int kSpace = 0x20, kPeriod = 0xBE, kLeftBracket = 0xDB, kTab = 0x09, kShift = 0x10;
// ReadRows and CentrePixel take the back buffer to be this size: each row read is kWidth pixels
// wide, and the centre is (400, 300).
constexpr int kWidth = 800, kHeight = 600;

void Press(int key) { PressKey(key); }
// Shift is held with the key. The jump test uses Shift+[ for the short jump and a plain [ for the
// far one.
void PressWithShift(int key) { PressKeyWith(kShift, key); }

using Pixels = std::vector<unsigned char>;

// rows [y, y + rows) of the back buffer, counted from the bottom.
Pixels ReadRows(int y, int rows)
{
    // The buffer holds three bytes per pixel, with no padding between rows. A full frame is 800 ×
    // 600 × 3 = 1,440,000 bytes.
    Pixels rgb(size_t(kWidth) * size_t(rows) * 3);
    // Pack alignment 1 makes glReadPixels write rows back to back. With the default of 4, a width
    // whose row is not a multiple of four bytes would overrun this vector.
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glReadBuffer(GL_BACK);
    // OpenGL counts rows from the bottom-left, so row 0 of the result is the bottom of the
    // picture.
    glReadPixels(0, y, kWidth, rows, GL_RGB, GL_UNSIGNED_BYTE, rgb.data());
    return rgb;
}

// Writes the back buffer as <name>.png into $VEK_DUMP_FRAMES when that is set.
void DumpFrame(const std::string& name)
{
    const char* folder = std::getenv("VEK_DUMP_FRAMES");
    // If the variable is unset or empty, nothing is written, so ordinary runs leave no files
    // behind.
    if (!folder || !*folder) return;
    std::filesystem::create_directories(folder);
    std::string error;
    // Rows stay in OpenGL's bottom-up order, which is why the writer used is the bottom-up one.
    // The error text is dropped, so a failed dump never fails a test.
    const Pixels frame = ReadRows(0, kHeight);
    WriteBottomUpPng((std::filesystem::path(folder) / (name + ".png")).string(), frame.data(), kWidth, kHeight, error);
}

// Colour of the single pixel at the frame's centre. The tests compare it to tell whether a
// full-screen flash is showing, and in what colour.
std::array<int, 3> CentrePixel()
{
    const Pixels row = ReadRows(kHeight / 2, 1);
    // The row holds three bytes per pixel, so pixel 400 starts at byte 400 × 3 = 1200.
    const unsigned char* p = &row[size_t(kWidth / 2) * 3];
    return {p[0], p[1], p[2]};
}

// What events and fades stand at: the state a start time must reproduce.
struct ShowState {
    // Music position in seconds at the moment the state is taken.
    float position = 0.0f;
    // Number of events that have fired so far. With kFadingEvents at 13 s it is 5.
    int cursor = 0;
    // One fired flag per script event, in script order. The vectors compare equal only when both
    // runs hold the same events.
    std::vector<int> fired;
    std::vector<int> flashOn;
    std::vector<float> alpha;
    std::vector<float> holdTime;
    bool layersMode = false;

    // Copies everything that a run from the start and a run from a later start time must agree on.
    static ShowState Of(const DemoEngine& demo)
    {
        ShowState state;
        state.position = demo.sound.Position();
        state.cursor = demo.events.cursor;
        for (int i = 0; i < demo.events.count; ++i) state.fired.push_back(demo.events.entries[i].fired);
        // Slots 0 to 5 are the six flashes a to f that WriteShow declares.
        for (int slot = 0; slot < 6; ++slot) {
            state.flashOn.push_back(demo.flashEnabled[slot]);
            state.alpha.push_back(demo.flashes[slot].alpha);
            state.holdTime.push_back(demo.flashes[slot].holdTime);
        }
        state.layersMode = demo.layersMode;
        return state;
    }
};

// Each test gets a fresh temporary folder with a 20-second tone, plus player options for an
// in-process run on a 100 fps virtual clock.
class Authoring : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The tone is the show's music.wav. Twenty seconds outlasts every test here, including the
        // one that plays to 13 s. Because the check is an ASSERT, SetUp stops the test if the file
        // cannot be written.
        soundtest::Tone tone;
        tone.seconds = 20.0;
        ASSERT_TRUE(soundtest::WriteTone((dir / "music.wav").string(), SF_FORMAT_WAV | SF_FORMAT_PCM_16, tone));
        options.showDialog = false;
        options.window = true;
        options.batch = true;
        // At 100 fps the clock moves 0.01 s per frame. The position checks in every test are built
        // on that step, for example 10 frames = 0.1 s.
        options.fixedFps = 100;
        // The player works in the temporary folder, so demotest.xml and its logs are read and
        // written there.
        options.directory = dir.path().string();
    }
    void TearDown() override
    {
        // The working directory goes back to where the test began, so the next test does not start
        // inside a folder that TempDir is removing.
        std::filesystem::current_path(home);
        for (int key : {kSpace, kPeriod, kLeftBracket, kTab, kShift, 0x77}) plat::KeyTable()[key] = 0;
    }

    // A show whose flashes (slots 0 to 5: a .. f) fill the screen (the band is set) and
    // fade by `events`.
    void WriteShow(const std::string& events, const std::string& flashColour = "r=\"1\" g=\"0\" b=\"0\"",
                   const std::string& attributes = "")
    {
        // Six flash objects named a to f, all drawn in the same colour. Events refer to them by
        // name.
        std::string flashes;
        for (const char* name : {"a", "b", "c", "d", "e", "f"})
            flashes += std::string("<object class=\"flash\" name=\"") + name +
                       "\" blendfunc=\"3\"><color " + flashColour + "/></object>";
        // loadactions="1" makes the player read the FX events. The attributes argument is how a
        // test adds interactive="1".
        dir.write("demotest.xml", "<demoproject><engineDEMO name=\"authoring\" mp3=\"1\" mp3name=\"music.wav\" v=\"0\" "
                                  "h=\"0\" loadactions=\"1\" " + attributes + ">" + events +
                                      "</engineDEMO><engine2D>" + flashes + "</engine2D></demoproject>");
    }

    // Plays until `step` says stop (or the frame limit); returns the exit code.
    int Play(std::function<bool(const DemoEngine&, uint64_t)> step, long frameLimit = 20000)
    {
        // The run ends either when step returns false or when it reaches this many frames,
        // whichever comes first.
        options.frames = frameLimit;
        // Each Play starts from an empty report, so nothing from an earlier run carries over.
        report = PlayerReport{};
        PlayerDriver watcher(std::move(step));
        // The whole player runs in this process, calling step once per frame. Every test expects
        // exit code 0.
        return RunPlayer(options, &report, &watcher);
    }

    // Taken when the fixture is built, before any run can change the working directory.
    std::filesystem::path home = std::filesystem::current_path();
    TempDir dir;
    PlayerOptions options;
    PlayerReport report;
};

constexpr const char* kFadingEvents =
    "<FX type=\"2d\" class=\"flash\" name=\"a\" start=\"1\" end=\"30\" fadein=\"0.01\" fadeout=\"0.01\" maxalpha=\"0.8\"/>"
    "<FX type=\"2d\" class=\"r2txt\" start=\"5\"/>"
    "<FX type=\"2d\" class=\"flash\" name=\"b\" start=\"10\" end=\"11\" fadein=\"0.02\" fadeout=\"0.005\"/>"
    "<FX type=\"2d\" class=\"flash\" name=\"c\" start=\"12.4\" end=\"12.4\" fadein=\"0.004\" fadeout=\"0.01\"/>"
    "<FX type=\"2d\" class=\"flash\" name=\"d\" start=\"12.8\" end=\"12.8\" fadein=\"0.01\" fadeout=\"0.01\"/>"
    "<FX type=\"2d\" class=\"flash\" name=\"e\" start=\"14\" end=\"14\" fadein=\"0.01\" fadeout=\"0.01\"/>";

TEST_F(Authoring, AStartTimeReachesTheEventsAndFadesOfARunFromTheStart)
{
    WriteShow(kFadingEvents);
    // Plays from `start` until the first frame at or past 13 s. It returns the state at that frame
    // and the position shown on frame 1.
    auto stateAt13 = [&](double start) {
        // A start of -1 is the run from the beginning. 12.5 starts just before c fires.
        options.startSeconds = start;
        ShowState state;
        float firstPosition = 0.0f;
        EXPECT_EQ(Play([&](const DemoEngine& demo, uint64_t frame) {
                      if (frame == 1) firstPosition = demo.sound.Position();
                      if (demo.sound.Position() < 13.0f) return true;
                      state = ShowState::Of(demo);
                      return false;
                  }),
                  0);
        // Return to the starting directory between the two runs, just as TearDown does after the
        // test.
        std::filesystem::current_path(home);
        return std::make_pair(state, firstPosition);
    };
    const auto [fromStart, startedAt] = stateAt13(-1.0);
    const auto [fromLater, laterStartedAt] = stateAt13(12.5);

    EXPECT_FLOAT_EQ(startedAt, 0.2f);
    // The tolerance of 0.004 s is under half a frame, so frame 1 must be the start time itself and
    // not the frame after it.
    EXPECT_NEAR(laterStartedAt, 12.5f, 0.004f) << "the first frame shows the start time";
    // Both runs stop on the first 0.01 s step at or past 13 s. Equal positions show that the later
    // start keeps to the same frame grid.
    EXPECT_FLOAT_EQ(fromLater.position, fromStart.position);
    EXPECT_EQ(fromLater.cursor, fromStart.cursor);
    EXPECT_EQ(fromStart.cursor, 5) << "a, r2txt, b, c and d have fired by 13 s";
    // The later run never played a, r2txt, b or c, yet it must count them as fired exactly as the
    // full run does.
    EXPECT_EQ(fromLater.fired, fromStart.fired);
    EXPECT_EQ(fromLater.flashOn, fromStart.flashOn);
    EXPECT_EQ(fromLater.layersMode, fromStart.layersMode);
    for (int slot = 0; slot < 6; ++slot) {
        EXPECT_FLOAT_EQ(fromLater.alpha[size_t(slot)], fromStart.alpha[size_t(slot)]) << "flash " << slot;
        EXPECT_FLOAT_EQ(fromLater.holdTime[size_t(slot)], fromStart.holdTime[size_t(slot)]) << "flash " << slot;
    }
    // Fades caught mid-way, not just on or off.
    EXPECT_GE(fromStart.alpha[0], 0.8f) << "a holds";
    // c started at 12.4 s, so at 13 s it should be part-way into its fade. Checking strictly
    // between 0 and 1 catches a start time that only switches flashes fully on or off.
    EXPECT_GT(fromStart.alpha[2], 0.0f) << "c is fading in";
    EXPECT_LT(fromStart.alpha[2], 1.0f) << "c is fading in";
}

TEST_F(Authoring, PauseHoldsTheMusicAndThePictureAndAStepMovesOneFrame)
{
    // interactive="1" turns on the authoring keys, and the white flash makes the centre pixel
    // non-black once it shows.
    WriteShow("<FX type=\"2d\" class=\"flash\" name=\"a\" start=\"0.3\" end=\"30\" fadein=\"0.004\" fadeout=\"0.01\"/>",
              "r=\"1\" g=\"1\" b=\"1\"", "interactive=\"1\"");
    std::map<uint64_t, std::pair<float, std::array<int, 3>>> seen;   // frame -> position, centre pixel
    EXPECT_EQ(Play([&](const DemoEngine& demo, uint64_t frame) {
                  seen[frame] = {demo.sound.Position(), CentrePixel()};
                  // Space at frame 100 pauses the show, and space at frame 150 plays it again.
                  if (frame == 100 || frame == 150) Press(kSpace);
                  if (frame == 130) {   // two steps: 90 ticks a second fall on 90 of 100 frames
                      Press(kPeriod);
                      Press(kPeriod);
                  }
                  return frame < 170;
              }),
              0);
    // Frames 101 .. 130: paused (the press is seen before frame 101 is drawn).
    const auto held = seen.at(102);
    for (uint64_t frame = 102; frame <= 130; ++frame) {
        EXPECT_EQ(seen.at(frame).first, held.first) << "the music stands at frame " << frame;
        EXPECT_EQ(seen.at(frame).second, held.second) << "the picture stands at frame " << frame;
    }
    // If the flash were not showing, a black picture would "hold" trivially. A lit pixel rules
    // that out.
    EXPECT_GT(held.second[0], 0) << "the flash is showing";
    // The steps: a frame (1/100 s) each, with their own picture, then held again.
    const auto stepped = seen.at(132);
    // The two presses at frame 130 are two steps of 0.01 s each, so the position moves by 0.02 s.
    EXPECT_NEAR(stepped.first - held.first, 0.02f, 0.0001f);
    EXPECT_NE(stepped.second, held.second) << "the flash fades on by the step";
    // After the steps the pause holds again: both position and pixel stay exactly as they were at
    // frame 132, through frame 150.
    for (uint64_t frame = 132; frame <= 150; ++frame) EXPECT_EQ(seen.at(frame), stepped) << frame;
    // Playing again: on from where it stood.
    EXPECT_NEAR(seen.at(152).first - stepped.first, 0.01f, 0.0001f);
    // Frames 152 to 170 are 18 frames × 0.01 s = 0.18 s of normal play.
    EXPECT_NEAR(seen.at(170).first - seen.at(152).first, 0.18f, 0.0001f);
}

TEST_F(Authoring, JumpingBackReArmsTheEventsAfterTheNewTime)
{
    // Two short flashes at 1 s and 2 s give the cursor three values (0, 1, 2), so every re-arming
    // shows up in the log.
    WriteShow("<FX type=\"2d\" class=\"flash\" name=\"a\" start=\"1\" end=\"1\" fadein=\"0.05\" fadeout=\"0.01\"/>"
              "<FX type=\"2d\" class=\"flash\" name=\"b\" start=\"2\" end=\"2\" fadein=\"0.05\" fadeout=\"0.01\"/>",
              "r=\"1\" g=\"1\" b=\"1\"", "interactive=\"1\"");
    // An entry is added only when the cursor changes, so the log records each fire and each re-arm
    // once, in order.
    std::vector<std::pair<float, int>> cursors;   // position, events fired, at each change
    // Each stage acts once. Two of them wait for 2.5 s so that both events have fired before each
    // jump.
    enum class Stage { toShortJump, afterShortJump, toFarJump, afterFarJump } stage = Stage::toShortJump;
    ShowState afterShortJump;
    EXPECT_EQ(Play([&](const DemoEngine& demo, uint64_t) {
                  const float now = demo.sound.Position();
                  if (cursors.empty() || cursors.back().second != demo.events.cursor)
                      cursors.emplace_back(now, demo.events.cursor);
                  switch (stage) {
                  case Stage::toShortJump:
                      if (now < 2.5f) return true;
                      PressWithShift(kLeftBracket);   // back 1 s, to 1.5 s
                      stage = Stage::afterShortJump;
                      return true;
                  case Stage::afterShortJump:
                      // This is the first frame after Shift+[. It should already be at the new
                      // time.
                      afterShortJump = ShowState::Of(demo);
                      stage = Stage::toFarJump;
                      return true;
                  case Stage::toFarJump:
                      // After the short jump, the show plays from 1.5 s back to 2.5 s, so b fires
                      // a second time before the far jump.
                      if (now < 2.5f) return true;
                      Press(kLeftBracket);   // back 5 s: to the start
                      stage = Stage::afterFarJump;
                      return true;
                  // After the jump to the start, play runs to 2.5 s again so that a and b both
                  // fire once more.
                  case Stage::afterFarJump: return now < 2.5f;
                  }
                  // Every stage returns inside the switch. This line only ends the run if stage
                  // holds any other value.
                  return false;
              }),
              0);
    // If this frame had never been captured, the vectors below would be empty and indexing them
    // would be out of range.
    ASSERT_FALSE(afterShortJump.fired.empty()) << "the short jump was seen";
    EXPECT_NEAR(afterShortJump.position, 1.5f, 0.01f);
    EXPECT_EQ(afterShortJump.cursor, 1) << "the event at 1 s counts as fired, the one at 2 s waits again";
    // a at 1 s lies before 1.5 s and stays fired. b at 2 s lies after it and is armed again.
    EXPECT_EQ(afterShortJump.fired, (std::vector<int>{1, 0}));
    // a ended at 1 s, but its fade-out still keeps slot 0 on at 1.5 s.
    EXPECT_EQ(afterShortJump.flashOn[0], 1) << "a is still fading out at 1.5 s";
    EXPECT_EQ(afterShortJump.flashOn[1], 0);

    // Each event fired again after each jump that went back past it.
    std::vector<int> order;
    for (const auto& [position, cursor] : cursors) order.push_back(cursor);
    // The trace is: 0 at the start, 1 as a fires, 2 as b fires, 1 after the short jump re-arms b,
    // 2 as b fires again, 0 after the jump to the start, then 1 and 2 as both fire again.
    EXPECT_EQ(order, (std::vector<int>{0, 1, 2, 1, 2, 0, 1, 2}));
}

TEST_F(Authoring, TheTimeBarTogglesAndCoversOnlyTheBottomOfTheFrame)
{
    WriteShow("<FX type=\"2d\" class=\"flash\" name=\"a\" start=\"0.2\" end=\"30\" fadein=\"1\" fadeout=\"0.01\"/>",
              "r=\"0\" g=\"0\" b=\"1\"", "interactive=\"1\"");
    // The bar is expected within the bottom 60 rows. Everything above them must stay
    // pixel-for-pixel unchanged.
    constexpr int kBarRows = 60;
    std::map<uint64_t, std::pair<Pixels, Pixels>> seen;   // frame -> bottom rows, the rest
    EXPECT_EQ(Play([&](const DemoEngine&, uint64_t frame) {
                  // Tab at frame 20 shows the bar and Tab at frame 40 hides it. Frames 10, 30 and
                  // 50 are sampled before, during and after.
                  if (frame == 20 || frame == 40) Press(kTab);
                  if (frame == 10 || frame == 30 || frame == 50)
                      seen[frame] = {ReadRows(0, kBarRows), ReadRows(kBarRows, kHeight - kBarRows)};
                  // The frame is written only when VEK_DUMP_FRAMES is set, so the bar can be
                  // inspected by eye.
                  if (frame == 30) DumpFrame("time_bar");
                  return frame < 50;
              }),
              0);
    const auto& before = seen.at(10);
    const auto& shown = seen.at(30);
    const auto& after = seen.at(50);
    EXPECT_NE(shown.first, before.first) << "the bar is drawn at the bottom";
    EXPECT_EQ(shown.second, before.second) << "and nowhere else";
    EXPECT_EQ(after.first, before.first) << "the second press hides it";
}

TEST_F(Authoring, TheTimeBarSaysWhileTheCameraRecorderRecords)
{
    // A minimal scene (one triangle, one material, a still camera named "Free") is enough for the
    // camera recorder to have something to record.
    scenefile::SceneRecords room;
    room.objects.push_back(fixtures::Triangle("Floor"));
    room.materials.push_back(fixtures::PlainMaterial(0, "Mat", ""));
    room.cameras.push_back(fixtures::StillCamera("Free"));
    const std::vector<std::uint8_t> bytes = fixtures::Bytes(room);
    dir.write("room.vek", std::string(bytes.begin(), bytes.end()));
    // A 3D FX at 0 s shows the room from the first frame on.
    dir.write("demotest.xml", "<demoproject><engineDEMO name=\"rec\" mp3=\"1\" mp3name=\"music.wav\" v=\"0\" h=\"0\" "
                              "loadactions=\"1\"><FX type=\"3d\" name=\"room\" start=\"0\"/></engineDEMO><engine3D>"
                              "<scene name=\"room\" file=\"room.vek\" showfps=\"0\"/></engine3D></demoproject>");
    constexpr int kF8 = 0x77;
    std::map<uint64_t, std::string> bar;
    EXPECT_EQ(Play([&](const DemoEngine& demo, uint64_t frame) {
                  // F8 goes down at frame 20 and up at frame 22, then again at 60 and 62. The
                  // first press starts recording and the second stops it.
                  if (frame == 20 || frame == 60) plat::PostKey(kF8, true);
                  if (frame == 22 || frame == 62) plat::PostKey(kF8, false);
                  // The bar text is sampled before recording (frame 10), during it (frame 40) and
                  // after it (frame 80).
                  if (frame == 10 || frame == 40 || frame == 80) bar[frame] = TimeBar::Describe(demo, false);
                  return frame < 80;
              }),
              0);
    EXPECT_EQ(bar[10].find("REC"), std::string::npos) << bar[10];
    // rfind with position 0 returns 0 only when the text starts with "REC Rec01  ".
    EXPECT_EQ(bar[40].rfind("REC Rec01  ", 0), 0u) << bar[40];
    EXPECT_EQ(bar[80].find("REC"), std::string::npos) << bar[80];
    // The recording is kept in room.cameras.vek, next to room.vek.
    EXPECT_TRUE(std::filesystem::exists(dir / "room.cameras.vek"));
}

TEST_F(Authoring, WithoutInteractiveOrWatchTheAuthoringKeysDoNothing)
{
    // No interactive attribute and no --watch, so the same keys that pause and jump in the other
    // tests must have no effect here.
    WriteShow("<FX type=\"2d\" class=\"flash\" name=\"a\" start=\"0.3\" end=\"30\" fadein=\"0.002\" fadeout=\"0.01\"/>");
    float at110 = 0.0f, at100 = 0.0f;
    EXPECT_EQ(Play([&](const DemoEngine& demo, uint64_t frame) {
                  if (frame == 100) {
                      at100 = demo.sound.Position();
                      Press(kSpace);
                      Press(kLeftBracket);
                  }
                  if (frame == 110) at110 = demo.sound.Position();
                  return frame < 110;
              }),
              0);
    // Ten frames of normal play, 10 × 0.01 s, show that the show neither paused nor jumped back.
    EXPECT_NEAR(at110 - at100, 10 * 0.01f, 0.0001f);
}

// --watch: the script is read again at the next frame after it is saved.
TEST_F(Authoring, ASavedScriptChangesTheNextFrameAndABrokenOneKeepsTheLastGood)
{
    const std::string events =
        "<FX type=\"2d\" class=\"flash\" name=\"a\" start=\"0.2\" end=\"60\" fadein=\"1\" fadeout=\"0.01\" maxalpha=\"1\"/>";
    WriteShow(events);
    options.watch = true;
    std::map<uint64_t, std::array<int, 3>> centre;
    std::map<uint64_t, float> positions;
    testing::internal::CaptureStderr();
    EXPECT_EQ(Play([&](const DemoEngine& demo, uint64_t frame) {
                  centre[frame] = CentrePixel();
                  positions[frame] = demo.sound.Position();
                  // The script is written again with green flashes. With --watch, frame 101 must
                  // already show green.
                  if (frame == 100) WriteShow(events, "r=\"0\" g=\"1\" b=\"0\"");   // saved: green now
                  // The truncated XML does not parse. The player must report it and keep playing
                  // the last script that did.
                  if (frame == 200) dir.write("demotest.xml", "<demoproject><engineDEMO name=\"broken\"");
                  return frame < 300;
              }),
              0);
    const std::string errors = testing::internal::GetCapturedStderr();
    EXPECT_EQ(centre.at(100), (std::array<int, 3>{255, 0, 0}));
    EXPECT_EQ(centre.at(101), (std::array<int, 3>{0, 255, 0})) << "the next frame shows the saved colour";
    // The reload advanced the music by only one frame, so the show was not restarted.
    EXPECT_NEAR(positions.at(101) - positions.at(100), 0.01f, 0.0001f) << "the music went on from where it was";
    EXPECT_EQ(centre.at(300), (std::array<int, 3>{0, 255, 0})) << "the broken script changed nothing";
    // Frames 200 to 300 are 100 × 0.01 s = 1.0 s of uninterrupted play.
    EXPECT_NEAR(positions.at(300) - positions.at(200), 1.0f, 0.001f) << "the show played on";
    EXPECT_NE(errors.find("demo: demotest.xml cannot be read ("), std::string::npos) << errors;
    EXPECT_NE(dir.read("demosys_XMLScriptError.LOG").find("Could not load test file 'demotest.xml'. Error="),
              std::string::npos);
}

// An ASE scene saved while the show plays is converted and loaded again at the next
// frame; the scene file the conversion writes is not taken for another change.
TEST_F(Authoring, ASavedAseSceneIsConvertedAndLoadedAgain)
{
    const std::string ase = TempDir::ReadFile(VEK_TEST_SOURCE_DIR "/tests/import/fixtures/gaps.ase");
    // The renaming below needs the fixture to contain "Gappy". Without it, the test would prove
    // nothing, so it stops here.
    ASSERT_NE(ase.find("\"Gappy\""), std::string::npos);
    dir.write("scene.ase", ase);
    // import="1" makes the player convert scene.ase into scene.vek. That conversion writes a file
    // inside the watched folder.
    dir.write("demotest.xml", "<demoproject><engineDEMO name=\"scenes\" mp3=\"1\" mp3name=\"music.wav\"/>"
                              "<engine3D><scene name=\"room\" file=\"scene.vek\" ASE=\"scene.ase\" import=\"1\"/>"
                              "</engine3D></demoproject>");
    options.watch = true;
    std::map<uint64_t, std::pair<int, int>> kinds;   // frame -> what "Gappy" and "Gappo" are to the engine
    testing::internal::CaptureStderr();
    EXPECT_EQ(Play([&](const DemoEngine&, uint64_t frame) {
                  // vekGetThingType returns 0 for a name the engine does not know, so the pair
                  // shows which of the two names is loaded.
                  kinds[frame] = {vekGetThingType("Gappy"), vekGetThingType("Gappo")};
                  if (frame == 5) {
                      std::string renamed = ase;
                      // Changes the fifth letter of every "Gappy" to 'o'. The text keeps its
                      // length and only the name changes.
                      for (size_t at = 0; (at = renamed.find("Gappy", at)) != std::string::npos;) renamed[at + 4] = 'o';
                      dir.write("scene.ase", renamed);
                  }
                  return frame < 20;
              }),
              0);
    const std::string errors = testing::internal::GetCapturedStderr();
    const int controller = kinds.at(5).first;
    EXPECT_NE(controller, 0) << "the object's animation is known to the engine by its name";
    EXPECT_EQ(kinds.at(5).second, 0);
    // At frame 6 the old name is gone and the new name carries the same value the old one had.
    EXPECT_EQ(kinds.at(6), std::make_pair(0, controller)) << "the next frame has the renamed object";
    EXPECT_EQ(kinds.at(20), std::make_pair(0, controller));
    size_t reloads = 0;
    for (size_t at = 0; (at = errors.find("read again", at)) != std::string::npos; ++at) ++reloads;
    // Exactly one reload. If the converted scene.vek were taken as a fresh change, a second reload
    // would follow.
    EXPECT_EQ(reloads, 1u) << errors;
    EXPECT_NE(errors.find("demo: demotest.xml read again at "), std::string::npos) << errors;
    // The message must say the scenes were reloaded too, not only the script.
    EXPECT_NE(errors.find(", with its scenes"), std::string::npos) << errors;
}

// A skin packed from its JPEG at every reading: the pack is the player's own writing, so a
// saved JPEG is read once, not again after every reading.
TEST_F(Authoring, ASkinPackedAtEveryReadingIsReadOncePerSave)
{
    // A 16 × 16 mid-grey picture. It is overwritten with white at frame 5 to count as a save.
    const std::vector<unsigned char> grey(16 * 16 * 3, 128);
    ASSERT_TRUE(WriteJpegFile((dir / "skin.jpg").string(), grey.data(), 16, 16));
    // import="1" makes the player pack skin.k2d from skin.jpg on every reading, so the player
    // itself writes skin.k2d each time.
    dir.write("demotest.xml", "<demoproject><engineDEMO name=\"skins\" mp3=\"1\" mp3name=\"music.wav\"/>"
                              "<engine2D><object class=\"skin\" name=\"s\" z=\"1\" file=\"skin.k2d\" "
                              "texturefile=\"skin.jpg\" import=\"1\"/></engine2D></demoproject>");
    options.watch = true;
    testing::internal::CaptureStderr();
    EXPECT_EQ(Play([&](const DemoEngine&, uint64_t frame) {
                  if (frame == 5) {
                      const std::vector<unsigned char> white(16 * 16 * 3, 255);
                      WriteJpegFile((dir / "skin.jpg").string(), white.data(), 16, 16);
                  }
                  return frame < 40;
              }),
              0);
    const std::string errors = testing::internal::GetCapturedStderr();
    size_t reloads = 0;
    // One reload for the one JPEG save. The skin.k2d that the reload writes must not cause
    // another.
    for (size_t at = 0; (at = errors.find("read again", at)) != std::string::npos; ++at) ++reloads;
    EXPECT_EQ(reloads, 1u) << errors;
}

TEST(ScriptWatchFiles, TheScriptAndTheFilesItNamesByKind)
{
    TempDir dir;
    // NamedFiles receives a relative path, so the script and the files it names are looked up from
    // this folder.
    ScopedChdir in(dir.path());
    // Every named file exists except Data/missing.jpg. The expected map shows that a missing file
    // is left out.
    for (const char* file : {"music.ogg", "escena/skin.k2d", "Data/skin.jpg", "escena/room.vek", "escena/room.ase",
                             "escena/sparks.k2d", "Data/spark.jpg"})
        dir.write(file, "x");
    dir.write("escena/packed.k2d", "x");
    dir.write("demotest.xml",
              "<demoproject><engineDEMO name=\"x\" mp3=\"1\" mp3name=\"music.ogg\" loadactions=\"1\"/>"
              "<engine2D><object class=\"skin\" name=\"s\" z=\"1\" file=\"./escena/skin.k2d\" texturefile=\"Data/skin.jpg\" "
              "texturemaskfile=\"Data/missing.jpg\"/>"
              "<object class=\"skin\" name=\"p\" z=\"2\" file=\"escena/packed.k2d\" texturefile=\"Data/skin.jpg\" import=\"1\"/>"
              "</engine2D>"
              "<engine3D><scene name=\"room\" file=\"escena/room.vek\" ASE=\"escena/room.ase\" import=\"1\">"
              "<object name=\"Sparks\"><particle filename=\"escena/sparks.k2d\"><texture import=\"1\">"
              "<texturefile file=\"Data/spark.jpg\"/></texture></particle></object></scene></engine3D></demoproject>");
    using Kind = ScriptWatch::Kind;
    // script is the XML itself and music is mp3name. others are the files read as they are.
    // written are the files the player produces (packed skins, converted scenes, particle k2d).
    // scenes are the sources whose change brings a scene reload. "./escena/skin.k2d" appears as
    // "escena/skin.k2d".
    const std::map<std::string, Kind> expected = {
        {"demotest.xml", Kind::script},      {"music.ogg", Kind::music},          {"escena/skin.k2d", Kind::others},
        {"Data/skin.jpg", Kind::others},     {"escena/room.vek", Kind::written},  {"escena/room.ase", Kind::scenes},
        {"escena/sparks.k2d", Kind::written}, {"Data/spark.jpg", Kind::scenes}, {"escena/packed.k2d", Kind::written},
    };
    EXPECT_EQ(ScriptWatch::NamedFiles("demotest.xml"), expected)
        << "paths normalised; missing files and numbers left out; what the player packs or converts is its own";

    // Once the script stops parsing, the only file NamedFiles can still name is the script itself.
    dir.write("demotest.xml", "<demoproject><engineDEMO");   // no longer parses: only the script itself
    EXPECT_EQ(ScriptWatch::NamedFiles("demotest.xml"), (std::map<std::string, Kind>{{"demotest.xml", Kind::script}}));
}

}  // namespace

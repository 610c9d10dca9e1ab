// The show editor in the running player (this process, the off-screen driver, the virtual
// clock), driven by keys: nothing a maker edited is lost when the player is asked to end,
// when the music ends, when the camera recorder names its file or when another program
// saves the script or the tracks file; the keys of the tracks file no more than the script.
#include "../engine/SceneFixtures.h"
#include "../sound/SoundFixtures.h"
#include "FlashPicture.h"
#include "PlayerDriver.h"
#include "TempDir.h"
#include "shell/VEK_Player.h"
#include "show/VEK_DemoEngine.h"
#include "vekPlatform.h"

#include <GL/gl.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <functional>
#include <map>
#include <string>

namespace {

constexpr int kEscape = 0x1B, kSpace = 0x20, kControl = 0x11, kF8 = 0x77;
constexpr const char* kUnsavedTitle = "(unsaved edits)";

void Press(int key) { PressKey(key); }
void PressWithControl(int key) { PressKeyWith(kControl, key); }

std::string Script(const std::string& flashStart, const std::string& comment = "")
{
    return "<demoproject>" + comment +
           "\n<engineDEMO name=\"edited\" mp3=\"1\" mp3name=\"music.wav\" v=\"0\" h=\"0\" loadactions=\"1\">\n"
           "  <FX type=\"2d\" class=\"flash\" name=\"a\" start=\"" + flashStart + "\" end=\"" + flashStart +
           "\" fadein=\"0.1\" fadeout=\"0.1\"/>\n"
           "</engineDEMO>\n<engine2D><object class=\"flash\" name=\"a\"><color r=\"1\"/></object></engine2D>\n"
           "</demoproject>\n";
}

const std::string kOriginal = Script("1");
const std::string kAutosaved = Script("2.5");   // the edit a crashed session left behind

class EditorSession : public ::testing::Test {
protected:
    void SetUp() override
    {
        soundtest::Tone tone;
        tone.seconds = 4.0;
        ASSERT_TRUE(soundtest::WriteTone((dir / "music.wav").string(), SF_FORMAT_WAV | SF_FORMAT_PCM_16, tone));
        dir.write("demotest.xml", kOriginal);
        options.showDialog = false;
        options.window = true;
        options.batch = true;
        options.fixedFps = 100;
        options.edit = true;
        options.directory = dir.path().string();
    }
    void TearDown() override
    {
        std::filesystem::current_path(home);
        for (int key : {kEscape, kSpace, kControl, kF8, int('S'), int('D'), int('R'), int('T'), int('K')})
            plat::KeyTable()[key] = 0;
    }

    // Runs the player until it ends; the frames it presented.
    uint64_t Play(std::function<void(const DemoEngine&, uint64_t)> step, long frameLimit = 600)
    {
        options.frames = frameLimit;
        report = PlayerReport{};
        PlayerDriver driver([&step](const DemoEngine& demo, uint64_t frame) {
            step(demo, frame);
            return true;
        });
        EXPECT_EQ(RunPlayer(options, &report, &driver), 0);
        return report.presentedFrames;
    }
    bool Exists(const std::string& name) const { return std::filesystem::exists(dir / name); }

    std::filesystem::path home = std::filesystem::current_path();
    TempDir dir;
    PlayerOptions options;
    PlayerReport report;
};

// The autosave of a session that ended unsaved is offered at the start; taken back (R), it
// is an unsaved edit, marked in the title. Ending then asks first, by Escape or by the
// window's closing alike, and each answer does what it says.
TEST_F(EditorSession, EndingWithUnsavedEditsAsksAndEachAnswerDoesWhatItSays)
{
    struct Case {
        const char* what;
        bool closeWindow;          // else Escape
        std::vector<int> answers;  // one every 20 frames after the request to end
        const char* saved;         // the script on disk afterwards
    };
    const Case cases[] = {
        {"Escape, save", false, {'S'}, kAutosaved.c_str()},
        {"Escape, discard", false, {'D'}, kOriginal.c_str()},
        {"window closed, save", true, {'S'}, kAutosaved.c_str()},
        {"window closed, go back, then discard", true, {kEscape, 'D'}, kOriginal.c_str()},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        dir.write("demotest.xml", kOriginal);
        dir.write("demotest.xml.autosave", kAutosaved);
        std::map<uint64_t, std::string> titles;
        const uint64_t kEndAsked = 20;
        const uint64_t frames = Play([&](const DemoEngine&, uint64_t frame) {
            titles[frame] = plat::WindowTitle();
            if (frame == 3) Press('R');
            if (frame == kEndAsked) c.closeWindow ? plat::PostQuit() : Press(kEscape);
            for (std::size_t i = 0; i < c.answers.size(); ++i)
                if (frame == kEndAsked + 20 * (i + 1)) Press(c.answers[i]);
            // After "go back", ending is asked again.
            if (c.answers.size() > 1 && frame == kEndAsked + 30) c.closeWindow ? plat::PostQuit() : Press(kEscape);
        });
        EXPECT_EQ(titles[2].find(kUnsavedTitle), std::string::npos) << titles[2];
        EXPECT_NE(titles[10].find(kUnsavedTitle), std::string::npos) << titles[10];
        const uint64_t lastAnswer = kEndAsked + 20 * c.answers.size();
        EXPECT_GE(frames, lastAnswer) << "the player ended before the last answer";
        EXPECT_LT(frames, lastAnswer + 10) << "the last answer did not end the player";
        EXPECT_EQ(report.endedByQuit, c.closeWindow);
        EXPECT_EQ(report.endedByEscape, !c.closeWindow);
        EXPECT_EQ(dir.read("demotest.xml"), c.saved);
        EXPECT_FALSE(Exists("demotest.xml.autosave")) << "answered: the autosave is done with";
    }
}

// The keys of the tracks file count as the script's edits do: an autosave of them left by a
// session is offered and taken back (R) into the values the show plays, marks the title,
// is asked about at the end, and is saved (S) with the script, the file before kept as
// sync.xml~, or discarded (D).
TEST_F(EditorSession, UnsavedKeysOfTheTracksFileAreAskedAboutAndSaved)
{
    const std::string tracksHead = "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n<sync rows=\"128\">\n    <tracks>\n"
                                   "        <track name=\"a.alpha\">\n";
    const std::string tail = "        </track>\n    </tracks>\n</sync>\n";
    const std::string tracks = tracksHead + "            <key row=\"0\" value=\"0.25\" interpolation=\"0\"/>\n" + tail;
    const std::string autosaved = tracksHead + "            <key row=\"0\" value=\"0.75\" interpolation=\"0\"/>\n" + tail;
    std::string script = kOriginal;
    script.replace(script.find("loadactions=\"1\">"), 16, "loadactions=\"1\" tracks=\"sync.xml\">");
    struct Case {
        int answer;
        const std::string& saved;
    };
    for (const Case& c : {Case{'S', autosaved}, Case{'D', tracks}}) {
        SCOPED_TRACE(char(c.answer));
        dir.write("demotest.xml", script);
        dir.write("sync.xml", tracks);
        dir.write("sync.xml.autosave", autosaved);
        std::map<uint64_t, float> values;
        std::map<uint64_t, std::string> titles;
        Play([&](const DemoEngine& demo, uint64_t frame) {
            values[frame] = demo.valueTracks.ValueAtRow(demo.valueTracks.TrackIndex("a.alpha"), 0.0);
            titles[frame] = plat::WindowTitle();
            if (frame == 3) Press('R');
            if (frame == 20) Press(kEscape);
            if (frame == 40) Press(c.answer);
        });
        EXPECT_FLOAT_EQ(values.at(2), 0.25f);
        EXPECT_FLOAT_EQ(values.at(10), 0.75f) << "the keys taken back are the show's at once";
        EXPECT_NE(titles.at(10).find(kUnsavedTitle), std::string::npos) << titles.at(10);
        EXPECT_TRUE(report.endedByEscape);
        EXPECT_EQ(dir.read("sync.xml"), c.saved);
        EXPECT_FALSE(Exists("sync.xml.autosave")) << "answered: the autosave is done with";
        EXPECT_EQ(dir.read("sync.xml~"), c.answer == 'S' ? tracks : "") << "the file before, kept by the save alone";
        std::filesystem::remove(dir / "sync.xml~");
    }
}

// Unsaved edits are written beside the script (the first time at once, then every few
// seconds), so a session that never ends well leaves them behind; edits undone back to the
// file leave nothing to keep.
TEST_F(EditorSession, UnsavedEditsGoIntoTheAutosave)
{
    dir.write("demotest.xml.autosave", kAutosaved);
    std::map<uint64_t, bool> autosaveThere;
    std::string autosaved;
    Play([&](const DemoEngine&, uint64_t frame) {
        autosaveThere[frame] = Exists("demotest.xml.autosave");
        if (frame == 3) Press('R');
        if (frame == 6) std::filesystem::remove(dir / "demotest.xml.autosave");
        if (frame == 10) PressWithControl('Z');   // back to the file
        if (frame == 20) PressWithControl('Y');   // unsaved again
        if (frame == 30) autosaved = dir.read("demotest.xml.autosave");
        if (frame == 40) plat::PostQuit();
        if (frame == 50) Press('D');
    });
    EXPECT_FALSE(autosaveThere.at(19)) << "nothing unsaved, nothing written";
    EXPECT_EQ(autosaved, kAutosaved);
    EXPECT_EQ(dir.read("demotest.xml"), kOriginal) << "the autosave never writes the script";
    EXPECT_TRUE(report.endedByQuit);
}

// While editing, the music's end pauses the show there instead of ending it.
TEST_F(EditorSession, TheEndOfTheMusicPausesTheEditedShow)
{
    options.startSeconds = 3.0;
    std::map<uint64_t, float> positions;
    const uint64_t frames = Play([&](const DemoEngine& demo, uint64_t frame) {
        positions[frame] = demo.sound.Position();
        if (frame == 2) Press(kSpace);
        if (frame == 400) plat::PostQuit();   // no edits: ends at once
    });
    EXPECT_FALSE(report.endedByMusic);
    EXPECT_TRUE(report.endedByQuit);
    EXPECT_EQ(frames, 401u) << "the editor's next frame decides on the closing: nothing unsaved, it ends";
    EXPECT_NEAR(positions.at(350), 4.0f, 0.011f);
    EXPECT_EQ(positions.at(399), positions.at(350)) << "paused at the end";
}

// The camera recorder's line is an edit of the editor's script: the file is written by the
// editor's save, with the backup of the script as the session found it.
TEST_F(EditorSession, TheCameraRecordersLineIsSavedWithTheEditorsSave)
{
    scenefile::SceneRecords room;
    room.objects.push_back(fixtures::Triangle("Floor"));
    room.materials.push_back(fixtures::PlainMaterial(0, "Mat", ""));
    room.cameras.push_back(fixtures::StillCamera("Free"));
    const std::vector<std::uint8_t> bytes = fixtures::Bytes(room);
    dir.write("room.vek", std::string(bytes.begin(), bytes.end()));
    const std::string script = "<demoproject><engineDEMO name=\"rec\" mp3=\"1\" mp3name=\"music.wav\" v=\"0\" h=\"0\" "
                               "loadactions=\"1\"><FX type=\"3d\" name=\"room\" start=\"0\"/></engineDEMO><engine3D>"
                               "<scene name=\"room\" file=\"room.vek\" showfps=\"0\"/></engine3D></demoproject>";
    dir.write("demotest.xml", script);
    std::map<uint64_t, std::string> onDisk, titles;
    Play([&](const DemoEngine&, uint64_t frame) {
        if (frame == 2) Press(kSpace);
        if (frame == 20 || frame == 60) plat::PostKey(kF8, true);
        if (frame == 22 || frame == 62) plat::PostKey(kF8, false);
        if (frame == 80 || frame == 120) {
            onDisk[frame] = dir.read("demotest.xml");
            titles[frame] = plat::WindowTitle();
        }
        if (frame == 90) PressWithControl('S');
        if (frame == 130) plat::PostQuit();
    });
    EXPECT_TRUE(Exists("room.cameras.vek"));
    EXPECT_EQ(onDisk[80], script) << "the recorder did not write the script itself";
    EXPECT_NE(titles[80].find(kUnsavedTitle), std::string::npos) << titles[80];
    EXPECT_NE(onDisk[120].find("<camerafile file=\"room.cameras.vek\"/>"), std::string::npos) << onDisk[120];
    EXPECT_EQ(titles[120].find(kUnsavedTitle), std::string::npos) << titles[120];
    EXPECT_EQ(dir.read("demotest.xml~"), script);
    EXPECT_TRUE(report.endedByQuit);
}

// With --watch, a change another program saves is taken in when nothing here is unsaved;
// with unsaved edits the maker chooses, and a save never silently undoes the other's.
TEST_F(EditorSession, AScriptSavedElsewhereIsTakenInOrTheMakerChooses)
{
    const std::string theirs = Script("1", "<!-- theirs -->");
    struct Case {
        const char* what;
        bool unsavedHere;   // the autosave restored first
        int answer;         // 0: no question expected
        const std::string& saved;
    };
    const Case cases[] = {
        {"nothing unsaved: taken in", false, 0, theirs},
        {"unsaved here, theirs taken", true, 'T', theirs},
        {"unsaved here, mine kept", true, 'K', kAutosaved},
    };
    options.watch = true;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        dir.write("demotest.xml", kOriginal);
        std::filesystem::remove(dir / "demotest.xml.autosave");
        if (c.unsavedHere) dir.write("demotest.xml.autosave", kAutosaved);
        testing::internal::CaptureStderr();
        Play([&](const DemoEngine&, uint64_t frame) {
            if (frame == 3 && c.unsavedHere) Press('R');
            if (frame == 10) dir.write("demotest.xml", theirs);
            if (frame == 60 && c.answer) Press(c.answer);
            if (frame == 80) PressWithControl('S');
            if (frame == 100) plat::PostQuit();
        });
        const std::string errors = testing::internal::GetCapturedStderr();
        EXPECT_EQ(errors.find("was changed by another program") != std::string::npos, c.answer != 0) << errors;
        EXPECT_EQ(dir.read("demotest.xml"), c.saved);
        EXPECT_TRUE(report.endedByQuit) << errors;
    }
}

// A red flash whose alpha is the track "pulse.alpha" of sync.xml.
std::string PulseScript(const std::string& comment = "")
{
    return "<demoproject>" + comment + "<engineDEMO name=\"keys\" mp3=\"1\" mp3name=\"music.wav\" v=\"0\" h=\"0\" loadactions=\"1\" "
    "tracks=\"sync.xml\">\n</engineDEMO>\n<engine2D><object class=\"flash\" name=\"pulse\" alpha=\"@pulse.alpha\" "
    "blendfunc=\"0\"><color r=\"1\" g=\"0\" b=\"0\"/></object></engine2D></demoproject>\n";
}

// The tracks file with pulse.alpha at `alpha` throughout.
std::string PulseTracks(const std::string& alpha)
{
    return "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n<sync rows=\"128\">\n    <tracks>\n        <track name=\"pulse.alpha\">\n"
           "            <key row=\"0\" value=\"" + alpha + "\" interpolation=\"0\"/>\n        </track>\n    </tracks>\n</sync>\n";
}

// The tracks file changed by another program: without unsaved key edits (seen by --watch) it
// is taken in, edits undone back to the file too; with them (restored from the autosave) the maker is asked, when --watch sees
// the change or when Ctrl+S finds it, and T shows and keeps their keys while K shows the
// edited ones and saves them over theirs, theirs kept as sync.xml~. The script changed with
// it is in the same question, and taken or kept with it.
TEST_F(EditorSession, ATracksFileSavedElsewhereIsTakenInOrTheMakerChooses)
{
    const std::string onDisk = PulseTracks("0.1"), mine = PulseTracks("0.3"), theirs = PulseTracks("0.2");
    const std::string script = PulseScript(), myScript = PulseScript("<!-- mine -->"),
                      theirScript = PulseScript("<!-- theirs -->");
    enum class Here { nothing, undone, unsaved };   // key edits: none, restored and undone, restored
    struct Case {
        const char* what;
        bool watch;
        Here here;
        bool scriptToo;   // the script has an unsaved edit and changes on disk too
        int answer;       // 0: no question expected
        float shown;      // the alpha the show plays afterwards
    };
    const Case cases[] = {
        {"nothing edited, seen by --watch: taken in", true, Here::nothing, false, 0, 0.2f},
        {"edits undone, seen by --watch: taken in", true, Here::undone, false, 0, 0.2f},
        {"seen by --watch, theirs taken", true, Here::unsaved, false, 'T', 0.2f},
        {"seen by --watch, mine kept", true, Here::unsaved, false, 'K', 0.3f},
        {"found at the save, theirs taken", false, Here::unsaved, false, 'T', 0.2f},
        {"found at the save, mine kept", false, Here::unsaved, false, 'K', 0.3f},
        {"both files, seen by --watch, theirs taken", true, Here::unsaved, true, 'T', 0.2f},
        {"both files, found at the save, mine kept", false, Here::unsaved, true, 'K', 0.3f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        options.watch = c.watch;
        dir.write("demotest.xml", script);
        dir.write("sync.xml", onDisk);
        for (const char* left : {"sync.xml~", "sync.xml.autosave", "demotest.xml~", "demotest.xml.autosave"})
            std::filesystem::remove(dir / left);
        if (c.here != Here::nothing) dir.write("sync.xml.autosave", mine);
        if (c.scriptToo) dir.write("demotest.xml.autosave", myScript);
        std::map<uint64_t, int> red;
        testing::internal::CaptureStderr();
        Play([&](const DemoEngine&, uint64_t frame) {
            red[frame] = CentreRed();
            if (frame == 3 && c.here != Here::nothing) Press('R');
            if (frame == 6 && c.here == Here::undone) PressWithControl('Z');
            if (frame == 10 && c.scriptToo) dir.write("demotest.xml", theirScript);
            if (frame == 10) dir.write("sync.xml", theirs);
            if (frame == 20 && !c.watch) PressWithControl('S');
            if (frame == 40 && c.answer) Press(c.answer);
            if (frame == 70) PressWithControl('S');
            if (frame == 90) plat::PostQuit();
        });
        const std::string errors = testing::internal::GetCapturedStderr();
        EXPECT_NEAR(red.at(2), RedOfAlpha(0.1f), 3);
        EXPECT_NEAR(red.at(9), RedOfAlpha(c.here == Here::unsaved ? 0.3f : 0.1f), 3);
        EXPECT_NEAR(red.at(60), RedOfAlpha(c.shown), 3);
        const char* asked = c.scriptToo ? "demotest.xml and sync.xml were changed by another program"
                                        : "sync.xml was changed by another program";
        EXPECT_EQ(errors.find(asked) != std::string::npos, c.answer != 0) << errors;
        EXPECT_EQ(dir.read("sync.xml"), c.answer == 'K' ? mine : theirs);
        EXPECT_EQ(dir.read("sync.xml~"), c.answer == 'K' ? theirs : "") << "the file a save replaced";
        EXPECT_EQ(dir.read("demotest.xml"), !c.scriptToo ? script : c.answer == 'K' ? myScript : theirScript);
        EXPECT_TRUE(report.endedByQuit) << "nothing left unsaved: " << errors;
    }
}

}  // namespace

// The player driven by a sync-tracker editor (scripted in the test, on a loopback socket):
// this process plays the show on the off-screen driver and the virtual clock, asks the
// editor for its tracks, shows a key the editor sets on the next frame, seeks to the row the
// editor names, pauses when told, reports its row while playing, and plays on when the
// editor vanishes in the middle of a command.
#include "../sound/SoundFixtures.h"
#include "../sync/EditorBytes.h"
#include "../sync/ScriptedEditor.h"
#include "FlashPicture.h"
#include "PlayerDriver.h"
#include "TempDir.h"
#include "shell/VEK_Player.h"
#include "show/VEK_DemoEngine.h"
#include "vekPlatform.h"

#include <GL/gl.h>
#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <filesystem>
#include <functional>
#include <string>

namespace {
namespace bytes = editorbytes;

constexpr double kRowsPerSecond = 8.0;   // 120 bpm, 4 rows a beat

const char kTracks[] = "<sync rows=\"64\"><tracks><track name=\"flash.alpha\"><key row=\"0\" value=\"0\"/></track>"
                       "</tracks></sync>";
const char kScript[] =
    "<demoproject><engineDEMO name=\"synced\" mp3=\"1\" mp3name=\"music.wav\" v=\"0\" h=\"0\" loadactions=\"1\" "
    "bpm=\"120\" rowsperbeat=\"4\" tracks=\"sync.xml\"></engineDEMO><engine2D>"
    "<object class=\"flash\" name=\"pulse\" alpha=\"@flash.alpha\" blendfunc=\"0\"><color r=\"1\" g=\"0\" b=\"0\"/></object>"
    "</engine2D></demoproject>";

// The editor sends the bytes; a send that fails ends the show as a failure.
bool Send(ScriptedEditor& editor, const std::string& bytes)
{
    const bool sent = editor.Send(bytes);
    EXPECT_TRUE(sent) << "the editor could not send its command";
    return sent;
}

bool HasRowReport(const std::string& received, std::size_t from)
{
    // SET_ROW (3) and a 32-bit row, after the greeting and the track requests.
    for (std::size_t at = received.find('\3', from); at != std::string::npos; at = received.find('\3', at + 1))
        if (at + 5 <= received.size()) return true;
    return false;
}

TEST(SyncSession, AnEditorSetsKeysSeeksAndPausesAndTheShowPlaysOnWhenItVanishes)
{
    const std::filesystem::path home = std::filesystem::current_path();
    TempDir dir;
    soundtest::Tone tone;
    tone.seconds = 8.0;
    ASSERT_TRUE(soundtest::WriteTone((dir / "music.wav").string(), SF_FORMAT_WAV | SF_FORMAT_PCM_16, tone));
    dir.write("demotest.xml", kScript);
    dir.write("sync.xml", kTracks);

    ScriptedEditor editor;
    ASSERT_NE(editor.Port(), 0);
    editor.Listen();

    PlayerOptions options;
    options.showDialog = false;
    options.window = true;
    options.batch = true;
    options.fixedFps = 100;
    options.frames = 200000;   // ended by the test once every step is seen, or at its deadline
    options.directory = dir.path().string();
    options.sync = true;
    options.syncAddress = "127.0.0.1:" + std::to_string(editor.Port());

    enum class Step { greeting, trackAsked, keyShown, seeking, pausing, vanished, done };
    Step step = Step::greeting;
    std::size_t afterRequests = 0;
    double pausedAt = -1.0;
    uint64_t stepFrame = 0, framesAfterVanishing = 0;
    bool rowReported = false;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(120);
    PlayerDriver driver([&](const DemoEngine& demo, uint64_t frame) -> bool {
        editor.Poll();
        const double seconds = demo.sound.Position();
        switch (step) {
        case Step::greeting:
            if (editor.Received().rfind(bytes::kPlayerGreeting, 0) == 0 && editor.Send(bytes::kEditorGreeting))
                step = Step::trackAsked;
            break;
        case Step::trackAsked: {
            const std::string asked = bytes::kPlayerGreeting + bytes::GetTrack("flash.alpha");
            if (editor.Received().rfind(asked, 0) == 0) {
                afterRequests = asked.size();
                if (!Send(editor, bytes::SetKey(0, 0, 0.2f, 0))) return false;
                step = Step::keyShown;
                stepFrame = frame;
            }
            break;
        }
        case Step::keyShown:
            // The key is read with the next command; it shows on the frame after that.
            if (std::abs(CentreRed() - RedOfAlpha(0.2f)) <= 3) {
                EXPECT_LE(frame, stepFrame + 3) << "the key showed late";
                if (!Send(editor, bytes::SetRow(24))) return false;   // 3 s
                step = Step::seeking;
            }
            break;
        case Step::seeking:
            if (std::abs(seconds - 24 / kRowsPerSecond) < 0.05) {
                rowReported = HasRowReport(editor.Received(), afterRequests);
                if (!Send(editor, bytes::Pause(1))) return false;
                step = Step::pausing;
                stepFrame = frame;
            }
            break;
        case Step::pausing:
            if (frame == stepFrame + 5) pausedAt = seconds;
            if (frame == stepFrame + 30) {
                EXPECT_EQ(seconds, pausedAt) << "the show did not stand while paused";
                // Half a SET_KEY, then the editor is gone.
                if (!Send(editor, bytes::SetKey(0, 8, 1.0f, 0).substr(0, 5))) return false;
                editor.CloseConnection();
                step = Step::vanished;
            }
            break;
        case Step::vanished:
            if (++framesAfterVanishing == 50) step = Step::done;
            break;
        case Step::done: break;
        }
        return step != Step::done && std::chrono::steady_clock::now() < deadline;
    });
    PlayerReport report;
    const int code = RunPlayer(options, &report, &driver);
    std::filesystem::current_path(home);
    EXPECT_EQ(code, 0);
    EXPECT_EQ(step, Step::done) << "stopped at step " << int(step);
    EXPECT_TRUE(rowReported) << "the player never reported its row";
    EXPECT_EQ(dir.read("sync.xml"), kTracks) << "nothing asked for a save";
}

}  // namespace

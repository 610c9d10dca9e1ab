// bench_edit_seek: the time from an edit, or a seek, to its picture in the sample show,
// played in this process off screen (virtual clock at 60 frames a second, --watch on, so
// the authoring keys act and a saved script is read again):
//   1. a seek: `[` pressed at 40 s, to the frame shown at 35 s, and one into the radial
//      blur: `]` pressed at 35 s, to the frame at 40 s (its two seconds before are drawn); and
//      the same jump back to 40 s after the show played there (`[` at 40 s, then `]`):
//      the states its frames left are kept, and only the frames after one are drawn;
//   2. an edit: the script saved at 40 s with the "invert" flash of 38 s moved to 39.5 s,
//      to the first frame drawn with the edited events (the saves' settling included);
//   3. an edit in the editor (--edit, paused at 40 s): Page Up selects the "invert" flash
//      and goes to it, at 38 s in the radial blur; then Delete, to the frame without it.
// Each is timed in wall-clock seconds, best of the rounds, against the goal of 0.25 s.
//
//   bench_edit_seek [ROUNDS]   (default 2)
#include "show/VEK_DemoEngine.h"
#include "shell/VEK_Player.h"
#include "vekPlatform.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <unistd.h>
#include <vector>

namespace {
namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

constexpr double kGoalSeconds = 0.25;
constexpr float kActAt = 40.0f;
constexpr float kSeekTo = 35.0f;
constexpr int kJumpBackKey = 0xDB;    // [ : 5 s back
constexpr int kJumpAheadKey = 0xDD;   // ] : 5 s ahead
constexpr const char* kMovedFlash = "<FX type=\"2d\" class=\"flash\" name=\"invert\" start=\"38\" end=\"38\"";
constexpr const char* kMovedTo = "<FX type=\"2d\" class=\"flash\" name=\"invert\" start=\"39.5\" end=\"39.5\"";
constexpr float kMovedStart = 39.5f;

fs::path ProgramFolder()
{
    std::vector<char> path(4096);
    const ssize_t length = readlink("/proc/self/exe", path.data(), path.size() - 1);
    return length > 0 ? fs::path(std::string(path.data(), size_t(length))).parent_path() : fs::path(".");
}

std::string ReadFile(const fs::path& path)
{
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

// Written beside it and moved into place, as an editor saves.
void SaveFile(const fs::path& path, const std::string& text)
{
    const fs::path partial = path.string() + ".saving";
    std::ofstream(partial, std::ios::binary) << text;
    fs::rename(partial, path);
}

bool HasMovedFlash(const DemoEngine& demo)
{
    for (int i = 0; i < demo.events.count; ++i)
        if (demo.events.entries[i].start == kMovedStart) return true;
    return false;
}

void Press(int key)
{
    plat::PostKey(key, true);
    plat::PostKey(key, false);
}

// The wall time from Start() to Stop(), which ends the player.
class Timing : public PlayerObserver {
public:
    double Seconds() const { return seconds_; }

protected:
    void Start() { began_ = Clock::now(); }
    void Stop()
    {
        seconds_ = std::chrono::duration<double>(Clock::now() - began_).count();
        plat::PostQuit();
    }
    bool Stopped() const { return seconds_ >= 0.0; }

private:
    Clock::time_point began_;
    double seconds_ = -1.0;
};

// Calls `act` on the first frame at `actAt` or later, and gives the wall time from then to
// the first frame that `done` accepts.
class Stopwatch : public Timing {
public:
    Stopwatch(float actAt, std::function<void()> act, std::function<bool(const DemoEngine&)> done)
        : actAt_(actAt), act_(std::move(act)), done_(std::move(done))
    {
    }
    void FrameReady(const DemoEngine& demo, uint64_t) override
    {
        if (Stopped()) return;
        if (!acted_) {
            if (demo.sound.Position() < actAt_) return;
            acted_ = true;
            Start();
            act_();
            return;
        }
        if (done_(demo)) Stop();
    }
    float ActAt() const { return actAt_; }

private:
    float actAt_;
    std::function<void()> act_;
    std::function<bool(const DemoEngine&)> done_;
    bool acted_ = false;
};

// A jump back to where the show played: `[` on the first frame at 40 s, `]` on the first
// frame back before 36 s, timed from the second press to the frame at 40 s.
class ReturnStopwatch : public Timing {
public:
    void FrameReady(const DemoEngine& demo, uint64_t) override
    {
        const float at = demo.sound.Position();
        if (Stopped()) return;
        if (!wentBack_) {
            if (at < kActAt) return;
            wentBack_ = true;
            Press(kJumpBackKey);
        } else if (!returned_) {
            if (at >= kSeekTo + 1.0f) return;
            returned_ = true;
            Start();
            Press(kJumpAheadKey);
        } else if (at > kActAt - 1.0f) {
            Stop();
        }
    }

private:
    bool wentBack_ = false;
    bool returned_ = false;
};

// The editor's case: Page Up at the first frame, Delete once the show stands at the flash.
class EditorStopwatch : public Timing {
public:
    void FrameReady(const DemoEngine& demo, uint64_t) override
    {
        constexpr int kPageUpKey = 0x21, kDeleteKey = 0x2E;
        if (Stopped()) {
            // The editor asks about the unsaved deletion: it is discarded.
            if (!discarded_) Press('D');
            discarded_ = true;
            return;
        }
        if (!wentBack_) {
            wentBack_ = true;
            Press(kPageUpKey);
        } else if (events_ < 0) {
            if (demo.sound.Position() > kActAt - 1.0f) return;
            events_ = demo.events.count;
            Start();
            Press(kDeleteKey);
        } else if (demo.events.count == events_ - 1) {
            Stop();
        }
    }

private:
    bool wentBack_ = false;
    bool discarded_ = false;
    int events_ = -1;
};

PlayerOptions Options(const fs::path& show, float actAt)
{
    PlayerOptions options;
    options.showDialog = false;
    options.window = true;
    options.batch = true;
    options.directory = show.string();
    options.keyTrack = "keys.txt";
    options.fixedFps = 60;
    options.watch = true;
    options.startSeconds = actAt - 0.5;
    options.frames = 100000;
    return options;
}

double Measure(const fs::path& show, Stopwatch& stopwatch)
{
    PlayerReport report;
    if (RunPlayer(Options(show, stopwatch.ActAt()), &report, &stopwatch) != 0) return -1.0;
    return stopwatch.Seconds();
}

// A jump by `key` pressed at actAt, to the frame 5 s away.
double SeekSeconds(const fs::path& show, float actAt, int key)
{
    const float direction = key == kJumpBackKey ? -1.0f : 1.0f;
    Stopwatch stopwatch(
        actAt,
        [key] { Press(key); },
        [=](const DemoEngine& demo) { return (demo.sound.Position() - actAt) * direction > 4.0f; });
    return Measure(show, stopwatch);
}

double ReturnSeconds(const fs::path& show)
{
    ReturnStopwatch stopwatch;
    PlayerReport report;
    if (RunPlayer(Options(show, kActAt), &report, &stopwatch) != 0) return -1.0;
    return stopwatch.Seconds();
}

double EditSeconds(const fs::path& show, const std::string& script)
{
    std::string edited = script;
    edited.replace(edited.find(kMovedFlash), std::string(kMovedFlash).size(), kMovedTo);
    Stopwatch stopwatch(kActAt, [&] { SaveFile(show / "demotest.xml", edited); }, HasMovedFlash);
    const double seconds = Measure(show, stopwatch);
    SaveFile(show / "demotest.xml", script);
    return seconds;
}

double EditorEditSeconds(const fs::path& show)
{
    PlayerOptions options = Options(show, kActAt);
    options.watch = false;
    options.edit = true;
    options.startSeconds = kActAt;
    EditorStopwatch stopwatch;
    PlayerReport report;
    if (RunPlayer(options, &report, &stopwatch) != 0) return -1.0;
    return stopwatch.Seconds();
}

void Report(const char* what, double seconds)
{
    std::printf("  %-52s %6.3f s   ratio/goal %.2f (goal %.2f s)\n", what, seconds, seconds / kGoalSeconds, kGoalSeconds);
}
}  // namespace

int main(int argc, char** argv)
{
    const int rounds = argc > 1 ? std::atoi(argv[1]) : 2;
    if (rounds < 1) {
        std::fprintf(stderr, "usage: bench_edit_seek [ROUNDS]\n");
        return 2;
    }
    setenv("SDL_VIDEODRIVER", "offscreen", 0);
    setenv("SDL_AUDIODRIVER", "dummy", 0);
    const fs::path bin = ProgramFolder();
    const fs::path show = fs::temp_directory_path() / ("bench_edit_seek-" + std::to_string(getpid()));
    fs::create_directories(show);
    for (const char* file : {"demotest.xml", "keys.txt", "sync.xml"})
        fs::copy_file(fs::path(VEK_SOURCE_DIR) / "content" / file, show / file);
    const std::string make = "VEK_BIN_DIR='" + bin.string() + "' '" VEK_SOURCE_DIR "/scripts/make-show.sh' '" +
                             show.string() + "' >/dev/null";
    const std::string script = ReadFile(show / "demotest.xml");
    if (std::system(make.c_str()) != 0 || script.find(kMovedFlash) == std::string::npos) {
        std::fprintf(stderr, "bench_edit_seek: the sample show could not be made\n");
        return 1;
    }

    double seek = 1e9, seekIntoBlur = 1e9, seekBack = 1e9, edit = 1e9, editorEdit = 1e9;
    for (int round = 0; round < rounds; ++round) {
        const double seeking = SeekSeconds(show, kActAt, kJumpBackKey),
                     seekingIntoBlur = SeekSeconds(show, kSeekTo, kJumpAheadKey), seekingBack = ReturnSeconds(show),
                     editing = EditSeconds(show, script), editorEditing = EditorEditSeconds(show);
        if (seeking < 0.0 || seekingIntoBlur < 0.0 || seekingBack < 0.0 || editing < 0.0 || editorEditing < 0.0) {
            std::fprintf(stderr, "bench_edit_seek: the show did not play to its picture\n");
            fs::remove_all(show);
            return 1;
        }
        seek = std::min(seek, seeking);
        seekIntoBlur = std::min(seekIntoBlur, seekingIntoBlur);
        seekBack = std::min(seekBack, seekingBack);
        edit = std::min(edit, editing);
        editorEdit = std::min(editorEdit, editorEditing);
    }
    fs::remove_all(show);
    std::printf("The sample show at 800 x 600 on %ld cores, best of %d rounds (wall time to the picture):\n",
                sysconf(_SC_NPROCESSORS_ONLN), rounds);
    Report("a seek: [ at 40 s, to the picture at 35 s", seek);
    Report("a seek into the radial blur: ] at 35 s, to 40 s", seekIntoBlur);
    Report("the same seek after the show played at 40 s", seekBack);
    Report("an edit: the script saved at 40 s, to its picture", edit);
    Report("an edit in the editor: a flash deleted at 38 s", editorEdit);
    return 0;
}

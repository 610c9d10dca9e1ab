// The picture at a show time is the one a straight run shows there, however the show got
// there: started at that time, jumped back to it from later, jumped forward to it from
// earlier, read again by --watch, or recorded at another frame rate. The sample show is
// played in this process (off-screen driver, virtual clock) with its key track, which
// switches the radial blur, the frame speed, the frame hoop and walks the free camera: all
// of it must be replayed.
#include "SampleShow.h"
#include "ShowFrames.h"
#include "show/VEK_DemoEngine.h"
#include "shell/VEK_Player.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <cstdio>
#include <functional>
#include <map>
#include <set>
#include <string>

namespace {

constexpr int kJumpBackKey = 0xDB;    // [ : 5 s back
constexpr int kJumpAheadKey = 0xDD;   // ] : 5 s ahead

// Five seconds apart (so that jumps land on them) and on the frame grid of 60 and of 25
// frames a second from the show's start at 0.2 s: the sparks frozen (7.8), the rays frozen
// (12.8), the hall (17.8), the garden (22.8, 27.8), its fourfold frame speed (32.8), the
// radial blur in the zoom layer before and after the frame hoop (37.8, 42.8), the hall again
// (47.8) and the free camera walking (52.8).
constexpr int kTimes = 10;
constexpr float kFirstTime = 7.8f;
constexpr float kSpacing = 5.0f;
float TimeOf(int index) { return kFirstTime + kSpacing * float(index); }

// The time bar, switched on by the track, covers the bottom rows; the rest of the frame is
// compared (the black bar under the band included).
constexpr int kRowsAboveTimeBar = 600 - 46;
constexpr double kMostDiffering = 0.005;

// Frames by their number on the grid of 60 frames a second from the show's start.
using Pictures = std::map<long, Frame>;
constexpr float kShowStart = 0.2f;
long FrameAt(float position) { return std::lround((double(position) - kShowStart) * 60.0); }

// A jump acts in the pass after the frame on which it is pressed, 1/60 s later, so a chain
// of jumps lands that much later at each time: onto time i at TimeOf(i) + Lag(i) / 60 s.
int AheadLag(int i) { return i + 1; }
int BackLag(int i) { return kTimes - i; }

std::set<long> Frames(int (*lag)(int))
{
    std::set<long> frames;
    for (int i = 0; i < kTimes; ++i) frames.insert(FrameAt(TimeOf(i)) + (lag ? lag(i) : 0));
    return frames;
}

class Observer : public PlayerObserver {
public:
    explicit Observer(std::function<void(float position)> onFrame) : onFrame_(std::move(onFrame)) {}
    void FrameReady(const DemoEngine& demo, uint64_t) override { onFrame_(demo.sound.Position()); }

private:
    std::function<void(float)> onFrame_;
};

void Press(int key)
{
    plat::PostKey(key, true);
    plat::PostKey(key, false);
}

class SameShowTime : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(CopySampleShow(dir));
        // The time bar goes on with the first frame and stays on through every start and jump.
        dir.write("keys-with-bar.txt", dir.read("keys.txt") + "0.2 Tab\n");
    }

    PlayerOptions Options(const char* keys) const
    {
        PlayerOptions options;
        options.showDialog = false;
        options.window = true;
        options.batch = true;
        options.directory = dir.path().string();
        options.keyTrack = keys;
        options.frames = 100000;
        return options;
    }

    void Play(const PlayerOptions& options, std::function<void(float)> onFrame)
    {
        Observer observer(std::move(onFrame));
        PlayerReport report;
        const auto began = std::chrono::steady_clock::now();
        testing::internal::CaptureStderr();
        const int exitCode = RunPlayer(options, &report, &observer);
        const std::string errors = testing::internal::GetCapturedStderr();
        ASSERT_EQ(exitCode, 0) << errors;
        std::printf("played %llu frames in %.1f s\n", static_cast<unsigned long long>(report.presentedFrames),
                    std::chrono::duration<double>(std::chrono::steady_clock::now() - began).count());
    }

    // Plays from the start, taking the frames `wanted`, and ends after the last.
    Pictures StraightRun(PlayerOptions options, const std::set<long>& wanted)
    {
        Pictures pictures;
        Play(options, [&](float position) {
            const long frame = FrameAt(position);
            const bool onTheGrid = std::fabs(position - kShowStart - float(frame) / 60.0f) < 0.001f;
            if (wanted.count(frame) && onTheGrid) pictures[frame] = TakeFrame();
            // Past the last time (at 250 frames a second the frame before it rounds to it too).
            if (frame > *wanted.rbegin() || (frame == *wanted.rbegin() && onTheGrid)) plat::PostQuit();
        });
        return pictures;
    }

    // Starts 5 s before the first time (or after the last) and jumps from time to time,
    // taking the frame after each jump.
    Pictures JumpingRun(float from, int key)
    {
        Pictures pictures;
        PlayerOptions options = Options("keys-with-bar.txt");
        options.fixedFps = 60;
        options.startSeconds = from;
        bool started = false;
        Play(options, [&](float position) {
            if (started) pictures[FrameAt(position)] = TakeFrame();
            started = true;
            if (pictures.size() == kTimes) plat::PostQuit();
            else Press(key);
        });
        return pictures;
    }

    // With --watch, saves the script unchanged a second before each time, so that the show
    // is read again and run anew from its start to there, and takes the frames at the times.
    Pictures ReadingRun()
    {
        Pictures pictures;
        PlayerOptions options = Options("keys-with-bar.txt");
        options.fixedFps = 60;
        options.watch = true;
        const std::string script = dir.read("demotest.xml");
        std::set<long> saves;
        for (int i = 0; i < kTimes; ++i) saves.insert(FrameAt(TimeOf(i) - 1.0f));
        const std::set<long> wanted = Frames(nullptr);
        Play(options, [&](float position) {
            const long frame = FrameAt(position);
            if (std::fabs(position - kShowStart - float(frame) / 60.0f) >= 0.001f) return;
            if (saves.erase(frame)) dir.write("demotest.xml", script);
            if (wanted.count(frame)) pictures[frame] = TakeFrame();
            if (frame >= *wanted.rbegin()) plat::PostQuit();
        });
        return pictures;
    }

    // Every time of `expected` (frame numbers) has its picture, alike the straight run's.
    void ExpectAlike(const Pictures& pictures, const std::set<long>& expected, const Pictures& reference,
                     const char* way)
    {
        std::set<long> got;
        for (const auto& [frame, picture] : pictures) got.insert(frame);
        EXPECT_EQ(got, expected) << way << ": the frames landed where they should";
        for (const auto& [frame, picture] : pictures) {
            const auto straight = reference.find(frame);
            ASSERT_NE(straight, reference.end()) << frame;
            const double share = DifferingShare(picture, straight->second, kRowsAboveTimeBar);
            const double seconds = kShowStart + double(frame) / 60.0;
            std::printf("%-22s at %6.2f s: %.3f %% of the pixels differ\n", way, seconds, share * 100.0);
            EXPECT_LE(share, kMostDiffering) << way << " at " << seconds << " s";
        }
    }

    TempDir dir;
};

// The times at which a recording at 25 frames a second cannot show the straight run's
// picture: the radial blur in the zoom layer (37.8, 42.8 s) blurs the frame drawn before,
// so it spreads by frames, and fewer frames spread it less.
const std::set<int> kSpreadByFrames = {6, 7};

// Every way at all ten times, against one straight run at 60 frames a second: a start, a
// chain of jumps ahead, a chain of jumps back, a reading of the script that changes
// nothing, and a recording at 25 frames a second (at the times above but two).
TEST_F(SameShowTime, EveryWayToATimeShowsTheStraightRunsPicture)
{
    const std::set<long> atTimes = Frames(nullptr), ahead = Frames(AheadLag), back = Frames(BackLag);
    std::set<long> wanted = atTimes;
    wanted.insert(ahead.begin(), ahead.end());
    wanted.insert(back.begin(), back.end());
    PlayerOptions straight = Options("keys.txt");
    straight.fixedFps = 60;
    const Pictures reference = StraightRun(straight, wanted);

    // --start: the first frame, one run for each time.
    Pictures started;
    for (int i = 0; i < kTimes; ++i) {
        PlayerOptions options = Options("keys-with-bar.txt");
        options.fixedFps = 60;
        options.startSeconds = TimeOf(i);
        options.frames = 1;
        Play(options, [&](float position) { started[FrameAt(position)] = TakeFrame(); });
    }
    ExpectAlike(started, atTimes, reference, "--start");

    // Two runs of jumps: 5 s ahead from one time onto the next, and 5 s back.
    ExpectAlike(JumpingRun(kFirstTime - kSpacing, kJumpAheadKey), ahead, reference, "a jump ahead");
    ExpectAlike(JumpingRun(TimeOf(kTimes - 1) + kSpacing, kJumpBackKey), back, reference, "a jump back");

    ExpectAlike(ReadingRun(), atTimes, reference, "--watch, saved unchanged");

    // A recording at 25 frames a second: 25 frames drawn out of 250 passes a second.
    std::set<long> recordedTimes;
    for (int i = 0; i < kTimes; ++i)
        if (!kSpreadByFrames.count(i)) recordedTimes.insert(FrameAt(TimeOf(i)));
    PlayerOptions recorded = Options("keys-with-bar.txt");
    recorded.fps = 25;
    recorded.captureFolder = "recorded";
    recorded.captureEvery = 100000;   // the frames are taken here, not written
    ExpectAlike(StraightRun(recorded, recordedTimes), recordedTimes, reference, "a recording at 25 fps");
}

// Recorded at 25 and at 60 frames a second, and drawn at every one of 250 passes a second
// (as --fixed-fps 250 --capture does), the show gives one picture at each time, but where
// drawing fewer frames must change it: the radial blur, which blurs the frame drawn before.
TEST_F(SameShowTime, EveryFrameRateOfARecordingShowsOnePicture)
{
    std::set<long> times;
    for (int i = 0; i < kTimes; ++i)
        if (!kSpreadByFrames.count(i)) times.insert(FrameAt(TimeOf(i)));
    const auto recorded = [&](int fps) {
        PlayerOptions options = Options("keys-with-bar.txt");
        options.fps = fps;
        options.captureFolder = "recorded";
        options.captureEvery = 100000;   // the frames are taken here, not written
        return options;
    };
    const Pictures at25 = StraightRun(recorded(25), times);
    ExpectAlike(StraightRun(recorded(60), times), times, at25, "recorded at 60 fps");
    PlayerOptions everyPass = Options("keys-with-bar.txt");
    everyPass.fixedFps = 250;
    ExpectAlike(StraightRun(everyPass, times), times, at25, "every pass of 250 a second");
}

}  // namespace

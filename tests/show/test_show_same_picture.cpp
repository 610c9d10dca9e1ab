// The picture at a show time is the one a straight run shows there, however the show got
// there: started at that time, jumped back to it from later, jumped forward to it from
// earlier, or recorded at another frame rate. The sample show is played in this process
// (off-screen driver, virtual clock) with its key track, which switches the radial blur,
// the frame speed, the frame hoop and walks the free camera: all of it must be replayed.
#include "SampleShow.h"
#include "ShowFrames.h"
#include "VEK_DemoEngine.h"
#include "VEK_Player.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <cstdio>
#include <functional>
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

using Pictures = std::vector<Frame>;

class Observer : public PlayerObserver {
public:
    explicit Observer(std::function<void(float position)> onFrame) : onFrame_(std::move(onFrame)) {}
    void FrameReady(const DemoEngine& demo, uint64_t) override { onFrame_(demo.sound.Position()); }

private:
    std::function<void(float)> onFrame_;
};

int IndexAt(float position)
{
    for (int i = 0; i < kTimes; ++i)
        if (std::fabs(position - TimeOf(i)) < 0.001f) return i;
    return -1;
}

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

    // Plays from the start, taking the frame at every time, and ends after the last.
    Pictures StraightRun(PlayerOptions options)
    {
        Pictures pictures(kTimes);
        Play(options, [&](float position) {
            const int i = IndexAt(position);
            if (i >= 0 && pictures[std::size_t(i)].rgb.empty()) pictures[std::size_t(i)] = TakeFrame();
            if (position >= TimeOf(kTimes - 1)) plat::PostQuit();
        });
        return pictures;
    }

    // Starts 5 s before (or after) the first (last) time and jumps from time to time, taking
    // the frame after each jump.
    Pictures JumpingRun(float from, int key)
    {
        Pictures pictures(kTimes);
        PlayerOptions options = Options("keys-with-bar.txt");
        options.fixedFps = 60;
        options.startSeconds = from;
        int taken = 0;
        Play(options, [&](float position) {
            const int i = IndexAt(position);
            if (i >= 0) {
                pictures[std::size_t(i)] = TakeFrame();
                ++taken;
            } else {
                EXPECT_NEAR(position, from, 0.001f) << "a jump lands on a time";
            }
            if (taken == kTimes) plat::PostQuit();
            else Press(key);
        });
        return pictures;
    }

    void ExpectAlike(const Pictures& pictures, const Pictures& reference, const char* way)
    {
        for (int i = 0; i < kTimes; ++i) {
            const double share = DifferingShare(pictures[std::size_t(i)], reference[std::size_t(i)], kRowsAboveTimeBar);
            std::printf("%-24s at %5.1f s: %.3f %% of the pixels differ\n", way, double(TimeOf(i)), share * 100.0);
            EXPECT_LE(share, kMostDiffering) << way << " at " << TimeOf(i) << " s";
        }
    }

    TempDir dir;
};

TEST_F(SameShowTime, StartingJumpingAndRecordingShowTheStraightRunsPicture)
{
    PlayerOptions straight = Options("keys.txt");
    straight.fixedFps = 60;
    const Pictures reference = StraightRun(straight);

    // --start: the first frame, one run for each time.
    Pictures started(kTimes);
    for (int i = 0; i < kTimes; ++i) {
        PlayerOptions options = Options("keys-with-bar.txt");
        options.fixedFps = 60;
        options.startSeconds = TimeOf(i);
        options.frames = 1;
        Play(options, [&](float position) {
            EXPECT_NEAR(position, TimeOf(i), 0.001f);
            started[std::size_t(i)] = TakeFrame();
        });
    }
    ExpectAlike(started, reference, "--start");

    // Two runs of jumps: 5 s ahead from one time onto the next, and 5 s back.
    const Pictures ahead = JumpingRun(kFirstTime - kSpacing, kJumpAheadKey);
    ExpectAlike(ahead, reference, "a jump ahead");
    const Pictures back = JumpingRun(TimeOf(kTimes - 1) + kSpacing, kJumpBackKey);
    ExpectAlike(back, reference, "a jump back");

    // A recording: 25 frames a second drawn out of 250 passes.
    PlayerOptions recorded = Options("keys-with-bar.txt");
    recorded.fps = 25;
    recorded.captureFolder = "recorded";
    recorded.captureEvery = 100000;   // the frames are taken here, not written
    ExpectAlike(StraightRun(recorded), reference, "a recording at 25 fps");
}

}  // namespace

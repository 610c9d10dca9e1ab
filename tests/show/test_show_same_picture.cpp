// The picture at a show time is the one a straight run shows there, however the show got
// there: started at that time, jumped back to it from later, jumped forward to it from
// earlier, read again by --watch, or recorded at another frame rate. The sample show is
// played in this process (off-screen driver, virtual clock) with its key track, which
// switches the radial blur, the frame speed, the frame hoop and walks the free camera: all
// of it must be replayed.
//
// Two runs from the show's start are what every way is compared with: a straight run at 60
// frames a second and a recording at 25. They are made once (see ReferenceRuns), and each
// way is a case of its own, so that CTest runs the ways side by side.
#include "SampleShow.h"
#include "ShowFrames.h"
#include "show/VEK_DemoEngine.h"
#include "shell/VEK_Player.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <memory>
#include <ostream>
#include <set>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

constexpr int kJumpBackKey = 0xDB;    // [ : 5 s back
constexpr int kJumpAheadKey = 0xDD;   // ] : 5 s ahead

// Five seconds apart (so that jumps land on them) and on the frame grid of 60 and of 25
// frames a second from the show's start at 0.2 s: the sparks frozen (7.8), the rays frozen
// (12.8), the hall (17.8), the garden (22.8, 27.8), just after its glow and red flash (32.8),
// the radial blur in the zoom layer before and after the frame hoop (37.8, 42.8), the
// spinner (47.8) and the free camera walking (52.8).
constexpr int kTimes = 10;
constexpr float kFirstTime = 7.8f;
constexpr float kSpacing = 5.0f;

// Times where the frames before leave more than one second of them would: where a layer
// holds longer, the trails (19.7 s), and the radial blur just after the frame hoop
// (40.7 s) and before it goes off (43.7 s); and where the red lamp's blocklight is still
// coming back from the pillar that hid it (17.1 s), which its last probe before the run
// went unseen kept up. Started with only the second before drawn, 1.5 %, 3.7 %, 13.1 % and
// 8.5 % of their pixels differed.
constexpr float kLongMemoryTimes[] = {19.7f, 40.7f, 43.7f, 17.1f};
constexpr int kLongMemoryCount = sizeof kLongMemoryTimes / sizeof kLongMemoryTimes[0];

// The times by index: the ten five seconds apart, then those where frames leave more.
float TimeOf(int index) { return index < kTimes ? kFirstTime + kSpacing * float(index) : kLongMemoryTimes[index - kTimes]; }

// The times at which a recording at 25 frames a second cannot show the straight run's
// picture: the radial blur in the zoom layer (37.8, 42.8 s) blurs the frame drawn before,
// so it spreads by frames, and fewer frames spread it less.
const std::set<int> kSpreadByFrames = {6, 7};

// A recording, or a run drawn at every pass, plays from a start of its own this long before
// the time it is compared at. The start draws the second before that unseen at the way's own
// pace (its passes, and its frames drawn), so every event and key of the two seconds before
// the time, and every effect then fading, is played at the way's own pace.
constexpr float kLeadSeconds = 1.0f;

// Under --watch the show plays from a start this long before the time, and the script is
// saved a second before it: the reading comes after a second played as the maker sees it,
// and may start from the states its frames left.
constexpr float kWatchLeadSeconds = 2.0f;

// The player's window; the time bar, switched on by the track, covers its bottom rows; the
// rest of the frame is compared (the black bar under the band included).
constexpr int kWindowWidth = 800, kWindowHeight = 600;
constexpr int kRowsAboveTimeBar = kWindowHeight - 46;
constexpr double kMostDiffering = 0.005;

// Frames by their number on the grid of 60 frames a second from the show's start.
using Pictures = std::map<long, Frame>;
constexpr float kShowStart = 0.2f;
long FrameAt(float position) { return std::lround((double(position) - kShowStart) * 60.0); }
bool OnTheGrid(float position, long frame) { return std::fabs(position - kShowStart - float(frame) / 60.0f) < 0.001f; }

using TimeIndices = std::vector<int>;

// A jump acts in the pass after the frame on which it is pressed, 1/60 s later, so a chain
// of jumps lands that much later at each time: onto time i at TimeOf(i) + Lag(i) / 60 s.
int NoLag(int) { return 0; }
int AheadLag(int i) { return i + 1; }
int BackLag(int i) { return kTimes - i; }

std::set<long> Frames(const TimeIndices& times, int (*lag)(int) = NoLag)
{
    std::set<long> frames;
    for (int i : times) frames.insert(FrameAt(TimeOf(i)) + lag(i));
    return frames;
}

TimeIndices AllTimes()
{
    TimeIndices times;
    for (int i = 0; i < kTimes; ++i) times.push_back(i);
    return times;
}

TimeIndices LongMemoryTimes()
{
    TimeIndices times;
    for (int i = 0; i < kLongMemoryCount; ++i) times.push_back(kTimes + i);
    return times;
}

TimeIndices TimesNotSpreadByFrames()
{
    TimeIndices times;
    for (int i = 0; i < kTimes; ++i)
        if (!kSpreadByFrames.count(i)) times.push_back(i);
    return times;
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

// A copy of the sample show played in this process, and the runs of it that are compared.
class ShowRuns {
public:
    ShowRuns()
    {
        copied_ = CopySampleShow(dir_);
        // The time bar goes on with the first frame and stays on through every start and jump.
        if (copied_) dir_.write("keys-with-bar.txt", dir_.read("keys.txt") + "0.2 Tab\n");
    }

    bool Copied() const { return copied_; }

    PlayerOptions Options(const char* keys) const
    {
        PlayerOptions options;
        options.showDialog = false;
        options.window = true;
        options.batch = true;
        options.directory = dir_.path().string();
        options.keyTrack = keys;
        options.frames = 100000;
        return options;
    }

    // A recording at `fps` whose frames are taken here, not written.
    PlayerOptions Recording(int fps) const
    {
        PlayerOptions options = Options("keys-with-bar.txt");
        options.fps = fps;
        options.captureFolder = "recorded";
        options.captureEvery = 100000;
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

    // Plays from options' start, taking the frames `wanted`, and ends after the last.
    Pictures StraightRun(const PlayerOptions& options, const std::set<long>& wanted)
    {
        Pictures pictures;
        Play(options, [&](float position) {
            const long frame = FrameAt(position);
            const bool onTheGrid = OnTheGrid(position, frame);
            if (wanted.count(frame) && onTheGrid) pictures[frame] = TakeFrame();
            // Past the last time (at 250 frames a second the frame before it rounds to it too).
            if (frame > *wanted.rbegin() || (frame == *wanted.rbegin() && onTheGrid)) plat::PostQuit();
        });
        return pictures;
    }

    // For each time, a run of `options` started kLeadSeconds before it that ends there.
    Pictures LeadRuns(PlayerOptions options, const TimeIndices& times)
    {
        Pictures pictures;
        for (int i : times) {
            options.startSeconds = TimeOf(i) - kLeadSeconds;
            pictures.merge(StraightRun(options, Frames({i})));
        }
        return pictures;
    }

    // --start at each time: the first frame.
    Pictures Starts(const TimeIndices& times)
    {
        Pictures pictures;
        for (int i : times) {
            PlayerOptions options = Options("keys-with-bar.txt");
            options.fixedFps = 60;
            options.startSeconds = TimeOf(i);
            options.frames = 1;
            Play(options, [&](float position) { pictures[FrameAt(position)] = TakeFrame(); });
        }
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

    // With --watch, started kWatchLeadSeconds before each time, saves the script unchanged a
    // second before it, so that the show is read again and run anew from its start to
    // there, and takes the frame at the time.
    Pictures Readings(const TimeIndices& times)
    {
        const std::string script = dir_.read("demotest.xml");
        Pictures pictures;
        for (int i : times) {
            PlayerOptions options = Options("keys-with-bar.txt");
            options.fixedFps = 60;
            options.watch = true;
            options.startSeconds = TimeOf(i) - kWatchLeadSeconds;
            const long save = FrameAt(TimeOf(i) - 1.0f), wanted = FrameAt(TimeOf(i));
            Play(options, [&](float position) {
                const long frame = FrameAt(position);
                if (!OnTheGrid(position, frame)) return;
                if (frame == save) dir_.write("demotest.xml", script);
                if (frame == wanted) pictures[frame] = TakeFrame();
                if (frame >= wanted) plat::PostQuit();
            });
        }
        return pictures;
    }

private:
    TempDir dir_;
    bool copied_ = false;
};

// ---- the runs from the show's start ------------------------------------------------

// Kept as PPM files in `folder`, one folder of them per run, whole or absent.
class PictureFolder {
public:
    explicit PictureFolder(std::filesystem::path folder) : folder_(std::move(folder)) {}

    bool Read(Pictures& pictures) const
    {
        std::ifstream frames(folder_ / "frames.txt");
        long frame = 0;
        while (frames >> frame) {
            Frame picture = ReadPpm(folder_ / (std::to_string(frame) + ".ppm"));
            if (picture.rgb.empty()) return false;
            pictures[frame] = std::move(picture);
        }
        return !pictures.empty();
    }

    // Into a folder beside it, moved into place when every picture is written. Where
    // another case has put the same run there first, its pictures stay.
    void Write(const Pictures& pictures) const
    {
        std::filesystem::path partial = folder_;
        partial += ".partial-" + std::to_string(getpid());
        std::error_code ignored;
        std::filesystem::remove_all(partial, ignored);
        std::filesystem::create_directories(partial);
        std::ofstream frames(partial / "frames.txt");
        for (const auto& [frame, picture] : pictures) {
            std::vector<unsigned char> bottomUp;
            const std::size_t stride = std::size_t(picture.width) * 3;
            for (int row = picture.height - 1; row >= 0; --row)
                bottomUp.insert(bottomUp.end(), picture.rgb.begin() + std::ptrdiff_t(row * stride),
                                picture.rgb.begin() + std::ptrdiff_t((row + 1) * stride));
            const std::string file = (partial / (std::to_string(frame) + ".ppm")).string();
            ASSERT_TRUE(WriteBottomUpPpm(file, bottomUp.data(), picture.width, picture.height)) << file;
            frames << frame << '\n';
        }
        frames.close();
        std::error_code taken;
        std::filesystem::rename(partial, folder_, taken);
        if (taken) std::filesystem::remove_all(partial, ignored);
    }

private:
    std::filesystem::path folder_;
};

enum class Reference { straightAt60, recordedAt25 };

std::string NameOf(Reference reference)
{
    return reference == Reference::straightAt60 ? "StraightAt60FramesASecond" : "RecordedAt25FramesASecond";
}
void PrintTo(Reference reference, std::ostream* out) { *out << NameOf(reference); }

// The two runs from the show's start, made once in a process. When CTest runs the cases,
// each in a process of its own, VEK_SAME_PICTURE_REFERENCES names a folder: the fixture
// that CTest runs first empties it and makes each run there (RunFromTheStart), and the
// other cases read the pictures instead of playing the show through again. A run whose
// case failed is not kept.
class ReferenceRuns {
public:
    static const Pictures& Get(Reference reference)
    {
        static ReferenceRuns runs;
        return runs.Made(reference);
    }

private:
    const Pictures& Made(Reference reference)
    {
        auto found = made_.find(reference);
        if (found != made_.end()) return found->second;
        Pictures& pictures = made_[reference];
        const char* folder = std::getenv("VEK_SAME_PICTURE_REFERENCES");
        if (!folder || !*folder) {
            pictures = Play(reference);
            return pictures;
        }
        const PictureFolder kept(std::filesystem::path(folder) / Name(reference));
        if (kept.Read(pictures)) return pictures;
        pictures = Play(reference);
        if (!::testing::Test::HasFailure()) kept.Write(pictures);
        return pictures;
    }

    static const char* Name(Reference reference)
    {
        return reference == Reference::straightAt60 ? "straight-at-60" : "recorded-at-25";
    }

    Pictures Play(Reference reference)
    {
        if (!show_) show_ = std::make_unique<ShowRuns>();
        if (!show_->Copied()) {
            ADD_FAILURE() << "the sample show has not been made";
            return {};
        }
        if (reference == Reference::recordedAt25) return show_->StraightRun(show_->Recording(25), Wanted(reference));
        PlayerOptions straight = show_->Options("keys.txt");
        straight.fixedFps = 60;
        return show_->StraightRun(straight, Wanted(reference));
    }

public:
    // The straight run is taken at every time and at every frame a chain of jumps lands on;
    // the recording at the times that fewer frames do not change.
    static std::set<long> Wanted(Reference reference)
    {
        if (reference == Reference::recordedAt25) return Frames(TimesNotSpreadByFrames());
        std::set<long> wanted = Frames(AllTimes());
        wanted.merge(Frames(LongMemoryTimes()));
        wanted.merge(Frames(AllTimes(), AheadLag));
        wanted.merge(Frames(AllTimes(), BackLag));
        return wanted;
    }

private:

    std::unique_ptr<ShowRuns> show_;
    std::map<Reference, Pictures> made_;
};

// A run from the start has a whole picture at every frame it is compared at: its frames
// keep to their grid from the show's start to the last time, and kept pictures read back
// as they were taken.
class RunFromTheStart : public ::testing::TestWithParam<Reference> {};

TEST_P(RunFromTheStart, HasAWholePictureAtEveryComparedFrame)
{
    const Pictures& pictures = ReferenceRuns::Get(GetParam());
    std::set<long> got;
    for (const auto& [frame, picture] : pictures) {
        got.insert(frame);
        EXPECT_EQ(picture.width, kWindowWidth) << frame;
        EXPECT_EQ(picture.height, kWindowHeight) << frame;
        EXPECT_EQ(picture.rgb.size(), std::size_t(kWindowWidth) * kWindowHeight * 3) << frame;
    }
    EXPECT_EQ(got, ReferenceRuns::Wanted(GetParam()));
}

// CTest runs these first, each making its run for the other cases (see ReferenceRuns).
INSTANTIATE_TEST_SUITE_P(Made, RunFromTheStart, ::testing::Values(Reference::straightAt60, Reference::recordedAt25),
                         [](const ::testing::TestParamInfo<Reference>& info) { return NameOf(info.param); });

// ---- the ways to a time ------------------------------------------------------------------

// One way to the times, compared with one of the runs from the start.
struct Way {
    const char* name;
    Reference reference;
    TimeIndices times;
    int (*lag)(int);   // where the way lands, from each time
    Pictures (*play)(ShowRuns& show, const TimeIndices& times);
};

// Named in test listings by its name.
void PrintTo(const Way& way, std::ostream* out) { *out << way.name; }

Pictures Started(ShowRuns& show, const TimeIndices& times) { return show.Starts(times); }
Pictures JumpedAhead(ShowRuns& show, const TimeIndices&) { return show.JumpingRun(kFirstTime - kSpacing, kJumpAheadKey); }
Pictures JumpedBack(ShowRuns& show, const TimeIndices&)
{
    return show.JumpingRun(TimeOf(kTimes - 1) + kSpacing, kJumpBackKey);
}
Pictures ReadAgain(ShowRuns& show, const TimeIndices& times) { return show.Readings(times); }
Pictures RecordedAt25(ShowRuns&, const TimeIndices&) { return ReferenceRuns::Get(Reference::recordedAt25); }
Pictures RecordedAt60(ShowRuns& show, const TimeIndices& times) { return show.LeadRuns(show.Recording(60), times); }
// Drawn at every one of 250 passes a second, as --fixed-fps 250 --capture does.
Pictures EveryPassDrawn(ShowRuns& show, const TimeIndices& times)
{
    PlayerOptions options = show.Options("keys-with-bar.txt");
    options.fixedFps = 250;
    return show.LeadRuns(options, times);
}

// Played on at 30 frames a second (--fixed-fps 30): every update that falls due between two
// frames runs, for the scene the show has at the update's time.
Pictures PlayedAt30(ShowRuns& show, const TimeIndices& times)
{
    PlayerOptions options = show.Options("keys-with-bar.txt");
    options.fixedFps = 30;
    return show.LeadRuns(options, times);
}

// Every way at its times; ways that run long are split by time, so that their parts run
// side by side. The frame rates of a recording are compared with the recording at 25
// frames a second, at every time but where drawing fewer frames must change the picture.
const Way kWays[] = {
    {"AStart", Reference::straightAt60, AllTimes(), NoLag, Started},
    {"AStartWhereTheFramesBeforeLeaveMoreThanASecond", Reference::straightAt60, LongMemoryTimes(), NoLag, Started},
    {"AChainOfJumpsAhead", Reference::straightAt60, AllTimes(), AheadLag, JumpedAhead},
    {"AChainOfJumpsBack", Reference::straightAt60, AllTimes(), BackLag, JumpedBack},
    {"TheScriptSavedUnchangedUnderWatchUpTo28s", Reference::straightAt60, {0, 1, 2, 3, 4}, NoLag, ReadAgain},
    {"TheScriptSavedUnchangedUnderWatchFrom32s", Reference::straightAt60, {5, 6, 7, 8, 9}, NoLag, ReadAgain},
    {"ARecordingAt25FramesASecond", Reference::straightAt60, TimesNotSpreadByFrames(), NoLag, RecordedAt25},
    {"ARecordingAt60FramesASecond", Reference::recordedAt25, TimesNotSpreadByFrames(), NoLag, RecordedAt60},
    {"PlayedAt30FramesASecondUpTo28s", Reference::recordedAt25, {0, 1, 2, 3, 4}, NoLag, PlayedAt30},
    {"PlayedAt30FramesASecondFrom32s", Reference::recordedAt25, {5, 8, 9}, NoLag, PlayedAt30},
    {"EveryPassOf250ASecondDrawnUpTo13s", Reference::recordedAt25, {0, 1}, NoLag, EveryPassDrawn},
    {"EveryPassOf250ASecondDrawnFrom17To28s", Reference::recordedAt25, {2, 3, 4}, NoLag, EveryPassDrawn},
    {"EveryPassOf250ASecondDrawnFrom32s", Reference::recordedAt25, {5, 8, 9}, NoLag, EveryPassDrawn},
};

class SameShowTime : public ::testing::TestWithParam<Way> {
protected:
    void SetUp() override { ASSERT_TRUE(show.Copied()); }

    ShowRuns show;
};

// Every time of the way has its picture, alike the reference run's.
TEST_P(SameShowTime, ShowsThePictureOfARunFromTheStart)
{
    const Way& way = GetParam();
    const Pictures& reference = ReferenceRuns::Get(way.reference);
    const Pictures pictures = way.play(show, way.times);

    std::set<long> got;
    for (const auto& [frame, picture] : pictures) got.insert(frame);
    EXPECT_EQ(got, Frames(way.times, way.lag)) << way.name << ": the frames landed where they should";
    for (const auto& [frame, picture] : pictures) {
        const auto straight = reference.find(frame);
        ASSERT_NE(straight, reference.end()) << frame;
        const double share = DifferingShare(picture, straight->second, kRowsAboveTimeBar);
        const double seconds = kShowStart + double(frame) / 60.0;
        std::printf("%-44s at %6.2f s: %.3f %% of the pixels differ\n", way.name, seconds, share * 100.0);
        EXPECT_LE(share, kMostDiffering) << way.name << " at " << seconds << " s";
    }
}

INSTANTIATE_TEST_SUITE_P(EveryWay, SameShowTime, ::testing::ValuesIn(kWays),
                         [](const ::testing::TestParamInfo<Way>& info) { return std::string(info.param.name); });

}  // namespace

namespace {

// The key track presses Ctrl+H at 34 s: the garden's animations run four times as fast from
// then on. Updates that fell due between the frame before and the key's time are run before
// it acts, at any frame rate: at 30 frames a second they ran after it, four times as fast,
// and the garden stood elsewhere than at 60.
TEST(SameShowTime, AKeyOfTheTrackMovesTheScenesFromItsTimeAtAnyFrameRate)
{
    ShowRuns show;
    ASSERT_TRUE(show.Copied());
    const std::set<long> wanted = {FrameAt(34.2f), FrameAt(34.6f)};
    Pictures at[2];
    for (int fps : {30, 60}) {
        PlayerOptions options = show.Options("keys.txt");
        options.fixedFps = fps;
        options.startSeconds = 33.8f;
        at[fps / 60] = show.StraightRun(options, wanted);
    }
    for (long frame : wanted) {
        ASSERT_TRUE(at[0].count(frame) && at[1].count(frame)) << frame;
        const double share = DifferingShare(at[0][frame], at[1][frame]);
        EXPECT_LE(share, kMostDiffering) << "at " << kShowStart + double(frame) / 60.0 << " s";
    }
}

}  // namespace

// The editor's timeline: the beat grid of the project's tempo with its snapping, and the
// music's waveform peaks.
#include "TempDir.h"
#include "authoring/VEK_TempoGrid.h"
#include "authoring/VEK_WaveformPeaks.h"

#include <gtest/gtest.h>
#include <sndfile.h>

#include <chrono>
#include <cmath>
#include <thread>
#include <vector>

namespace {

TEST(TempoGrid, PlacesBeatsAndBars)
{
    struct Case {
        double bpm;
        long beat;
        double beatTime;
        double barTime;   // of bar `beat`
    };
    const Case cases[] = {{120, 9, 4.5, 4.0 * 9 * 0.5}, {90, 3, 2.0, 3 * 4 * 2.0 / 3.0}, {60, 0, 0.0, 0.0}, {150, 5, 2.0, 8.0}};
    for (const Case& c : cases) {
        const TempoGrid grid(c.bpm);
        EXPECT_DOUBLE_EQ(grid.BeatTime(c.beat), c.beatTime) << c.bpm;
        EXPECT_DOUBLE_EQ(grid.BarTime(c.beat), c.barTime) << c.bpm;
        // BeatAt rounds down. A beat's own time gives that beat, and so does a time 0.9 of a beat
        // later.
        EXPECT_EQ(grid.BeatAt(c.beatTime), c.beat) << "a beat's own time is that beat";
        EXPECT_EQ(grid.BeatAt(c.beatTime + 0.9 * grid.BeatSeconds()), c.beat) << "up to the next";
    }
    // Bar beats are the multiples of four, so 8 starts a bar and 9 does not.
    EXPECT_TRUE(TempoGrid::IsBarBeat(8));
    EXPECT_FALSE(TempoGrid::IsBarBeat(9));
}

// Place snaps to the nearest beat unless offGrid is set. An off-grid time is still rounded finely:
// 4.2404 comes back as 4.24.
TEST(TempoGrid, SnapsToTheNearestBeatUnlessLeft)
{
    struct Case {
        double bpm;
        double seconds;
        bool offGrid;
        double placed;
    };
    // At 120 bpm, 4.3 s lies 0.2 s from 4.5 and 0.3 s from 4.0, so it takes 4.5. At 90 bpm, 1.0 s
    // is exactly 1.5 beats of 2/3 s; the tie goes up, to 4/3 s. Negative times land on 0. At 200
    // bpm a beat lasts 0.3 s, so 0.31 s lands on 0.3 s.
    const Case cases[] = {
        {120, 4.3, false, 4.5},  {120, 4.2, false, 4.0},   {120, 4.24, true, 4.24},  {120, 4.2404, true, 4.24},
        {90, 1.0, false, 4.0 / 3.0}, {90, 0.3, false, 0.0}, {120, -0.2, false, 0.0}, {200, 0.31, false, 0.3},
    };
    for (const Case& c : cases)
        EXPECT_NEAR(TempoGrid(c.bpm).Place(c.seconds, c.offGrid), c.placed, 1e-9) << c.bpm << " " << c.seconds;
}

TEST(TempoGrid, HoldsATempoWithinItsRange)
{
    // Tempos below the range, zero and negative alike, are raised to kLeastBpm. Tempos above it
    // are lowered to kMostBpm, and NaN falls back to kDefaultBpm.
    EXPECT_EQ(TempoGrid(0).Bpm(), TempoGrid::kLeastBpm);
    EXPECT_EQ(TempoGrid(-5).Bpm(), TempoGrid::kLeastBpm);
    EXPECT_EQ(TempoGrid(1e9).Bpm(), TempoGrid::kMostBpm);
    EXPECT_EQ(TempoGrid(std::nan("")).Bpm(), TempoGrid::kDefaultBpm);
    EXPECT_EQ(TempoGrid(133).Bpm(), 133);
    // Times no show reaches stay numbers.
    EXPECT_EQ(TempoGrid(120).BeatAt(std::nan("")), 0);
    // Huge times keep their sign instead of overflowing into garbage.
    EXPECT_GT(TempoGrid(120).Snap(1e300), 0.0);
    EXPECT_LT(TempoGrid(120).BeatAt(-1e300), 0);
}

// ---- waveform peaks ---------------------------------------------------------------

constexpr int kRate = 44100;

// Stereo: a 441 Hz sine of amplitude 0.5 on the left for a second, a second of silence,
// then half a second of amplitude 0.25 on the right only.
void WriteTestMusic(const std::string& path)
{
    // Interleaved left/right 16-bit samples. At 441 Hz and 44100 frames a second, one period is
    // exactly 100 frames.
    std::vector<int16_t> samples;
    const auto add = [&](double seconds, double left, double right) {
        // The frame count is truncated, so the three parts give 44100 + 44100 + 22050 = 110250
        // frames, or 2.5 s.
        for (long frame = 0; frame < long(seconds * kRate); ++frame) {
            const double wave = std::sin(2.0 * M_PI * 441.0 * double(frame) / kRate);
            samples.push_back(int16_t(std::lround(left * wave * 32767.0)));
            samples.push_back(int16_t(std::lround(right * wave * 32767.0)));
        }
    };
    add(1.0, 0.5, 0.0);
    add(1.0, 0.0, 0.0);
    add(0.5, 0.0, 0.25);
    SF_INFO info{};
    info.samplerate = kRate;
    info.channels = 2;
    info.format = SF_FORMAT_WAV | SF_FORMAT_PCM_16;
    SNDFILE* file = sf_open(path.c_str(), SFM_WRITE, &info);
    ASSERT_NE(file, nullptr);
    // sf_writef_short counts frames, and with two channels that is half the number of samples.
    EXPECT_EQ(sf_writef_short(file, samples.data(), sf_count_t(samples.size() / 2)), sf_count_t(samples.size() / 2));
    sf_close(file);
}

// The peaks of the test music in buckets of 1/bucketsPerSecond s, and the progress at the end.
WaveformPeaks PeaksOfTestMusic(int bucketsPerSecond, float& progressAtEnd)
{
    const TempDir folder;
    const std::string path = (folder / "tone.wav").string();
    WriteTestMusic(path);
    WaveformPeaks peaks;
    // ComputeWaveformPeaks takes progress and cancel by reference. Here nothing else touches them.
    std::atomic<float> progress{0.0f};
    std::atomic<bool> cancel{false};
    std::string error;
    EXPECT_TRUE(ComputeWaveformPeaks(path, bucketsPerSecond, peaks, progress, cancel, error)) << error;
    progressAtEnd = progress.load();
    return peaks;
}

TEST(WaveformPeaks, FollowTheToneAndAreZeroWhereSilent)
{
    float progress = 0.0f;
    const WaveformPeaks peaks = PeaksOfTestMusic(10, progress);
    // 2.5 s at ten buckets a second gives 25 buckets.
    ASSERT_EQ(peaks.peaks.size(), 25u);
    EXPECT_EQ(progress, 1.0f);
    for (std::size_t bucket = 0; bucket < 25; ++bucket) {
        // Each bucket of 4410 frames holds whole periods of 100 frames, so its crest.
        const float expected = bucket < 10 ? 0.5f : bucket < 20 ? 0.0f : 0.25f;
        // Silent buckets must be exactly zero. Sounding ones may differ from the amplitude by two
        // 16-bit steps, to allow for the rounding in WriteTestMusic.
        if (expected == 0.0f) EXPECT_EQ(peaks.peaks[bucket], 0.0f) << bucket;
        else EXPECT_NEAR(peaks.peaks[bucket], expected, 2.0 / 32768.0) << bucket;
    }
    // The range 0.95–2.05 reaches the last tone bucket, so its peak is 0.5. The range 1.0–2.0
    // gives zero even though the bucket starting at 2.0 s holds 0.25, so the range's end is not
    // counted.
    EXPECT_NEAR(peaks.PeakBetween(0.95, 2.05), 0.5f, 2.0 / 32768.0);
    EXPECT_EQ(peaks.PeakBetween(1.0, 2.0), 0.0f);
    EXPECT_NEAR(peaks.Seconds(), 2.5, 1e-9);
}

TEST(WaveformPeaks, AShortLastBucketIsKept)
{
    float progress = 0.0f;
    const WaveformPeaks peaks = PeaksOfTestMusic(3, progress);
    // At three buckets a second a bucket is 14700 frames. 110250 / 14700 = 7.5, so the eighth
    // bucket holds only half as many frames and still counts.
    ASSERT_EQ(peaks.peaks.size(), 8u);   // 2.5 s: seven whole thirds and a sixth
    EXPECT_NEAR(peaks.peaks[7], 0.25f, 2.0 / 32768.0);
}

TEST(WaveformPeaks, StopWhenCancelledOrUnreadable)
{
    const TempDir folder;
    const std::string path = (folder / "tone.wav").string();
    WriteTestMusic(path);
    WaveformPeaks peaks;
    std::atomic<float> progress{0.0f};
    std::atomic<bool> cancel{true};
    std::string error;
    // With cancel already set, the call fails and the error is "cancelled".
    EXPECT_FALSE(ComputeWaveformPeaks(path, 10, peaks, progress, cancel, error));
    EXPECT_EQ(error, "cancelled");
    cancel = false;
    folder.write("noise.wav", "not a sound file at all");
    // A file that is not a sound file fails, and peaks stays empty.
    EXPECT_FALSE(ComputeWaveformPeaks((folder / "noise.wav").string(), 10, peaks, progress, cancel, error));
    EXPECT_TRUE(peaks.peaks.empty());
}

TEST(WaveformJob, ComputesInTheBackground)
{
    const TempDir folder;
    const std::string path = (folder / "tone.wav").string();
    WriteTestMusic(path);
    WaveformJob job;
    job.Start(path, 10);
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    while (!job.Done() && std::chrono::steady_clock::now() < deadline) std::this_thread::yield();
    ASSERT_TRUE(job.Done());
    EXPECT_EQ(job.Peaks().peaks.size(), 25u);
    EXPECT_EQ(job.Progress(), 1.0f);
}

}  // namespace

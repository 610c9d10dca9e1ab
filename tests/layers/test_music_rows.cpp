// The music as shader layers see it: the FFT, the 512 x 2 rows of a known tone (the peak in
// its bin, the waveform row equal to the samples) and the window of decoded samples at a
// show time, the same after a jump as on a straight run.
#include "audio/VEK_MusicRows.h"
#include "audio/VEK_MusicWindow.h"
#include "SoundFixtures.h"
#include "VEK_ShowFiles.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <complex>
#include <filesystem>
#include <numbers>
#include <unistd.h>
#include <vector>

namespace {
using musicfx::kBins;
using musicfx::kWindow;

std::vector<float> Tone(double hz, double amplitude, int rate, int count, int firstFrame = 0)
{
    std::vector<float> samples(static_cast<std::size_t>(count));
    for (int i = 0; i < count; ++i)
        samples[std::size_t(i)] = float(amplitude * std::sin(2.0 * std::numbers::pi * hz * (firstFrame + i) / rate));
    return samples;
}

int LoudestBin(const musicfx::MusicRows& rows)
{
    return int(std::max_element(std::begin(rows.spectrum), std::end(rows.spectrum)) - std::begin(rows.spectrum));
}

TEST(MusicRows, FftAgreesWithTheDefiningSum)
{
    for (const std::size_t n : {1u, 2u, 8u, 64u}) {
        std::vector<std::complex<float>> data(n);
        for (std::size_t i = 0; i < n; ++i) data[i] = {float(std::sin(1.7 * double(i)) + 0.3 * double(i % 3)), float(i % 5) * 0.1f};
        const std::vector<std::complex<float>> input = data;
        musicfx::Fft(data);
        for (std::size_t k = 0; k < n; ++k) {
            std::complex<double> sum = 0.0;
            for (std::size_t i = 0; i < n; ++i)
                sum += std::complex<double>(input[i]) * std::polar(1.0, -2.0 * std::numbers::pi * double(k * i) / double(n));
            EXPECT_NEAR(data[k].real(), sum.real(), 1e-3) << "n " << n << ", bin " << k;
            EXPECT_NEAR(data[k].imag(), sum.imag(), 1e-3) << "n " << n << ", bin " << k;
        }
    }
}

TEST(MusicRows, FftLeavesLengthsThatAreNoPowerOfTwoAlone)
{
    std::vector<std::complex<float>> data = {{1, 0}, {2, 0}, {3, 0}};
    musicfx::Fft(data);
    EXPECT_EQ(data[1], std::complex<float>(2, 0));
}

TEST(MusicRows, ATonePeaksInItsBin)
{
    struct Case {
        int rate;
        double hz;
    } cases[] = {{44100, 440.0}, {44100, 1000.0}, {48000, 3000.0}, {22050, 5000.0}, {44100, 10000.0}};
    for (const Case& c : cases) {
        // Quiet enough that the loudest bins stay below the top of the range (-30 dB).
        const std::vector<float> window = Tone(c.hz, 0.01, c.rate, kWindow);
        musicfx::MusicRows rows;
        std::vector<std::complex<float>> scratch;
        musicfx::AnalyseWindow(window.data(), rows, scratch);
        const double expectedBin = c.hz * kWindow / c.rate;
        EXPECT_NEAR(LoudestBin(rows), expectedBin, 1.0) << c.hz << " Hz at " << c.rate;
        // Far from the tone the Blackman window leaves nothing above the floor of -100 dB.
        const int far = int(expectedBin) > kBins / 2 ? 5 : kBins - 5;
        EXPECT_EQ(rows.spectrum[far], 0) << c.hz << " Hz at " << c.rate;
    }
}

TEST(MusicRows, ThePeakHasTheToneLevelInDecibels)
{
    // A bin-centred tone of amplitude A through the Blackman window (sum of weights 0.42 N)
    // has magnitude A x 0.42 / 2 once divided by N.
    const int rate = 44100;
    const double hz = 100.0 * rate / kWindow;   // bin 100 exactly
    for (const double amplitude : {0.5, 0.05, 0.005}) {
        const std::vector<float> window = Tone(hz, amplitude, rate, kWindow);
        musicfx::MusicRows rows;
        std::vector<std::complex<float>> scratch;
        musicfx::AnalyseWindow(window.data(), rows, scratch);
        const double decibels = 20.0 * std::log10(amplitude * 0.42 / 2.0);
        const double expected = std::clamp(255.0 * (decibels + 100.0) / 70.0, 0.0, 255.0);
        EXPECT_NEAR(rows.spectrum[100], expected, 1.0) << "amplitude " << amplitude;
    }
}

TEST(MusicRows, DecibelBytesSpanMinus100ToMinus30)
{
    struct Case {
        float magnitude;
        int byte;
    } cases[] = {{0.0f, 0}, {1e-6f, 0}, {1e-5f, 0}, {1e-3f, 145}, {std::pow(10.0f, -1.5f), 255}, {1.0f, 255}};
    for (const Case& c : cases) EXPECT_NEAR(musicfx::DecibelByte(c.magnitude), c.byte, 1) << c.magnitude;
}

TEST(MusicRows, TheWaveformRowIsTheLast512Samples)
{
    std::vector<float> window(kWindow);
    for (int i = 0; i < kWindow; ++i) window[std::size_t(i)] = float(std::sin(0.05 * i) * (i % 7 == 0 ? 1.2 : 0.6));
    musicfx::MusicRows rows;
    std::vector<std::complex<float>> scratch;
    musicfx::AnalyseWindow(window.data(), rows, scratch);
    for (int i = 0; i < kBins; ++i) {
        const float sample = window[std::size_t(kWindow - kBins + i)];
        EXPECT_NEAR(rows.waveform[i], std::clamp(128.0 + 128.0 * sample, 0.0, 255.0), 1.0) << "sample " << i;
    }
}

// A tone file in the working directory (the show's folder), removed at the end.
class MusicWindowTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        file = std::string(::testing::UnitTest::GetInstance()->current_test_info()->name()) + "-" +
               std::to_string(getpid()) + ".wav";
        tone.channels = 2;
        tone.seconds = 2.0;
        tone.frequency = 300.0;
        ASSERT_TRUE(soundtest::WriteTone(file, SF_FORMAT_WAV | SF_FORMAT_PCM_16, tone));
        samples = soundtest::ToneSamples(tone);
    }
    void TearDown() override { std::filesystem::remove(file); }

    // The mono mix the window should hold for the frame.
    float Mono(int64_t frame) const
    {
        if (frame < 0 || frame >= tone.Frames()) return 0.0f;
        return (samples[std::size_t(frame * 2)] + samples[std::size_t(frame * 2 + 1)]) / (2.0f * 32768.0f);
    }

    void ExpectWindowAt(MusicWindow& window, double seconds)
    {
        std::vector<float> got(kWindow, 9.0f);
        window.SamplesEndingAt(seconds, got.data(), kWindow);
        const int64_t end = std::llround(seconds * tone.rate);
        for (int i = 0; i < kWindow; ++i) {
            const int64_t frame = end - kWindow + i;
            ASSERT_NEAR(got[std::size_t(i)], Mono(frame), 1e-6) << "at " << seconds << " s, frame " << frame;
        }
    }

    std::string file;
    soundtest::Tone tone;
    std::vector<int16_t> samples;
};

TEST_F(MusicWindowTest, HoldsTheSamplesBeforeEachTimeForwardAndAfterJumps)
{
    MusicWindow window;
    std::string error;
    ASSERT_TRUE(window.Open(file, error)) << error;
    EXPECT_EQ(window.Rate(), tone.rate);
    // Forward in frame steps, a jump back, one past the end, and the start (zeros before it).
    for (const double seconds : {0.0, 0.01, 0.5, 0.5166, 0.533, 1.2, 0.3, 1.99, 2.5, 0.02, 1.0})
        ExpectWindowAt(window, seconds);
}

TEST_F(MusicWindowTest, RefusesMusicOutsideTheShowAndStaysSilent)
{
    const showfiles::ShowFolderReads heldShow;   // as the player holds it
    MusicWindow window;
    std::string error;
    const std::string outside = (std::filesystem::temp_directory_path() / file).string();
    std::filesystem::copy_file(file, outside, std::filesystem::copy_options::overwrite_existing);
    EXPECT_FALSE(window.Open(outside, error));
    EXPECT_NE(error.find("leaves the show's folder"), std::string::npos) << error;
    std::filesystem::remove(outside);
    std::vector<float> got(kWindow, 9.0f);
    window.SamplesEndingAt(1.0, got.data(), kWindow);
    EXPECT_TRUE(std::all_of(got.begin(), got.end(), [](float v) { return v == 0.0f; }));
}

}  // namespace

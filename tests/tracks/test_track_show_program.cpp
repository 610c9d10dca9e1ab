// The player recording a show whose flash follows tracks: every recorded frame has the
// colour the tracks give at its show time, and a recording started later (--start) has the
// same pixels at the same times.
#include "DemoRun.h"
#include "PngPicture.h"
#include "TempDir.h"

#include <gtest/gtest.h>
#include <sndfile.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

namespace {

constexpr int kRate = 22050;
constexpr double kMusicSeconds = 8.0;
constexpr double kShowStart = 0.2;   // a start time of 0 starts the music at 0.2 s
constexpr int kFps = 25;
constexpr double kRowsPerSecond = 8.0;   // 120 bpm, 4 rows a beat

// flash.alpha: linear from 0 at row 0 to 1 at row 32 (4 s), held; flash.blue: 0 until row 16
// (2 s), then smooth to 1 at row 24 (3 s).
const char kTracks[] =
    "<sync rows=\"64\"><tracks>"
    "<track name=\"flash.alpha\"><key row=\"0\" value=\"0\" interpolation=\"1\"/><key row=\"32\" value=\"1\"/></track>"
    "<track name=\"flash.blue\"><key row=\"16\" value=\"0\" interpolation=\"2\"/><key row=\"24\" value=\"1\"/></track>"
    "</tracks></sync>";

const char kScript[] =
    "<demoproject><engineDEMO name=\"tracks\" mp3=\"1\" mp3name=\"music.wav\" v=\"0\" h=\"0\" loadactions=\"1\" "
    "bpm=\"120\" rowsperbeat=\"4\" tracks=\"sync.xml\"></engineDEMO><engine2D>"
    "<object class=\"flash\" name=\"pulse\" alpha=\"@flash.alpha\" blendfunc=\"0\">"
    "<color r=\"1\" g=\"0.5\" b=\"@flash.blue\"/></object>"
    "</engine2D></demoproject>";

bool WriteSilence(const std::string& path)
{
    SF_INFO info{};
    info.samplerate = kRate;
    info.channels = 1;
    info.format = SF_FORMAT_WAV | SF_FORMAT_PCM_16;
    SNDFILE* file = sf_open(path.c_str(), SFM_WRITE, &info);
    if (!file) return false;
    const std::vector<short> samples(std::size_t(kMusicSeconds * kRate), 0);
    const bool written = sf_write_short(file, samples.data(), sf_count_t(samples.size())) == sf_count_t(samples.size());
    return sf_close(file) == 0 && written;
}

// The flash added on black at a show time, in bytes. A normal frame draws the flashes in
// both of its 2D passes (before and after the 3D view), so an additive flash counts twice.
std::vector<int> Expected(double seconds)
{
    const double row = seconds * kRowsPerSecond;
    const double alpha = std::clamp(row / 32.0, 0.0, 1.0);
    const double t = std::clamp((row - 16.0) / 8.0, 0.0, 1.0);
    const double blue = t * t * (3 - 2 * t);
    auto twice = [](double value) { return std::min(255, 2 * int(std::lround(255 * value))); };
    return {twice(alpha), twice(0.5 * alpha), twice(blue * alpha)};
}

std::vector<unsigned char> Frame(const TempDir& dir, const std::string& folder, int number)
{
    char name[32];
    std::snprintf(name, sizeof name, "/frame%06d.png", number);
    int width = 0, height = 0;
    std::vector<unsigned char> rgb;
    if (!ReadPngRgb((dir / folder).string() + name, width, height, rgb) || width != 800 || height != 600) return {};
    return rgb;
}

std::vector<int> Centre(const std::vector<unsigned char>& rgb)
{
    const std::size_t at = (std::size_t(300) * 800 + 400) * 3;
    return {rgb[at], rgb[at + 1], rgb[at + 2]};
}

bool Near(const std::vector<int>& a, const std::vector<int>& b)
{
    for (int c = 0; c < 3; ++c)
        if (std::abs(a[std::size_t(c)] - b[std::size_t(c)]) > 2) return false;
    return true;
}

std::string Text(const std::vector<int>& rgb)
{
    return std::to_string(rgb[0]) + "," + std::to_string(rgb[1]) + "," + std::to_string(rgb[2]);
}

TEST(TrackShowProgram, RecordedFramesFollowTheTracksStraightAndFromAStartTime)
{
    TempDir dir;
    dir.write("sync.xml", kTracks);
    dir.write("demotest.xml", kScript);
    ASSERT_TRUE(WriteSilence((dir / "music.wav").string()));

    const DemoRun straight = RunDemo(dir.path(), "--capture-png straight --fps 25 --frames 100");
    ASSERT_EQ(straight.exitCode, 0) << straight.output;
    const double startAt = 2.2;
    const DemoRun later = RunDemo(dir.path(), "--capture-png later --fps 25 --frames 40 --start 2.2");
    ASSERT_EQ(later.exitCode, 0) << later.output;

    // Frame k (from 0; file k + 1) holds the show at its start time + k / fps.
    for (const int k : {0, 10, 25, 40, 50, 55, 60, 63, 70, 75, 90, 99}) {
        const std::vector<unsigned char> frame = Frame(dir, "straight", k + 1);
        ASSERT_FALSE(frame.empty()) << k;
        const double seconds = kShowStart + double(k) / kFps;
        EXPECT_TRUE(Near(Centre(frame), Expected(seconds)))
            << "at " << seconds << " s: " << Text(Centre(frame)) << " instead of " << Text(Expected(seconds));
    }
    for (int j = 0; j < 40; j += 3) {
        const std::vector<unsigned char> frame = Frame(dir, "later", j + 1);
        const int k = int(std::lround((startAt - kShowStart) * kFps)) + j;
        ASSERT_FALSE(frame.empty()) << j;
        EXPECT_TRUE(frame == Frame(dir, "straight", k + 1)) << "the frame at " << startAt + double(j) / kFps << " s";
    }
}

}  // namespace

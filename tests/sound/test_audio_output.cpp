// Real audio output on the real clock: SDL's disk driver writes what the device plays to
// a file, so the test hears what a listener would. Files are made by sox and lame; a
// test skips when its tool is missing.
#include "VEK_AddressSanitizer.h"
#include "audio/VEK_SoundSys.h"

#include "SoundFixtures.h"
#include "TempDir.h"
#include "vekPlatform.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <string>
#include <thread>
#include <vector>


namespace {
using Clock = std::chrono::steady_clock;
using soundtest::Tone;

// Sets an environment variable for the life of the object.
class ScopedEnv {
public:
    // Any earlier value is recorded before it is overwritten, so the destructor can put the
    // environment back as it was, including the case where the variable was unset.
    ScopedEnv(const char* name, const std::string& value) : name_(name)
    {
        // The comma operator copies the old value and marks that one existed. The copy matters
        // because the `setenv` on the next line may invalidate the pointer `getenv` returned.
        if (const char* old = std::getenv(name)) old_ = old, hadOld_ = true;
        setenv(name, value.c_str(), 1);
    }
    // Restores the saved value, or removes the variable if it had none, so later tests see the
    // environment they started with.
    ~ScopedEnv()
    {
        if (hadOld_) setenv(name_, old_.c_str(), 1);
        else unsetenv(name_);
    }

private:
    // Only the pointer is kept, so the name passed in must outlive the object; the callers here
    // pass string literals.
    const char* name_;
    std::string old_;
    bool hadOld_ = false;
};

double Seconds(Clock::duration d) { return std::chrono::duration<double>(d).count(); }

struct Played {
    std::vector<int16_t> output;   // what the device wrote
    int rate = 0;
    int channels = 0;
    // The music's length as the sound system reports it, compared with how much the device wrote.
    uint32_t lengthBytes = 0;
    double wallSeconds = 0.0;      // from opening the music to closing it
};

// Plays a music file through the disk driver until the sound system reports its end.
Played PlayThroughDisk(const TempDir& dir, const std::string& music)
{
    const std::string outputFile = (dir / "device-output.raw").string();
    // These are set before the sound system is built and opened, so the disk driver is the one SDL
    // chooses. Declared before `sound`, they are destroyed after it, so the settings stay in place
    // for its whole life.
    ScopedEnv driver("SDL_AUDIODRIVER", "disk");
    ScopedEnv file("SDL_DISKAUDIOFILE", outputFile);
    Played played;
    SoundSystem sound;
    // The clock starts before `Open`, so `wallSeconds` covers everything the device could have
    // written.
    const Clock::time_point start = Clock::now();
    if (!sound.Open(music.c_str(), 0)) {
        ADD_FAILURE() << "cannot play " << music;
        return played;
    }
    // If the disk driver fails to open, the stream runs on another output and no file is written,
    // so the checks below would be meaningless.
    if (sound.stream->GetOutput() != AudioStream::Output::device) {
        ADD_FAILURE() << "the disk driver did not open: " << plat::AudioError();
        return played;
    }
    played.rate = sound.stream->Rate();
    played.channels = sound.stream->Channels();
    played.lengthBytes = sound.lengthBytes;
    // `Update` returns true once the end is reported; the 20 s cap keeps a stuck stream from
    // hanging the test.
    while (!sound.Update() && Seconds(Clock::now() - start) < 20.0)
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    EXPECT_EQ(sound.stream->PositionBytes(), sound.lengthBytes) << "the music played to its end";
    // The stream is closed before the output file is read, so the device is no longer writing to
    // it.
    sound.Close();
    played.wallSeconds = Seconds(Clock::now() - start);
    const std::string bytes = TempDir::ReadFile(outputFile);
    // The file holds raw 16-bit samples; halving the byte count drops any odd trailing byte, and
    // `memcpy` copies only whole samples.
    played.output.resize(bytes.size() / 2);
    std::memcpy(played.output.data(), bytes.data(), played.output.size() * 2);
    return played;
}

// Returns the index of the first nonzero sample, or `samples.size()` when every sample is zero.
size_t FirstSound(const std::vector<int16_t>& samples)
{
    size_t i = 0;
    while (i < samples.size() && samples[i] == 0) ++i;
    return i;
}

// The device writes whole buffers while it runs, starting with at most a buffer of
// silence before the music: its length is the played time, and it holds all the music.
void ExpectLengthMatchesPlayedTime(const Played& played)
{
    // 16-bit samples are 2 bytes each: 44100 Hz stereo gives 44100 × 2 × 2 = 176400 bytes per
    // second.
    const double bytesPerSecond = double(played.rate) * played.channels * 2;
    const double outputSeconds = double(played.output.size() * 2) / bytesPerSecond;
    const double musicSeconds = double(played.lengthBytes) / bytesPerSecond;
    EXPECT_GE(played.output.size() * 2, played.lengthBytes);
    // The 0.1 s slack allows for the wall clock being read after the device has finished its last
    // buffer.
    EXPECT_LE(outputSeconds, played.wallSeconds + 0.1) << "the device cannot write faster than it plays";
    EXPECT_LE(outputSeconds, musicSeconds + 0.5) << "little is written beyond the end of the music";
}

TEST(AudioOutput, AWavMadeBySoxPlaysSampleForSample)
{
    if (!soundtest::HaveTool("sox")) GTEST_SKIP() << "sox is not installed; the WAV cannot be made";
    TempDir dir;
    const std::string wav = (dir / "sine.wav").string();
    ASSERT_TRUE(soundtest::Run("sox -n -r 44100 -c 2 -b 16 '" + wav + "' synth 1.0 sine 440 sine 660 gain -6"));
    const std::vector<int16_t> source = soundtest::ReadAll(wav);
    ASSERT_FALSE(source.empty());

    const Played played = PlayThroughDisk(dir, wav);
    // One second of 44.1 kHz stereo from sox is 88200 samples, so the sound system must report
    // 176400 bytes, with no frame added or lost.
    ASSERT_EQ(played.lengthBytes, source.size() * 2);
    ExpectLengthMatchesPlayedTime(played);
    // Align on the first sound: before it only the device's lead-in silence.
    const size_t sourceStart = FirstSound(source);
    const size_t outputStart = FirstSound(played.output);
    ASSERT_GE(outputStart, sourceStart);
    // Measured in samples, not frames: stereo interleaving keeps left and right in step only while
    // it is even.
    const size_t leadIn = outputStart - sourceStart;
    EXPECT_EQ(leadIn % 2, 0u) << "the output stays frame-aligned";
    // 44100 × 2 samples make one second, so 0.1 s is at most 8820 samples of lead-in.
    EXPECT_LE(double(leadIn) / (44100 * 2), 0.1);
    ASSERT_GE(played.output.size(), leadIn + source.size());
    EXPECT_TRUE(std::equal(source.begin(), source.end(), played.output.begin() + leadIn))
        << "the device plays exactly the decoded samples";
}

TEST(AudioOutput, AnMp3MadeByLamePlaysAndIsHeard)
{
    if (!soundtest::HaveTool("lame")) GTEST_SKIP() << "lame is not installed; the MP3 cannot be made";
    TempDir dir;
    const Tone tone{44100, 2, 1.0};
    const std::string wav = (dir / "tone.wav").string();
    const std::string mp3 = (dir / "tone.mp3").string();
    ASSERT_TRUE(soundtest::WriteTone(wav, SF_FORMAT_WAV | SF_FORMAT_PCM_16, tone));
    ASSERT_TRUE(soundtest::Run("lame --quiet -b 128 '" + wav + "' '" + mp3 + "'"));

    const Played played = PlayThroughDisk(dir, mp3);
    ExpectLengthMatchesPlayedTime(played);
    const std::vector<int16_t> source = soundtest::ToneSamples(tone);
    const double sourceRms = soundtest::Rms(source.data(), source.size());
    const size_t start = FirstSound(played.output);
    ASSERT_LT(start, played.output.size());
    // The window is limited to the tone's length, or to what was written after the first sound if
    // that is shorter.
    const size_t frames = std::min((played.output.size() - start) / 2, size_t(tone.Frames()));
    const int16_t* heard = played.output.data() + start;
    // Lossy encoding loses some energy, so 70% of the source level is accepted.
    EXPECT_GT(soundtest::Rms(heard, frames * 2), 0.7 * sourceRms) << "the output is not silent";
    // Channel 0 carries the 440 Hz tone and channel 1 the 660 Hz tone; the tolerances absorb the
    // MP3 codec's error.
    EXPECT_NEAR(soundtest::ToneFrequency(heard, frames, 2, 0, 44100), 440.0, 15.0);
    EXPECT_NEAR(soundtest::ToneFrequency(heard, frames, 2, 1, 44100), 660.0, 20.0);
}

TEST(AudioOutput, WithLoopOnTheDevicePlaysTheMusicAgain)
{
    TempDir dir;
    const std::string wav = (dir / "tone.wav").string();
    ASSERT_TRUE(soundtest::WriteTone(wav, SF_FORMAT_WAV | SF_FORMAT_PCM_16, {44100, 2, 0.4}));
    SoundSystem sound;
    ASSERT_TRUE(sound.Open(wav.c_str(), 0));
    ASSERT_EQ(sound.stream->GetOutput(), AudioStream::Output::device);
    // While looping, `Update` must never report the end, and `restarted` is set once playback
    // wraps to the start of the 0.4 s tone.
    sound.loop = true;
    const Clock::time_point start = Clock::now();
    while (!sound.restarted && Seconds(Clock::now() - start) < 10.0) {
        EXPECT_FALSE(sound.Update());
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    ASSERT_TRUE(sound.restarted);
    const Clock::time_point restart = Clock::now();
    // Waits up to 10 s for the position in the new pass to reach 0.1 s.
    while (sound.Position() < 0.1f && Seconds(Clock::now() - restart) < 10.0)
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    EXPECT_GE(sound.Position(), 0.1f) << "the music plays again from its start";
    EXPECT_LT(sound.Position(), 0.4f);
}

TEST(AudioOutput, WithoutAnAudioDeviceTheMusicRunsSilentlyOnTheClock)
{
    TempDir dir;
    const std::string wav = (dir / "tone.wav").string();
    ASSERT_TRUE(soundtest::WriteTone(wav, SF_FORMAT_WAV | SF_FORMAT_PCM_16, {44100, 2, 5.0}));
    ScopedEnv driver("SDL_AUDIODRIVER", "no-such-driver");
    SoundSystem sound;
    ASSERT_TRUE(sound.Open(wav.c_str(), 0));
    // With no usable driver the stream falls back to the clock output, so the music's position
    // advances with time and nothing is heard.
    EXPECT_EQ(sound.stream->GetOutput(), AudioStream::Output::clock);
    EXPECT_FALSE(plat::IsAudioOpen());
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    // After 200 ms, more than 0.15 s must have passed; the 4 s bound stays below the 5 s tone, so
    // `Update` has not yet reached the end.
    EXPECT_GT(sound.Position(), 0.15f) << "the demo time still runs";
    EXPECT_LT(sound.Position(), 4.0f);
    EXPECT_FALSE(sound.Update());
}

// RSS in kilobytes.
long ResidentKilobytes()
{
    // Linux reports the resident set size on the `VmRSS:` line of this file, in kilobytes.
    std::ifstream status("/proc/self/status");
    std::string key;
    while (status >> key) {
        if (key == "VmRSS:") {
            long kb = 0;
            status >> kb;
            return kb;
        }
        // Skips the rest of a line that is not `VmRSS:`, up to 4096 characters. If the key never
        // appears, the function returns -1.
        status.ignore(1 << 12, '\n');
    }
    return -1;
}

TEST(AudioOutput, MemoryStaysFlatOverRepeatedOpenAndClose)
{
#ifdef VEK_ADDRESS_SANITIZER
    GTEST_SKIP() << "the sanitizer's own bookkeeping grows the resident size; its leak checker covers this";
#endif
    TempDir dir;
    const std::string wav = (dir / "tone.wav").string();
    ASSERT_TRUE(soundtest::WriteTone(wav, SF_FORMAT_WAV | SF_FORMAT_PCM_16, {44100, 2, 4.0}));
    SoundSystem sound;
    // An `ASSERT` that fails inside the lambda returns only from the lambda; the failure is still
    // recorded and the loops go on.
    auto cycle = [&] {
        ASSERT_TRUE(sound.Open(wav.c_str(), 0));
        ASSERT_EQ(sound.stream->GetOutput(), AudioStream::Output::device);
        std::this_thread::sleep_for(std::chrono::milliseconds(5));   // let the decoder fill its ring
        // `SeekSeconds` takes its argument by reference, so a named variable is passed. Seeking to
        // 1 s makes each cycle exercise the seek path as well.
        float t = 1.0f;
        sound.SeekSeconds(t);
        sound.Close();
    };
    // Ten warm-up cycles let one-time allocations settle before the first measurement.
    for (int i = 0; i < 10; ++i) cycle();
    const long before = ResidentKilobytes();
    for (int i = 0; i < 60; ++i) cycle();
    const long after = ResidentKilobytes();
    ASSERT_GT(before, 0);
    // One stream left behind per cycle would add its ring and decoder, well over 15 MB.
    EXPECT_LT(after - before, 2048) << before << " kB before, " << after << " kB after";
}

}  // namespace

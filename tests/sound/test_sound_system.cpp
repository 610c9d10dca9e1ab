// The sound system as the demo's clock, on the virtual clock so every step is exact:
// seeking with its clamps, the end of the music, the loop restart, and music that
// cannot be played.
#include "audio/VEK_SoundSys.h"

#include "SoundFixtures.h"
#include "TempDir.h"
#include "vekPlatform.h"

#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <limits>
#include <string>
#include <sys/stat.h>
#include <utility>
#include <vector>

namespace {
using soundtest::Tone;

// libsndfile's 16-bit PCM WAV format, which Music writes by default.
constexpr int kWav16 = SF_FORMAT_WAV | SF_FORMAT_PCM_16;

struct Message {
    std::string caption;
    std::string text;
};

void Capture(const char* caption, const char* text, void* user)
{
    // user is the fixture's messages vector, so every message the sound system shows is kept as
    // caption and text for the tests to count and match.
    static_cast<std::vector<Message>*>(user)->push_back({caption, text});
}

class SoundSystemTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // On the virtual clock, time passes as Advance says, which makes each position read below
        // exact.
        plat::UseVirtualClock(true);
        plat::SetMessageHook(Capture, &messages);
    }
    void TearDown() override
    {
        // The hook is cleared so that later tests do not write into this fixture's vector once it
        // is gone.
        plat::SetMessageHook(nullptr, nullptr);
        plat::UseVirtualClock(false);
    }

    std::string Music(const Tone& tone, const char* name = "music.wav", int format = kWav16)
    {
        const std::string path = (dir / name).string();
        EXPECT_TRUE(soundtest::WriteTone(path, format, tone)) << path;
        return path;
    }
    // Seconds are multiplied by 1e6 and rounded, so 0.001 becomes 1000 clock units.
    static void Advance(double seconds) { plat::AdvanceClock(static_cast<uint64_t>(std::llround(seconds * 1e6))); }

    TempDir dir;
    std::vector<Message> messages;
    SoundSystem sound;
};

TEST_F(SoundSystemTest, LengthIsCountedInBytesOfDecoded16BitPcm)
{
    struct Case {
        int rate;
        int channels;
        double seconds;
    };
    // Length is frames × channels × 2 bytes; for example, 66150 stereo frames give 66150 × 2 × 2 =
    // 264600 bytes.
    for (const Case c : {Case{44100, 2, 1.5}, Case{22050, 1, 0.5}, Case{48000, 2, 3.0}}) {
        const Tone tone{c.rate, c.channels, c.seconds};
        ASSERT_TRUE(sound.Open(Music(tone).c_str(), 0));
        EXPECT_EQ(sound.lengthBytes, uint32_t(tone.Frames() * c.channels * 2)) << c.rate << " Hz";
        EXPECT_FLOAT_EQ(sound.lengthSeconds, float(c.seconds));
        EXPECT_FLOAT_EQ(sound.Position(), 0.0f);
        Advance(0.25);
        // The tolerance is one frame at the file's own rate.
        EXPECT_NEAR(sound.Position(), 0.25, 1.0 / c.rate) << "the music position follows the virtual clock";
    }
    EXPECT_TRUE(messages.empty());
}

TEST_F(SoundSystemTest, SeekSecondsClampsAndWritesTheTimeBack)
{
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float inf = std::numeric_limits<float>::infinity();
    // Requested and resulting start times for a 10 s file. Anything below 0.01, including -inf and
    // NaN, becomes 0.2. Anything above 8.0, including +inf, becomes 8.0, two seconds before the
    // end. Values in between are kept.
    const std::pair<float, float> cases[] = {
        {0.0f, 0.2f}, {0.005f, 0.2f}, {-5.0f, 0.2f}, {-inf, 0.2f}, {nan, 0.2f}, {0.01f, 0.01f},
        {3.5f, 3.5f}, {8.0f, 8.0f}, {8.5f, 8.0f}, {9.99f, 8.0f}, {100.0f, 8.0f}, {inf, 8.0f},
    };
    ASSERT_TRUE(sound.Open(Music({44100, 2, 10.0}).c_str(), 0));
    for (auto [given, expected] : cases) {
        float t = given;
        // t is passed by reference and holds the time actually used after the call.
        sound.SeekSeconds(t);
        EXPECT_FLOAT_EQ(t, expected) << "start time " << given;
        EXPECT_NEAR(sound.Position(), expected, 1.5 / 44100) << "start time " << given;
    }
}

TEST_F(SoundSystemTest, MusicShorterThanTheEndMarginStartsAtItsBeginning)
{
    // A 1 s file is shorter than the two seconds kept free before the end, so a start of 0 is not
    // raised to 0.2 and the music plays from 0.
    ASSERT_TRUE(sound.Open(Music({44100, 2, 1.0}).c_str(), 0));
    float t = 0.0f;
    sound.SeekSeconds(t);
    EXPECT_EQ(t, 0.0f);
    EXPECT_EQ(sound.Position(), 0.0f);
}

TEST_F(SoundSystemTest, TheEndIsRecognisedExactlyWhenThePositionReachesTheLength)
{
    ASSERT_TRUE(sound.Open(Music({44100, 2, 1.0}).c_str(), 0));
    // At 0.999 s the byte position is still short of lengthBytes; one more millisecond reaches it
    // exactly, and only then does Update report the end.
    Advance(0.999);
    EXPECT_LT(sound.stream->PositionBytes(), sound.lengthBytes);
    EXPECT_FALSE(sound.Update());
    Advance(0.001);
    EXPECT_EQ(sound.stream->PositionBytes(), sound.lengthBytes);
    EXPECT_TRUE(sound.Update());
    // Far past the end the position stays at lengthBytes, Update keeps returning true, and without
    // loop nothing is restarted.
    Advance(5.0);
    EXPECT_EQ(sound.stream->PositionBytes(), sound.lengthBytes) << "the position never passes the end";
    EXPECT_TRUE(sound.Update());
    EXPECT_FALSE(sound.restarted);
}

TEST_F(SoundSystemTest, WithLoopOnTheEndRestartsTheMusicAndMarksIt)
{
    const std::string path = Music({44100, 2, 1.0});
    ASSERT_TRUE(sound.Open(path.c_str(), 0));
    // With loop set, reaching the end at 1.0 s restarts the music instead of ending it, sets
    // restarted and puts the position back to 0.
    sound.loop = true;
    Advance(0.5);
    EXPECT_FALSE(sound.Update());
    EXPECT_FALSE(sound.restarted);
    Advance(0.5);
    EXPECT_FALSE(sound.Update()) << "a loop never ends the show";
    EXPECT_TRUE(sound.restarted);
    EXPECT_EQ(sound.Position(), 0.0f);
    Advance(0.1);
    EXPECT_FLOAT_EQ(sound.Position(), 0.1f) << "the music plays again from its start";

    // The show restarts by opening the music again, which clears the mark.
    ASSERT_TRUE(sound.Open(path.c_str(), 0));
    EXPECT_FALSE(sound.restarted);
}

TEST_F(SoundSystemTest, RepeatedLoopRestartsLeaveOneStream)
{
    const std::string path = Music({8000, 1, 0.5});
    // The count is taken before Open, so the checks allow exactly this test's one stream on top of
    // whatever was live.
    const int before = AudioStream::LiveCount();
    ASSERT_TRUE(sound.Open(path.c_str(), 0));
    sound.loop = true;
    // Fifty rounds of playing to the end, being marked restarted and reopening, with each reopen
    // replacing the stream.
    for (int restart = 0; restart < 50; ++restart) {
        Advance(0.5);
        ASSERT_FALSE(sound.Update());
        ASSERT_TRUE(sound.restarted);
        ASSERT_TRUE(sound.Open(path.c_str(), 0));   // what the show's restart does
        ASSERT_EQ(AudioStream::LiveCount(), before + 1) << "restart " << restart;
    }
    sound.Close();
    EXPECT_EQ(AudioStream::LiveCount(), before);
    EXPECT_EQ(sound.Position(), 0.0f);
}

TEST_F(SoundSystemTest, PlaysFromAFileOffset)
{
    const Tone tone{22050, 1, 0.5};
    const std::string wav = Music(tone);
    const std::string junk(1000, '\x5a');
    // 1000 filler bytes go in front of the WAV, so its data starts at offset 1000 inside
    // packed.bin.
    dir.write("packed.bin", junk + TempDir::ReadFile(wav));
    const std::string packed = (dir / "packed.bin").string();

    ASSERT_TRUE(sound.Open(packed.c_str(), 1000));
    EXPECT_EQ(sound.lengthBytes, uint32_t(tone.Frames() * 2));
    EXPECT_TRUE(messages.empty());

    // Offset 999 and an offset far past the end both fail; both concern packed.bin, so only one
    // message appears.
    EXPECT_FALSE(sound.Open(packed.c_str(), 999)) << "an offset off the audio's start finds no sound file";
    EXPECT_FALSE(sound.Open(packed.c_str(), 1u << 30));
    EXPECT_EQ(messages.size(), 1u) << "the same file is reported once";
}

// Without playable music the demo time is a clock started at the open, so the show's
// events still fire; it never ends the show.
TEST_F(SoundSystemTest, UnplayableMusicRunsTheShowOnItsOwnClock)
{
    // Eight kinds of unplayable music: missing, empty, random bytes, a bad header, a header cut at
    // 30 bytes, a folder, a named pipe and a WAV of zero length.
    dir.write("empty.ogg", "");
    dir.write("noise.mp3", std::string(5000, '\x01'));
    dir.write("text.wav", "RIFF this is not a wave file at all");
    const std::string wav = TempDir::ReadFile(Music({44100, 2, 1.0}));
    dir.write("truncated-header.wav", wav.substr(0, 30));
    std::filesystem::create_directory(dir / "folder.wav");
    ASSERT_EQ(mkfifo((dir / "pipe.wav").c_str(), 0600), 0);
    ASSERT_TRUE(soundtest::WriteTone((dir / "silent.wav").string(), kWav16, {44100, 2, 0.0}));

    for (const char* name : {"missing.ogg", "empty.ogg", "noise.mp3", "text.wav", "truncated-header.wav",
                             "folder.wav", "pipe.wav", "silent.wav"}) {
        SCOPED_TRACE(name);
        messages.clear();
        const std::string path = (dir / name).string();
        EXPECT_FALSE(sound.Open(path.c_str(), 0));
        ASSERT_EQ(messages.size(), 1u);
        EXPECT_EQ(messages[0].caption, "Music");
        EXPECT_NE(messages[0].text.find(path), std::string::npos) << messages[0].text;
        // Each failure shows one "Music" message that names the path, and leaves no stream.
        EXPECT_EQ(sound.stream, nullptr);

        EXPECT_EQ(sound.Position(), 0.0f);
        Advance(1.5);
        // The fallback clock starts at the failed Open, so 1.5 s of virtual time reads 1.5, and a
        // seek to 0 is raised to 0.2 as with playable music.
        EXPECT_FLOAT_EQ(sound.Position(), 1.5f);
        float t = 0.0f;
        sound.SeekSeconds(t);
        EXPECT_FLOAT_EQ(t, 0.2f);
        EXPECT_FLOAT_EQ(sound.Position(), 0.2f);
        sound.loop = true;
        // Even with loop on and 1000 s passed, Update reports neither an end nor a restart.
        Advance(1000.0);
        EXPECT_FALSE(sound.Update());
        EXPECT_FALSE(sound.restarted);
        sound.loop = false;
        EXPECT_FALSE(sound.Update());
    }
    messages.clear();
    // silent.wav was the last file reported, so opening it again gives no new message.
    EXPECT_FALSE(sound.Open((dir / "silent.wav").c_str(), 0));
    EXPECT_TRUE(messages.empty()) << "opening the same file again does not repeat the message";
}

TEST_F(SoundSystemTest, WithMusicDisabledTheClockStartsAtZero)
{
    Advance(3.0);
    // Time that passed before StartClock does not count; the clock reads 0 right after the call.
    sound.StartClock();
    EXPECT_EQ(sound.Position(), 0.0f);
    Advance(2.25);
    EXPECT_FLOAT_EQ(sound.Position(), 2.25f);
    float t = 10.0f;
    // The 10 s asked for is kept as given, and the clock jumps there.
    sound.SeekSeconds(t);
    EXPECT_EQ(t, 10.0f) << "a clock has no end to keep away from";
    EXPECT_FLOAT_EQ(sound.Position(), 10.0f);
    EXPECT_FALSE(sound.Update());
    // After Close the position reads 0.
    sound.Close();
    EXPECT_EQ(sound.Position(), 0.0f);
    EXPECT_TRUE(messages.empty());
}

// A file cut short inside its audio data still plays to its (shorter) end.
TEST_F(SoundSystemTest, ATruncatedFilePlaysToItsEnd)
{
    const std::string wav = TempDir::ReadFile(Music({44100, 2, 2.0}));
    // Cutting at half the file plus 3 bytes leaves roughly half of the 2 s of audio, which the
    // checks accept as 0.9 to 1.1 s.
    dir.write("cut.wav", wav.substr(0, wav.size() / 2 + 3));
    ASSERT_TRUE(sound.Open((dir / "cut.wav").c_str(), 0));
    EXPECT_GT(sound.lengthSeconds, 0.9f);
    EXPECT_LT(sound.lengthSeconds, 1.1f);
    // Just past the shortened length, Update reports the end.
    Advance(sound.lengthSeconds + 0.01);
    EXPECT_TRUE(sound.Update());
}

}  // namespace

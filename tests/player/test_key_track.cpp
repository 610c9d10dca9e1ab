// The key track: keys pressed at show times reach the key table through the message queue,
// stay down for at least one presented frame, and re-arm when the show time goes back.
#include "TempDir.h"
#include "show/VEK_KeyTrack.h"
#include "vekPlatform.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <optional>
#include <string>
#include <tuple>
#include <vector>

#include <sys/stat.h>

namespace {

constexpr int kShift = 16;
constexpr int kControl = 17;

// Handles every queued message, as the frame loop does before it renders.
void HandleMessages()
{
    while (plat::PollMessage() != plat::Message::none) {
    }
}

bool Down(int key) { return plat::KeyTable()[key] != 0; }

TEST(KeyTrack, ReadsPressesAndNamesTheFirstBadLine)
{
    struct Case {
        std::string text;
        std::optional<std::string> error;   // none: accepted
        std::size_t presses;
    };
    const Case cases[] = {
        {"", std::nullopt, 0},
        {"# only a comment\n\n   \n", std::nullopt, 0},
        {"36.1 Shift+O\n52.5 Up 1.5  # walk\n", std::nullopt, 2},
        {"1 Ctrl+L\n2 F9\n3 F12\n4 Home\n5 7\n6 Shift+Ctrl+Space\n7 Escape\n", std::nullopt, 7},
        {"1 Tab\n2 [\n3 Shift+]\n4 .\n5 Space 2.5\n", std::nullopt, 5},   // every authoring key
        {"1 ]]\n", "track line 1: unknown keys ']]'", 0},
        {"1 O\nx Shift+O\n", "track line 2: 'x' is not a show time in seconds", 0},
        {"-1 O\n", "track line 1: '-1' is not a show time in seconds", 0},
        {"nan O\n", "track line 1: 'nan' is not a show time in seconds", 0},
        {"1\n", "track line 1: no keys after the time", 0},
        {"1 Alt+O\n", "track line 1: unknown keys 'Alt+O'", 0},
        {"1 o\n", "track line 1: unknown keys 'o'", 0},
        {"1 F13\n", "track line 1: unknown keys 'F13'", 0},
        {"1 F01\n", "track line 1: unknown keys 'F01'", 0},
        {"1 Shift+\n", "track line 1: unknown keys 'Shift+'", 0},
        {"1 O soon\n", "track line 1: 'soon' is not a holding time in seconds", 0},
        {"1 O 2 3\n", "track line 1: unexpected '3' after the holding time", 0},
        {"0x10 O\n", "track line 1: '0x10' is not a show time in seconds", 0},
        {"1 O 0x1p2\n", "track line 1: '0x1p2' is not a holding time in seconds", 0},
        {"1e1 O\n", std::nullopt, 1},
        {std::string("2\0junk O\n", 10), std::string("track line 1: '2\0junk' is not a show time in seconds", 52), 0},
    };
    for (const Case& c : cases) {
        KeyTrack track;
        std::string error;
        const bool ok = track.Parse(c.text, "track", error);
        EXPECT_EQ(ok, !c.error) << c.text << error;
        if (c.error) EXPECT_EQ(error, *c.error) << c.text;
        else EXPECT_EQ(track.Size(), c.presses) << c.text;
    }
}

// A track that is a folder, a FIFO (which would wait for a writer before the first
// frame) or a device is refused at once, naming the file.
TEST(KeyTrack, OnlyARegularFileIsLoaded)
{
    TempDir dir;
    dir.write("keys.txt", "1 O\n");
    std::filesystem::create_directory(dir / "folder");
    ASSERT_EQ(mkfifo((dir / "pipe").c_str(), 0600), 0);
    KeyTrack track;
    std::string error;
    ASSERT_TRUE(track.Load((dir / "keys.txt").string(), error)) << error;
    EXPECT_EQ(track.Size(), 1u);
    for (const std::string& path : {(dir / "folder").string(), (dir / "pipe").string(), std::string("/dev/zero")}) {
        error.clear();
        EXPECT_FALSE(track.Load(path, error)) << path;
        EXPECT_EQ(error.rfind("cannot read the key track " + path + " (" + path + " is ", 0), 0u) << error;
    }
}

TEST(KeyTrack, APressLastsAtLeastOnePresentedFrameAndHoldsAsLongAsAsked)
{
    KeyTrack track;
    std::string error;
    ASSERT_TRUE(track.Parse("1.0 Shift+O\n2.0 Up 0.5\n", "track", error)) << error;

    track.Apply(0.9f, 10);
    HandleMessages();
    EXPECT_FALSE(Down('O'));

    track.Apply(1.0f, 10);   // due: pressed, modifiers with it
    HandleMessages();
    EXPECT_TRUE(Down(kShift));
    EXPECT_TRUE(Down('O'));
    track.Apply(1.5f, 10);   // no frame presented since: still down
    HandleMessages();
    EXPECT_TRUE(Down('O'));
    track.Apply(1.5f, 11);   // one frame saw it
    HandleMessages();
    EXPECT_FALSE(Down('O'));
    EXPECT_FALSE(Down(kShift));

    track.Apply(2.0f, 20);
    HandleMessages();
    EXPECT_TRUE(Down(0x26));
    track.Apply(2.4f, 30);   // held for half a second
    HandleMessages();
    EXPECT_TRUE(Down(0x26));
    track.Apply(2.5f, 31);
    HandleMessages();
    EXPECT_FALSE(Down(0x26));
}

TEST(KeyTrack, GoingBackOrJumpingReleasesHeldKeysAndArmsOnlyLaterPresses)
{
    KeyTrack track;
    std::string error;
    ASSERT_TRUE(track.Parse("1.0 Ctrl+L 5\n3.0 Ctrl+H\n", "track", error)) << error;
    track.Apply(1.0f, 1);
    HandleMessages();
    EXPECT_TRUE(Down(kControl));
    EXPECT_TRUE(Down('L'));

    track.Apply(0.2f, 2);   // the show restarted
    HandleMessages();
    EXPECT_FALSE(Down('L'));
    EXPECT_FALSE(Down(kControl));

    track.Apply(1.0f, 3);   // the press comes again
    HandleMessages();
    EXPECT_TRUE(Down('L'));
    track.Apply(3.0f, 4);   // a later press goes down while the first is still held
    HandleMessages();
    EXPECT_TRUE(Down('H'));

    track.Apply(2.0f, 5);   // a seek back between them keeps the first one done
    HandleMessages();
    EXPECT_FALSE(Down('L'));
    EXPECT_FALSE(Down('H'));
    track.Apply(2.5f, 6);
    HandleMessages();
    EXPECT_FALSE(Down('L'));

    track.Seek(4.0f);       // a jump ahead passes over the second press: it is not pressed
    track.Apply(4.0f, 7);
    HandleMessages();
    EXPECT_FALSE(Down('H'));
    EXPECT_FALSE(Down(kControl));
}

// With a sink the presses go there, in order, with their hold, and no message is queued.
TEST(KeyTrack, ASinkTakesThePressesAndTheirHold)
{
    KeyTrack track;
    std::string error;
    ASSERT_TRUE(track.Parse("1.0 Shift+]\n2.0 Space 1.5\n", "track", error)) << error;
    std::vector<std::tuple<int, bool, float>> sent;
    const KeyTrack::Sink sink = [&](int key, bool down, float hold) { sent.emplace_back(key, down, hold); };
    track.Apply(1.0f, 1, &sink);
    track.Apply(1.1f, 1, &sink);   // not looked at yet: still down
    track.Apply(1.1f, 2, &sink);
    track.Apply(2.0f, 3, &sink);
    EXPECT_EQ(plat::PollMessage(), plat::Message::none);
    const std::vector<std::tuple<int, bool, float>> expected = {
        {kShift, true, 0.0f}, {0xDD, true, 0.0f}, {0xDD, false, 0.0f}, {kShift, false, 0.0f}, {0x20, true, 1.5f},
    };
    EXPECT_EQ(sent, expected);
}

}  // namespace

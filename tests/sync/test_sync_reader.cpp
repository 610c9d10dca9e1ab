// The reader of what the editor sends: commands decoded exactly, whole whatever the cuts
// between reads, and every byte that breaks the protocol refused before it reaches the show.
#include "EditorBytes.h"

#include "sync/VEK_SyncReader.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

using namespace editorbytes;

namespace {

struct ReadResult {
    std::vector<SyncCommand> commands;
    bool accepted = true;
    std::string fault;
};

// Feeds the bytes in pieces of at most `piece` bytes (0: all at once).
ReadResult Read(const std::string& bytes, std::size_t trackCount, std::size_t piece = 0)
{
    // A fresh reader for each call, so every case starts before the greeting; trackCount is the
    // number of tracks the player asked for, and track indexes in commands are checked against it.
    SyncReader reader(trackCount);
    ReadResult result;
    const SyncReader::Sink sink = [&](const SyncCommand& command) { result.commands.push_back(command); };
    const auto* data = reinterpret_cast<const uint8_t*>(bytes.data());
    // Zero means the whole stream in one piece; an empty stream still gets a piece size of 1 so
    // the loop step is never zero, though with no bytes the loop never runs and the result stays
    // accepted with no commands.
    if (piece == 0) piece = bytes.size() ? bytes.size() : 1;
    // Feeding stops at the first refusal, and the last piece is cut to what remains: 20 bytes in
    // pieces of 8 go as 8, 8 and 4.
    for (std::size_t at = 0; at < bytes.size() && result.accepted; at += piece)
        result.accepted = reader.Feed(data + at, std::min(piece, bytes.size() - at), sink, result.fault);
    return result;
}

// The expected form of a SET_KEY command; fields a key does not use keep their defaults, so they
// must match what the reader leaves in them.
SyncCommand Key(int track, int row, float value, SyncInterpolation interpolation)
{
    SyncCommand command;
    command.kind = syncwire::kSetKey;
    command.track = track;
    command.row = row;
    command.value = value;
    command.interpolation = interpolation;
    return command;
}

// The expected form of every other command; value keeps its default, which the sign check in
// DecodesEachCommandExactly then compares too.
SyncCommand Command(syncwire::Command kind, int track = 0, int row = 0, bool paused = false)
{
    SyncCommand command;
    command.kind = kind;
    command.track = track;
    command.row = row;
    command.paused = paused;
    return command;
}

// Each command follows the greeting in a reader of 3 tracks, so track 2 is the last valid index;
// row 0x7fffffff is the largest non-negative int, and the extreme floats must come out bit for
// bit.
TEST(SyncReader, DecodesEachCommandExactly)
{
    const float smallest = std::numeric_limits<float>::denorm_min();
    const float largest = std::numeric_limits<float>::max();
    struct Case {
        const char* what;
        std::string bytes;
        SyncCommand expected;
    };
    const Case cases[] = {
        {"step key", SetKey(0, 0, 1.5f, 0), Key(0, 0, 1.5f, SyncInterpolation::step)},
        {"linear key", SetKey(2, 4096, -0.25f, 1), Key(2, 4096, -0.25f, SyncInterpolation::linear)},
        {"smooth key", SetKey(1, 7, largest, 2), Key(1, 7, largest, SyncInterpolation::smooth)},
        {"ramp key, denormal value", SetKey(2, 0x7fffffff, smallest, 3), Key(2, 0x7fffffff, smallest, SyncInterpolation::ramp)},
        {"negative zero", SetKey(0, 1, -0.0f, 0), Key(0, 1, -0.0f, SyncInterpolation::step)},
        {"delete key", DeleteKey(2, 65536), Command(syncwire::kDeleteKey, 2, 65536)},
        {"set row", SetRow(0x01020304), Command(syncwire::kSetRow, 0, 0x01020304)},
        {"pause", Pause(1), Command(syncwire::kPause, 0, 0, true)},
        {"play", Pause(0), Command(syncwire::kPause, 0, 0, false)},
        {"save tracks", SaveTracks(), Command(syncwire::kSaveTracks)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const ReadResult result = Read(kEditorGreeting + c.bytes, 3);
        ASSERT_TRUE(result.accepted) << result.fault;
        ASSERT_EQ(result.commands.size(), 1u);
        EXPECT_EQ(result.commands[0], c.expected);
        // The sign is checked on its own so that negative zero is shown to come out negative,
        // whatever the equality of commands makes of -0 against +0.
        EXPECT_EQ(std::signbit(result.commands[0].value), std::signbit(c.expected.value));
    }
}

// A stream of every command, cut into pieces of every size: the same commands come out.
TEST(SyncReader, CommandsCutAcrossReadsComeOutWhole)
{
    // The greeting followed by 7 commands of every kind, so a cut can fall inside the greeting or
    // inside any command.
    const std::string stream = kEditorGreeting + SetKey(1, 12, 3.0f, 2) + DeleteKey(0, 9) + SetRow(300) + Pause(1) +
                               SaveTracks() + Pause(0) + SetKey(0, 1, -8.5f, 3);
    const ReadResult whole = Read(stream, 2);
    ASSERT_TRUE(whole.accepted) << whole.fault;
    ASSERT_EQ(whole.commands.size(), 7u);
    // Every piece size from 1 to one less than the stream; size 1 alone already puts a cut between
    // every two bytes.
    for (std::size_t piece = 1; piece < stream.size(); ++piece) {
        SCOPED_TRACE("pieces of " + std::to_string(piece) + " bytes");
        const ReadResult cut = Read(stream, 2, piece);
        ASSERT_TRUE(cut.accepted) << cut.fault;
        EXPECT_EQ(cut.commands, whole.commands);
    }
}

TEST(SyncReader, CommandCutShortWaitsForItsRest)
{
    SyncReader reader(1);
    int applied = 0;
    const SyncReader::Sink sink = [&](const SyncCommand&) { ++applied; };
    std::string fault;
    const std::string bytes = kEditorGreeting + SetKey(0, 5, 2.0f, 1);
    const auto* data = reinterpret_cast<const uint8_t*>(bytes.data());
    // All but the last byte: the greeting is complete and the key is pending, so nothing reaches
    // the sink yet.
    ASSERT_TRUE(reader.Feed(data, bytes.size() - 1, sink, fault));
    EXPECT_TRUE(reader.Greeted());
    EXPECT_TRUE(reader.InMiddleOfCommand());
    EXPECT_EQ(applied, 0);
    // The one missing byte completes the key, which is then handed to the sink at once.
    ASSERT_TRUE(reader.Feed(data + bytes.size() - 1, 1, sink, fault));
    EXPECT_FALSE(reader.InMiddleOfCommand());
    EXPECT_EQ(applied, 1);
}

// Each fault is refused at its command: what came before it is applied, nothing after.
TEST(SyncReader, RefusesWhatBreaksTheProtocol)
{
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float infinity = std::numeric_limits<float>::infinity();
    struct Case {
        const char* what;
        std::string bytes;   // after a good SET_ROW 7 (after the greeting, when it has one)
        const char* fault;
        bool greeting = true;
    };
    // Rows and track indexes travel as unsigned 32-bit words; a row is read as signed, so
    // 0x80000000 is reported as -2147483648 and 0xffffffff as -1, while a track index 0xffffffff
    // is reported as 4294967295. The greeting must match exactly: a new line after it is read as
    // command byte 10.
    const Case cases[] = {
        {"another greeting", "hello, demo?", "answered the greeting with something other than \"hello, demo!\"", false},
        {"no greeting", SetRow(1) + "hello, demo!", "answered the greeting", false},
        {"greeting ended by a new line", "hello, demo!\n", "unknown command byte 10", false},
        {"key for a track not asked for", SetKey(2, 0, 1.0f, 0), "command for track 2; the player asked for 2 tracks"},
        {"key for the last index", SetKey(0xffffffff, 0, 1.0f, 0), "command for track 4294967295"},
        {"delete from a track not asked for", DeleteKey(3, 0), "command for track 3"},
        {"key at a negative row", SetKey(0, 0x80000000, 1.0f, 0), "sent row -2147483648"},
        {"delete at a negative row", DeleteKey(1, 0xffffffff), "sent row -1"},
        {"seek to a negative row", SetRow(0xfffffffe), "sent row -2"},
        {"quiet NaN", SetKey(0, 1, nan, 1), "not a finite number (float bits 0x7fc00000)"},
        {"signalling NaN", SetKeyBits(0, 1, 0x7f800001, 1), "not a finite number (float bits 0x7f800001)"},
        {"infinity", SetKey(1, 1, infinity, 0), "not a finite number (float bits 0x7f800000)"},
        {"minus infinity", SetKey(1, 1, -infinity, 0), "not a finite number (float bits 0xff800000)"},
        {"interpolation past ramp", SetKey(0, 1, 1.0f, 4), "interpolation 4"},
        {"pause byte 2", Pause(2), "pause 2"},
        {"track request with a lying length", GetTrack("x").replace(1, 4, Big32(0xffffffff)), "track request"},
        {"unknown command", std::string(1, '\6'), "unknown command byte 6"},
        {"unknown command 255", std::string(1, '\xff'), "unknown command byte 255"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Greeting cases get no prefix, since their bytes are themselves the answer to the
        // greeting.
        const std::string before = c.greeting ? kEditorGreeting + SetRow(7) : "";
        // Both in one read and byte by byte, so a fault is caught the same wherever the reads cut
        // the bad command.
        for (const std::size_t piece : {std::size_t(0), std::size_t(1)}) {
            // The SAVE_TRACKS behind the fault must never come out; it shows that nothing after a
            // refused command is applied.
            const ReadResult result = Read(before + c.bytes + SaveTracks(), 2, piece);
            EXPECT_FALSE(result.accepted);
            EXPECT_NE(result.fault.find(c.fault), std::string::npos) << result.fault;
            // Only the SET_ROW 7 before the fault comes out; a greeting fault lets nothing out at
            // all.
            const std::vector<SyncCommand> expected =
                c.greeting ? std::vector<SyncCommand>{Command(syncwire::kSetRow, 0, 7)} : std::vector<SyncCommand>{};
            EXPECT_EQ(result.commands, expected);
        }
    }
}

TEST(SyncReader, TakesNothingAfterAFault)
{
    SyncReader reader(1);
    int applied = 0;
    const SyncReader::Sink sink = [&](const SyncCommand&) { ++applied; };
    std::string fault;
    // A bad command byte right after the greeting makes the first Feed refuse.
    const std::string bad = kEditorGreeting + std::string(1, '\x09');
    ASSERT_FALSE(reader.Feed(reinterpret_cast<const uint8_t*>(bad.data()), bad.size(), sink, fault));
    // The fault is cleared so that only the second Feed's own return value is judged.
    fault.clear();
    const std::string good = SaveTracks();
    // Even a well-formed SAVE_TRACKS is refused once the reader has failed, so the sink never
    // runs.
    EXPECT_FALSE(reader.Feed(reinterpret_cast<const uint8_t*>(good.data()), good.size(), sink, fault));
    EXPECT_EQ(applied, 0);
}

}  // namespace

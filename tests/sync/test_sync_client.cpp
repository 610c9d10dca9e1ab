// The player's sync client against an editor scripted here from the protocol: the
// greeting, the track requests answered with keys, seeks, pauses, the row reported while
// playing, an editor that is missing, vanishes or misbehaves. The client's clock is the
// test's, so that retries and deadlines come exactly when the test moves it.
#include "CountingNew.h"
#include "EditorBytes.h"
#include "ScriptedEditor.h"

#include "sync/VEK_SyncClient.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <functional>
#include <memory>
#include <string>
#include <vector>

using namespace editorbytes;

namespace {

// Every call the client makes, one line each.
class RecordingTarget : public SyncTarget {
public:
    std::vector<std::string> calls;

    void ClearTrack(int track) override { calls.push_back("clear " + std::to_string(track)); }
    void SetKey(int track, int row, float value, SyncInterpolation interpolation) override
    {
        char line[96];
        std::snprintf(line, sizeof line, "key %d %d %.9g %d", track, row, double(value), int(interpolation));
        calls.push_back(line);
    }
    void DeleteKey(int track, int row) override
    {
        calls.push_back("delete " + std::to_string(track) + " " + std::to_string(row));
    }
    void SeekRow(int row) override { calls.push_back("seek " + std::to_string(row)); }
    void SetPaused(bool paused) override { calls.push_back(paused ? "pause" : "play"); }
    void SaveTracks() override { calls.push_back("save"); }
};

bool Contains(const std::string& text, const std::string& part) { return text.find(part) != std::string::npos; }

// A player (the client and its target) and the scripted editor it talks to.
class SyncSession {
public:
    explicit SyncSession(std::vector<std::string> tracks = {"camera:x", "camera:y"}, SyncSettings settings = {})
        : tracks_(tracks)
    {
        settings.clockMs = [this] { return clockMs; };
        settings.message = [this](const std::string& text) { messages.push_back(text); };
        retryMs = settings.retryMs;
        greetingTimeoutMs = settings.greetingTimeoutMs;
        client = std::make_unique<SyncClient>(target, std::move(tracks), settings);
    }

    RecordingTarget target;
    std::vector<std::string> messages;
    uint64_t clockMs = 5000;
    uint32_t retryMs = 0;
    uint32_t greetingTimeoutMs = 0;
    ScriptedEditor editor;
    std::unique_ptr<SyncClient> client;
    int row = 0;
    bool playing = false;

    void Start()
    {
        SyncAddress address;
        address.host = "127.0.0.1";
        address.port = editor.Port();
        ASSERT_TRUE(client->Start(address));
    }

    // Runs the player's frames (and the editor's reads) until done() holds; false when it
    // still does not after a generous deadline.
    bool FramesUntil(const std::function<bool()>& done)
    {
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
        while (std::chrono::steady_clock::now() < deadline) {
            client->Frame(row, playing);
            editor.Poll();
            if (done()) return true;
            editor.WaitForTraffic();
        }
        return false;
    }

    void Frames(int count)
    {
        for (int i = 0; i < count; ++i) {
            client->Frame(row, playing);
            editor.Poll();
        }
    }

    bool FramesUntilReceived(std::size_t size)
    {
        return FramesUntil([&] { return editor.Received().size() >= size; });
    }

    std::string TrackRequests() const
    {
        std::string requests;
        for (const std::string& name : tracks_) requests += GetTrack(name);
        return requests;
    }

    // The editor takes the player's connection and greeting.
    void Accept()
    {
        ASSERT_TRUE(FramesUntilReceived(kPlayerGreeting.size()));
        ASSERT_EQ(editor.Received(), kPlayerGreeting);
        editor.ForgetReceived();
    }

    // Connects, greets and receives every track request; the editor's record starts empty.
    void Handshake()
    {
        editor.Listen();
        ASSERT_NO_FATAL_FAILURE(Start());
        ASSERT_NO_FATAL_FAILURE(Accept());
        ASSERT_TRUE(editor.Send(kEditorGreeting));
        const std::string requests = TrackRequests();
        ASSERT_TRUE(FramesUntilReceived(requests.size()));
        ASSERT_EQ(editor.Received(), requests);
        ASSERT_EQ(client->GetState(), SyncClient::State::connected);
        editor.ForgetReceived();
        target.calls.clear();
    }

private:
    std::vector<std::string> tracks_;
};

TEST(SyncClient, GreetsAndAsksForEveryTrackInOrder)
{
    const std::string longName(300, 'n');
    SyncSession session({"camera:x", "", longName});
    session.editor.Listen();
    ASSERT_NO_FATAL_FAILURE(session.Start());
    ASSERT_NO_FATAL_FAILURE(session.Accept());
    // Nothing is asked for, and nothing of the player's tracks given up, before the editor answers.
    session.Frames(3);
    EXPECT_EQ(session.editor.Received(), "");
    EXPECT_TRUE(session.target.calls.empty());
    EXPECT_EQ(session.client->GetState(), SyncClient::State::greeting);

    ASSERT_TRUE(session.editor.Send(kEditorGreeting));
    const std::string requests = GetTrack("camera:x") + GetTrack("") + GetTrack(longName);
    ASSERT_TRUE(session.FramesUntilReceived(requests.size()));
    EXPECT_EQ(session.editor.Received(), requests);
    EXPECT_EQ(session.target.calls, (std::vector<std::string>{"clear 0", "clear 1", "clear 2"}));
    ASSERT_EQ(session.messages.size(), 1u);
    EXPECT_EQ(session.messages[0], "sync: connected to the editor at 127.0.0.1:" +
                                       std::to_string(session.editor.Port()) + "; 3 tracks asked for");
}

// An editor that sends keys right behind its greeting, in the same read: the player's own
// keys of the tracks go first, so that the editor's are kept.
TEST(SyncClient, KeysArrivingWithTheGreetingComeAfterTheTracksAreCleared)
{
    SyncSession session;
    session.editor.Listen();
    ASSERT_NO_FATAL_FAILURE(session.Start());
    ASSERT_NO_FATAL_FAILURE(session.Accept());
    ASSERT_TRUE(session.editor.Send(kEditorGreeting + SetKey(1, 2, 4.0f, 0)));
    ASSERT_TRUE(session.FramesUntil([&] { return session.target.calls.size() >= 3; }));
    EXPECT_EQ(session.target.calls, (std::vector<std::string>{"clear 0", "clear 1", "key 1 2 4 0"}));
}

TEST(SyncClient, AppliesTheEditorsCommands)
{
    struct Case {
        const char* what;
        std::string bytes;
        std::vector<std::string> calls;
    };
    const Case cases[] = {
        {"linear key", SetKey(0, 16, 1.5f, 1), {"key 0 16 1.5 1"}},
        {"step key on the second track", SetKey(1, 0, -3.25f, 0), {"key 1 0 -3.25 0"}},
        {"smooth and ramp keys in one read", SetKey(1, 8, 0.1f, 2) + SetKey(0, 9, 1e20f, 3),
         {"key 1 8 0.100000001 2", "key 0 9 1.00000002e+20 3"}},
        {"delete key", DeleteKey(1, 8), {"delete 1 8"}},
        {"seek", SetRow(640), {"seek 640"}},
        {"pause", Pause(1), {"pause"}},
        {"play", Pause(0), {"play"}},
        {"save", SaveTracks(), {"save"}},
    };
    SyncSession session;
    ASSERT_NO_FATAL_FAILURE(session.Handshake());
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        session.target.calls.clear();
        ASSERT_TRUE(session.editor.Send(c.bytes));
        ASSERT_TRUE(session.FramesUntil([&] { return session.target.calls.size() >= c.calls.size(); }));
        EXPECT_EQ(session.target.calls, c.calls);
    }
    EXPECT_EQ(session.client->GetState(), SyncClient::State::connected);
    EXPECT_EQ(session.messages.size(), 1u);
}

TEST(SyncClient, CommandCutAcrossFramesIsAppliedWhenWhole)
{
    SyncSession session;
    ASSERT_NO_FATAL_FAILURE(session.Handshake());
    const std::string key = SetKey(1, 33, 0.75f, 2);
    ASSERT_TRUE(session.editor.Send(SetRow(3) + key.substr(0, 9)));
    ASSERT_TRUE(session.FramesUntil([&] { return !session.target.calls.empty(); }));
    session.Frames(3);
    EXPECT_EQ(session.target.calls, (std::vector<std::string>{"seek 3"}));
    ASSERT_TRUE(session.editor.Send(key.substr(9)));
    ASSERT_TRUE(session.FramesUntil([&] { return session.target.calls.size() >= 2; }));
    EXPECT_EQ(session.target.calls, (std::vector<std::string>{"seek 3", "key 1 33 0.75 2"}));
}

// The editor hears each new row once while the show plays; nothing while paused; not the
// row it sent the show to itself.
TEST(SyncClient, ReportsTheRowItPlays)
{
    SyncSession session;
    ASSERT_NO_FATAL_FAILURE(session.Handshake());
    session.playing = true;
    session.row = 5;
    ASSERT_TRUE(session.FramesUntilReceived(5));
    session.Frames(3);   // the same row again
    session.row = 7;
    ASSERT_TRUE(session.FramesUntilReceived(10));
    session.playing = false;
    session.row = 9;
    session.Frames(3);
    ASSERT_TRUE(session.editor.Send(SetRow(20)));
    ASSERT_TRUE(session.FramesUntil([&] { return !session.target.calls.empty(); }));
    EXPECT_EQ(session.target.calls, (std::vector<std::string>{"seek 20"}));
    session.playing = true;
    session.row = 20;
    session.Frames(3);
    session.row = 21;
    ASSERT_TRUE(session.FramesUntilReceived(15));
    session.Frames(3);
    EXPECT_EQ(session.editor.Received(), SetRow(5) + SetRow(7) + SetRow(21));
}

// The editor vanishes in the middle of a key: nothing of it is applied, its pause ends, one
// message; the client comes back after the retry interval and not before.
TEST(SyncClient, EditorVanishingMidCommandLeavesTheShowPlaying)
{
    SyncSession session;
    ASSERT_NO_FATAL_FAILURE(session.Handshake());
    ASSERT_TRUE(session.editor.Send(Pause(1) + SetKey(0, 1, 2.0f, 1).substr(0, 6)));
    ASSERT_TRUE(session.FramesUntil([&] { return !session.target.calls.empty(); }));
    session.editor.CloseConnection();
    ASSERT_TRUE(session.FramesUntil([&] { return session.client->GetState() == SyncClient::State::waiting; }));
    EXPECT_EQ(session.target.calls, (std::vector<std::string>{"pause", "play"}));
    ASSERT_EQ(session.messages.size(), 2u);
    EXPECT_TRUE(Contains(session.messages[1], "went away (connection closed in the middle of a command)"))
        << session.messages[1];

    session.Frames(5);
    EXPECT_EQ(session.editor.Accepted(), 1);
    session.clockMs += session.retryMs;
    ASSERT_NO_FATAL_FAILURE(session.Accept());
    EXPECT_EQ(session.editor.Accepted(), 2);
    EXPECT_EQ(session.messages.size(), 2u);
}

// No editor at the start: one message however many attempts fail, one attempt per retry
// interval, and the editor is found when it comes.
TEST(SyncClient, MissingEditorCostsOneMessageAndIsFoundWhenItComes)
{
    SyncSession session;
    ASSERT_NO_FATAL_FAILURE(session.Start());
    ASSERT_TRUE(session.FramesUntil([&] { return !session.messages.empty(); }));
    EXPECT_EQ(session.messages[0], "sync: no editor at 127.0.0.1:" + std::to_string(session.editor.Port()) +
                                       " (Connection refused); the show plays from its tracks file and looks for "
                                       "the editor every 2.0 s");
    for (int round = 0; round < 3; ++round) {
        session.clockMs += session.retryMs;
        session.Frames(3);
    }
    EXPECT_EQ(session.messages.size(), 1u);
    EXPECT_EQ(session.client->GetState(), SyncClient::State::waiting);
    EXPECT_TRUE(session.target.calls.empty());

    session.editor.Listen();
    session.clockMs += session.retryMs - 1;
    session.Frames(5);
    EXPECT_EQ(session.editor.Accepted(), 0);
    session.clockMs += 1;
    ASSERT_NO_FATAL_FAILURE(session.Accept());
    ASSERT_TRUE(session.editor.Send(kEditorGreeting));
    ASSERT_TRUE(session.FramesUntil([&] { return session.client->GetState() == SyncClient::State::connected; }));
    ASSERT_EQ(session.messages.size(), 2u);
    EXPECT_TRUE(Contains(session.messages[1], "sync: connected to the editor")) << session.messages[1];
}

// An editor that takes no connection (its queue is full): the attempt is given up at its
// deadline, with the one message, and frames never wait on it meanwhile.
TEST(SyncClient, UnansweredConnectionIsGivenUpAtItsDeadline)
{
    SyncSettings settings;
    settings.connectTimeoutMs = 300;
    SyncSession session({"camera:x"}, settings);
    session.editor.Listen(0);
    ASSERT_TRUE(session.editor.ConnectBystander());
    ASSERT_NO_FATAL_FAILURE(session.Start());
    session.Frames(5);
    EXPECT_EQ(session.client->GetState(), SyncClient::State::connecting);
    session.clockMs += settings.connectTimeoutMs - 1;
    session.Frames(3);
    EXPECT_EQ(session.client->GetState(), SyncClient::State::connecting);
    EXPECT_TRUE(session.messages.empty());
    session.clockMs += 1;
    session.Frames(1);
    EXPECT_EQ(session.client->GetState(), SyncClient::State::waiting);
    ASSERT_EQ(session.messages.size(), 1u);
    EXPECT_TRUE(Contains(session.messages[0], "(no answer within 300 ms)")) << session.messages[0];
}

TEST(SyncClient, SilentEditorIsClosedAtTheGreetingDeadline)
{
    SyncSession session;
    session.editor.Listen();
    ASSERT_NO_FATAL_FAILURE(session.Start());
    ASSERT_NO_FATAL_FAILURE(session.Accept());
    session.clockMs += session.greetingTimeoutMs - 1;
    session.Frames(3);
    EXPECT_EQ(session.client->GetState(), SyncClient::State::greeting);
    session.clockMs += 1;
    ASSERT_TRUE(session.FramesUntil([&] { return session.editor.PeerClosed(); }));
    ASSERT_EQ(session.messages.size(), 1u);
    EXPECT_TRUE(Contains(session.messages[0], "did not answer the greeting within 2000 ms; the connection is closed"))
        << session.messages[0];
}

// A hostile editor: one message naming what it did, the socket closed, nothing of the bad
// command (or after it) applied, and the show's own tracks untouched before a greeting.
TEST(SyncClient, HostileEditorIsClosedWithOneMessage)
{
    struct Case {
        const char* what;
        std::string bytes;   // after the handshake and a good SET_ROW 7, unless greeting
        const char* fault;
        bool greeting = false;   // the bytes answer the player's greeting
        std::size_t maxBytesPerFrame = 1 << 20;
    };
    std::string flood;
    for (int i = 0; i < 200; ++i) flood += SetRow(1);
    const Case cases[] = {
        {"wrong greeting", "hello, player", "answered the greeting with something other than \"hello, demo!\"", true},
        {"track not asked for", SetKey(2, 1, 1.0f, 1), "sent a command for track 2; the player asked for 2 tracks"},
        {"not a number", SetKeyBits(0, 1, 0x7fc00000, 1), "not a finite number"},
        {"infinity", SetKeyBits(1, 1, 0xff800000, 0), "not a finite number"},
        {"unknown command", std::string(1, '\x42'), "sent the unknown command byte 66"},
        {"track request with a lying length", std::string(1, '\2') + Big32(0xfffffff0) + "abc", "sent a track request"},
        {"flood", flood, "sent more than 256 bytes in one frame", false, 256},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        SyncSettings settings;
        settings.maxBytesPerFrame = c.maxBytesPerFrame;
        SyncSession session({"camera:x", "camera:y"}, settings);
        if (c.greeting) {
            session.editor.Listen();
            ASSERT_NO_FATAL_FAILURE(session.Start());
            ASSERT_NO_FATAL_FAILURE(session.Accept());
            ASSERT_TRUE(session.editor.Send(c.bytes));
        } else {
            ASSERT_NO_FATAL_FAILURE(session.Handshake());
            session.editor.Send(SetRow(7) + c.bytes + SaveTracks());
        }
        ASSERT_TRUE(session.FramesUntil([&] { return session.editor.PeerClosed(); }));
        EXPECT_EQ(session.client->GetState(), SyncClient::State::waiting);
        ASSERT_EQ(session.messages.size(), c.greeting ? 1u : 2u);
        EXPECT_TRUE(Contains(session.messages.back(), c.fault)) << session.messages.back();
        EXPECT_TRUE(Contains(session.messages.back(), "the connection is closed")) << session.messages.back();
        if (c.greeting) {
            EXPECT_TRUE(session.target.calls.empty());
        } else {
            ASSERT_FALSE(session.target.calls.empty());
            EXPECT_EQ(session.target.calls[0], "seek 7");
            // Of a flood only what fits in one frame's bytes is applied.
            EXPECT_LE(session.target.calls.size(), 1 + c.maxBytesPerFrame / SetRow(1).size());
            for (const std::string& call : session.target.calls) EXPECT_NE(call, "save");
        }
    }
}

// Keys streaming in cost no memory: the client reads through a fixed buffer.
TEST(SyncClient, ReadingKeysAllocatesNothing)
{
    class CountingTarget : public SyncTarget {
    public:
        int keys = 0;
        void ClearTrack(int) override {}
        void SetKey(int, int, float, SyncInterpolation) override { ++keys; }
        void DeleteKey(int, int) override {}
        void SeekRow(int) override {}
        void SetPaused(bool) override {}
        void SaveTracks() override {}
    };
    CountingTarget target;
    ScriptedEditor editor;
    editor.Listen();
    SyncSettings settings;
    settings.message = [](const std::string&) {};
    SyncClient client(target, {"value"}, settings);
    SyncAddress address;
    address.host = "127.0.0.1";
    address.port = editor.Port();
    ASSERT_TRUE(client.Start(address));
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    auto framesUntil = [&](auto done) {
        while (!done() && std::chrono::steady_clock::now() < deadline) {
            client.Frame(0, false);
            editor.Poll();
            editor.WaitForTraffic();
        }
        return done();
    };
    ASSERT_TRUE(framesUntil([&] { return editor.Received().size() >= kPlayerGreeting.size(); }));
    ASSERT_TRUE(editor.Send(kEditorGreeting));
    ASSERT_TRUE(framesUntil([&] { return client.GetState() == SyncClient::State::connected; }));
    std::string keys;
    const int count = 1000;
    for (int row = 0; row < count; ++row) keys += SetKey(0, uint32_t(row), float(row), 1);
    ASSERT_TRUE(editor.Send(keys));

    StartCountingNew();
    const bool allRead = framesUntil([&] { return target.keys == count; });
    const long allocations = StopCountingNew();
    ASSERT_TRUE(allRead);
    EXPECT_EQ(allocations, 0);
}

}  // namespace

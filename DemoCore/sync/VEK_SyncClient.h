// SyncClient: the player's side of the sync-tracker protocol. The player gives it the names
// of the tracks its show reads and calls Frame once a frame; the client connects to the
// editor, greets it, asks for every track, applies the editor's keys, seeks and pauses to
// the target, and reports the row the show plays. Nothing waits: a frame costs at most one
// look at the socket and the bytes that arrived, bounded per frame.
//
// An editor that is not there, goes away or breaks the protocol (a wrong greeting, a track
// not asked for, a negative row, a value that is not a finite number, an unknown command or
// byte, a flood of bytes) costs one message and a closed socket; the show plays on from its
// own tracks and the client tries again every retry interval, not every frame.
#pragma once

#include "sync/VEK_SyncAddress.h"
#include "sync/VEK_SyncReader.h"
#include "sync/VEK_SyncSocket.h"
#include "sync/VEK_SyncTarget.h"

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

struct SyncSettings {
    uint32_t retryMs = 2000;               // between attempts to reach the editor
    uint32_t connectTimeoutMs = 1000;      // for one attempt's TCP connection
    uint32_t greetingTimeoutMs = 2000;     // for the editor's answer to the greeting
    std::size_t maxBytesPerFrame = 1 << 20;   // more waiting in one frame is a flood
    std::function<uint64_t()> clockMs;     // milliseconds; empty: the steady clock
    std::function<void(const std::string&)> message;   // empty: "demo: TEXT" on standard error
};

class SyncClient {
public:
    enum class State {
        off,          // not started, or the editor's host is unknown
        waiting,      // for the next attempt
        connecting,
        greeting,     // connected; the editor's greeting has not come yet
        connected,
    };

    // tracks: the names asked for, in the order that numbers them on the wire.
    SyncClient(SyncTarget& target, std::vector<std::string> tracks, SyncSettings settings = {});
    SyncClient(const SyncClient&) = delete;
    SyncClient& operator=(const SyncClient&) = delete;

    // Looks the editor's host up (the one call that may wait on name lookup: make it before
    // the show plays) and makes the first attempt on the next Frame. False, with one
    // message, when the host is unknown; the client then stays off.
    bool Start(const SyncAddress& address);

    // One frame's work: `row` is the row the show plays now, `playing` false while paused.
    void Frame(int row, bool playing);

    State GetState() const { return state_; }

private:
    uint64_t Now() const;
    void Say(const std::string& text) const;
    double RetrySeconds() const;
    void Attempt(std::string reason);
    void CheckConnection();
    void BeginGreeting();
    void Greeted();
    bool Flush();
    void ReadEditor();
    bool FeedReader(const uint8_t* bytes, std::size_t size);
    void Apply(const SyncCommand& command);
    void ReportRow(int row, bool playing);
    void RoundFailed(const std::string& reason);
    void Lose(const std::string& reason);
    void Refuse(const std::string& fault);
    void Close();

    SyncTarget& target_;
    std::vector<std::string> tracks_;
    SyncSettings settings_;
    SyncAddress address_;
    std::vector<SyncEndpoint> endpoints_;

    State state_ = State::off;
    SyncSocket socket_;
    SyncReader reader_;
    std::size_t endpointIndex_ = 0;   // the endpoint of this round's attempt
    uint64_t stateSince_ = 0;         // when the attempt or the greeting began
    uint64_t nextAttempt_ = 0;
    bool absenceTold_ = false;        // the editor's absence has had its one message
    std::vector<uint8_t> outgoing_;   // greeting, track requests and one row report at most
    std::size_t outgoingSent_ = 0;
    static constexpr int kNoRow = -1;
    int reportedRow_ = kNoRow;        // the row the editor knows the show at
    bool pausedByEditor_ = false;
};

// SyncReader: reads what the editor sends, from bytes as they arrive: first its greeting,
// then commands. Every command is checked whole (track asked for, row from 0, finite value,
// known interpolation and pause byte) before it is handed on, so nothing of a bad command
// reaches the player. It holds at most one command's bytes between calls, whatever the
// editor sends.
#pragma once

#include "sync/VEK_SyncProtocol.h"
#include "sync/VEK_SyncTarget.h"

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>

struct SyncCommand {
    syncwire::Command kind = syncwire::kSaveTracks;
    int track = 0;   // SET_KEY, DELETE_KEY
    int row = 0;     // SET_KEY, DELETE_KEY, SET_ROW
    float value = 0.0f;
    SyncInterpolation interpolation = SyncInterpolation::step;
    bool paused = false;   // PAUSE

    bool operator==(const SyncCommand&) const = default;
};

class SyncReader {
public:
    // trackCount: how many tracks the player asked for (valid track indices are below it).
    explicit SyncReader(std::size_t trackCount) : trackCount_(trackCount) {}

    using Sink = std::function<void(const SyncCommand&)>;
    // Takes the bytes that arrived; each whole command goes to sink, a command cut short is
    // completed by the bytes of a later call. False, with what the editor did wrong in fault
    // (one of the texts of VEK_SyncMessages.h), at the first byte that breaks the protocol;
    // from then on the reader takes nothing.
    bool Feed(const uint8_t* bytes, std::size_t size, const Sink& sink, std::string& fault);

    bool Greeted() const { return greetingSeen_ == syncwire::kEditorGreetingSize; }
    std::size_t GreetingBytesMissing() const { return syncwire::kEditorGreetingSize - greetingSeen_; }
    // Part of a command has arrived and waits for the rest.
    bool InMiddleOfCommand() const { return pendingSize_ > 0; }

private:
    std::size_t TakeGreeting(const uint8_t* bytes, std::size_t size, std::string& fault);
    bool Decode(const uint8_t* command, SyncCommand& decoded, std::string& fault) const;
    bool DecodeTrack(const uint8_t* field, int& track, std::string& fault) const;

    std::size_t trackCount_;
    std::size_t greetingSeen_ = 0;
    uint8_t pending_[syncwire::kLongestCommand] = {};
    std::size_t pendingSize_ = 0;
    bool refused_ = false;
};

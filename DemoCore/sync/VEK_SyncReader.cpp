/*
 * Turns the editor's bytes into checked SyncCommands. Feed matches the greeting first, through
 * TakeGreeting, even when it arrives over several calls. For each command after it, CommandSize
 * takes the whole size from the command byte, a command cut short waits in pending_ until the rest
 * arrives, and Decode, with DecodeTrack and DecodeRow, checks every field before the sink sees it.
 * The first fault sets refused_, and every later Feed returns false at once.
 */
#include "sync/VEK_SyncReader.h"

#include "sync/VEK_SyncMessages.h"

#include "VEK_Format.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace {

// The whole size of the command that starts with this byte; 0, with the fault, for a byte
// that starts no command the editor may send.
std::size_t CommandSize(uint8_t command, std::string& fault)
{
    switch (command) {
    case syncwire::kSetKey: return syncwire::kSetKeySize;
    case syncwire::kDeleteKey: return syncwire::kDeleteKeySize;
    case syncwire::kSetRow: return syncwire::kSetRowSize;
    case syncwire::kPause: return syncwire::kPauseSize;
    case syncwire::kSaveTracks: return syncwire::kSaveTracksSize;
    // GET_TRACK is a real command, but only the player sends it, so from the editor it is refused
    // like an unknown byte.
    case syncwire::kGetTrack: fault = syncmsg::kTrackRequest; return 0;
    default: fault = FormatText(syncmsg::kUnknownCommand, unsigned(command)); return 0;
    }
}

bool DecodeRow(const uint8_t* field, int& row, std::string& fault)
{
    // The field is read unsigned and taken as a signed 32-bit number: bytes 00 00 00 05 give row
    // 5, and FF FF FF FF give -1, which is refused.
    row = static_cast<int32_t>(syncwire::ReadBig32(field));
    if (row >= 0) return true;
    fault = FormatText(syncmsg::kNegativeRow, row);
    return false;
}

}  // namespace

bool SyncReader::DecodeTrack(const uint8_t* field, int& track, std::string& fault) const
{
    const uint32_t index = syncwire::ReadBig32(field);
    // The check is made on the unsigned value, before the conversion to int: with 3 tracks, 2
    // passes, and 3 or 0x80000000 are refused.
    if (index < trackCount_) {
        track = int(index);
        return true;
    }
    fault = FormatText(syncmsg::kTrackOutOfRange, unsigned(index), trackCount_);
    return false;
}

bool SyncReader::Decode(const uint8_t* command, SyncCommand& decoded, std::string& fault) const
{
    decoded = SyncCommand{};
    decoded.kind = syncwire::Command(command[0]);
    switch (decoded.kind) {
    case syncwire::kSetKey: {
        if (!DecodeTrack(command + 1, decoded.track, fault) || !DecodeRow(command + 5, decoded.row, fault)) return false;
        const uint32_t bits = syncwire::ReadBig32(command + 9);
        // The big-endian bits become the float as they are: 3F 80 00 00 gives 1.0.
        std::memcpy(&decoded.value, &bits, sizeof bits);
        if (!std::isfinite(decoded.value)) {
            fault = FormatText(syncmsg::kNotFinite, unsigned(bits));
            return false;
        }
        if (command[13] > uint8_t(SyncInterpolation::ramp)) {
            fault = FormatText(syncmsg::kUnknownInterpolation, unsigned(command[13]));
            return false;
        }
        decoded.interpolation = SyncInterpolation(command[13]);
        return true;
    }
    case syncwire::kDeleteKey:
        return DecodeTrack(command + 1, decoded.track, fault) && DecodeRow(command + 5, decoded.row, fault);
    case syncwire::kSetRow: return DecodeRow(command + 1, decoded.row, fault);
    case syncwire::kPause:
        if (command[1] > 1) {
            fault = FormatText(syncmsg::kUnknownPause, unsigned(command[1]));
            return false;
        }
        decoded.paused = command[1] == 1;
        return true;
    default: return true;   // SAVE_TRACKS has no fields; CommandSize let no other byte through
    }
}

// Compares the bytes with the part of the greeting still missing; returns how many it took.
std::size_t SyncReader::TakeGreeting(const uint8_t* bytes, std::size_t size, std::string& fault)
{
    // A greeting split across reads: with 5 of its 12 bytes arrived, those 5 are compared and
    // taken; with 20 bytes, only the 12 missing ones are, and the 8 after them start commands.
    const std::size_t count = std::min(size, GreetingBytesMissing());
    if (std::memcmp(bytes, syncwire::kEditorGreeting + greetingSeen_, count) != 0) {
        fault = syncmsg::kBadGreeting;
        refused_ = true;
        return 0;
    }
    greetingSeen_ += count;
    return count;
}

bool SyncReader::Feed(const uint8_t* bytes, std::size_t size, const Sink& sink, std::string& fault)
{
    if (refused_) return false;
    std::size_t at = 0;
    if (!Greeted() && size > 0) {
        at = TakeGreeting(bytes, size, fault);
        if (refused_) return false;
    }
    SyncCommand decoded;
    while (at < size) {
        const uint8_t* command = bytes + at;
        // A command begun in an earlier call has its command byte in pending_, not at bytes[at].
        const std::size_t first = pendingSize_ ? pending_[0] : bytes[at];
        const std::size_t whole = CommandSize(uint8_t(first), fault);
        if (whole == 0) {
            refused_ = true;
            return false;
        }
        // Example: of a 14-byte SET_KEY only 6 bytes arrive; they go to pending_ and Feed returns
        // true. The next call brings 10 bytes: 8 complete the command, and the other 2 start the
        // next one.
        if (pendingSize_ > 0 || size - at < whole) {
            // Gather the command in pending_ until it is whole.
            const std::size_t count = std::min(whole - pendingSize_, size - at);
            std::memcpy(pending_ + pendingSize_, bytes + at, count);
            pendingSize_ += count;
            at += count;
            if (pendingSize_ < whole) return true;
            command = pending_;
            // Emptied before Decode, so that the next pass of the loop takes its command byte from
            // bytes again.
            pendingSize_ = 0;
        } else {
            at += whole;
        }
        if (!Decode(command, decoded, fault)) {
            refused_ = true;
            return false;
        }
        sink(decoded);
    }
    return true;
}

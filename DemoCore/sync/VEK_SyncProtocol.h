// The sync-tracker protocol on the wire. The player connects to the editor over TCP and
// sends the greeting; the editor answers with its own; then both send commands: one command
// byte, then its fields, 32-bit ones big-endian.
//
//   from the editor                         from the player
//   SET_KEY   0  track row value(float) interp   GET_TRACK 2  name length, name bytes
//   DELETE_KEY 1 track row                       SET_ROW   3  row (the row it plays)
//   SET_ROW   3  row (seek the show there)
//   PAUSE     4  one byte: 1 paused, 0 playing
//   SAVE_TRACKS 5
//
// The track of SET_KEY and DELETE_KEY is the order in which the player asked for tracks
// (0 for the first asked).
#pragma once

#include <cstddef>
#include <cstdint>

namespace syncwire {

inline constexpr char kPlayerGreeting[] = "hello, synctracker!";
inline constexpr char kEditorGreeting[] = "hello, demo!";
inline constexpr std::size_t kPlayerGreetingSize = sizeof(kPlayerGreeting) - 1;   // no terminator is sent
inline constexpr std::size_t kEditorGreetingSize = sizeof(kEditorGreeting) - 1;

inline constexpr uint16_t kDefaultPort = 1338;

enum Command : uint8_t {
    kSetKey = 0,
    kDeleteKey = 1,
    kGetTrack = 2,
    kSetRow = 3,
    kPause = 4,
    kSaveTracks = 5,
};

// Whole sizes of the commands, command byte included.
inline constexpr std::size_t kSetKeySize = 1 + 4 + 4 + 4 + 1;
inline constexpr std::size_t kDeleteKeySize = 1 + 4 + 4;
inline constexpr std::size_t kSetRowSize = 1 + 4;
inline constexpr std::size_t kPauseSize = 1 + 1;
inline constexpr std::size_t kSaveTracksSize = 1;
inline constexpr std::size_t kLongestCommand = kSetKeySize;

inline uint32_t ReadBig32(const uint8_t* bytes)
{
    return uint32_t(bytes[0]) << 24 | uint32_t(bytes[1]) << 16 | uint32_t(bytes[2]) << 8 | uint32_t(bytes[3]);
}

inline void WriteBig32(uint32_t value, uint8_t* bytes)
{
    bytes[0] = uint8_t(value >> 24);
    bytes[1] = uint8_t(value >> 16);
    bytes[2] = uint8_t(value >> 8);
    bytes[3] = uint8_t(value);
}

}  // namespace syncwire

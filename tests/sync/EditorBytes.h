// The editor's side of the sync-tracker protocol written out byte by byte, as the tests'
// scripted editor sends and expects it: a command byte, then big-endian 32-bit fields.
#pragma once

#include <cstdint>
#include <cstring>
#include <string>

namespace editorbytes {

inline std::string Big32(uint32_t value)
{
    return {char(value >> 24), char(value >> 16), char(value >> 8), char(value)};
}

inline uint32_t FloatBits(float value)
{
    uint32_t bits = 0;
    std::memcpy(&bits, &value, sizeof bits);
    return bits;
}

inline const std::string kPlayerGreeting = "hello, synctracker!";
inline const std::string kEditorGreeting = "hello, demo!";

inline std::string SetKeyBits(uint32_t track, uint32_t row, uint32_t valueBits, uint8_t interpolation)
{
    return std::string(1, '\0') + Big32(track) + Big32(row) + Big32(valueBits) + std::string(1, char(interpolation));
}
inline std::string SetKey(uint32_t track, uint32_t row, float value, uint8_t interpolation)
{
    return SetKeyBits(track, row, FloatBits(value), interpolation);
}
inline std::string DeleteKey(uint32_t track, uint32_t row) { return std::string(1, '\1') + Big32(track) + Big32(row); }
inline std::string SetRow(uint32_t row) { return std::string(1, '\3') + Big32(row); }
inline std::string Pause(uint8_t flag) { return std::string(1, '\4') + std::string(1, char(flag)); }
inline std::string SaveTracks() { return std::string(1, '\5'); }
// What the player sends to ask for a track.
inline std::string GetTrack(const std::string& name) { return std::string(1, '\2') + Big32(uint32_t(name.size())) + name; }

}  // namespace editorbytes

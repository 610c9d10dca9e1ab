// Small glTF files written by the tests: binary buffer contents and their base64 data URIs.
#pragma once

#include <algorithm>
#include <cstdint>
#include <initializer_list>
#include <string>

namespace gltftest {

inline std::string Base64(const std::string& bytes)
{
    static const char digits[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    std::string out;
    for (std::size_t i = 0; i < bytes.size(); i += 3) {
        const std::size_t n = std::min<std::size_t>(3, bytes.size() - i);
        std::uint32_t group = std::uint32_t(std::uint8_t(bytes[i])) << 16;
        if (n > 1) group |= std::uint32_t(std::uint8_t(bytes[i + 1])) << 8;
        if (n > 2) group |= std::uint8_t(bytes[i + 2]);
        out += digits[(group >> 18) & 63];
        out += digits[(group >> 12) & 63];
        out += n > 1 ? digits[(group >> 6) & 63] : '=';
        out += n > 2 ? digits[group & 63] : '=';
    }
    return out;
}

// Appends values to a buffer as their bytes (little-endian on the machines we build on).
template <typename T>
void Put(std::string& buffer, std::initializer_list<T> values)
{
    for (T value : values) buffer.append(reinterpret_cast<const char*>(&value), sizeof value);
}

}  // namespace gltftest

// 3DS files written by the tests, chunk by chunk.
#pragma once

#include "GltfBuffer.h"

#include <cstdint>
#include <string>

namespace discreettest {

// A 3DS chunk: id, length counting its six-byte header, then the body.
inline std::string Chunk(std::uint16_t id, const std::string& body)
{
    std::string out;
    gltftest::Put<std::uint16_t>(out, {id});
    gltftest::Put<std::uint32_t>(out, {std::uint32_t(body.size() + 6)});
    return out + body;
}

}  // namespace discreettest

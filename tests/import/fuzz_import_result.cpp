// Fuzz target: what the import child sends back through its pipe, read by the parent as
// untrusted bytes. The first byte chooses how the rest is taken: raw, as the pipe's whole
// content, or as the scene file inside an otherwise well-formed result, so that scene files
// (the seeds) reach the scene reader and the texture list behind it.
#include "assimp/VEK_IsolatedImport.h"

#include <cstdint>
#include <vector>

namespace {
void PutU32(std::vector<std::uint8_t>& out, std::uint32_t value)
{
    for (int shift = 0; shift < 32; shift += 8) out.push_back(std::uint8_t(value >> shift));
}

// ok, an empty message and notice, the scene file's size (two halves) and bytes, and the
// texture count taken from the scene's last four bytes.
std::vector<std::uint8_t> Envelope(const std::uint8_t* scene, std::size_t size)
{
    std::vector<std::uint8_t> bytes{1};
    for (int text = 0; text < 2; ++text) PutU32(bytes, 0), PutU32(bytes, 0);
    PutU32(bytes, 0);
    PutU32(bytes, std::uint32_t(size));
    bytes.insert(bytes.end(), scene, scene + size);
    PutU32(bytes, size >= 4 ? scene[size - 1] : 0);
    return bytes;
}
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (size == 0) return 0;
    const std::vector<std::uint8_t> bytes =
        data[0] & 1 ? Envelope(data + 1, size - 1) : std::vector<std::uint8_t>(data + 1, data + size);
    aseimport::AssimpResult result;
    if (!aseimport::ReadChildResult(bytes, result)) return 0;
    // A result taken whole holds textures of exactly their pixels.
    for (const aseimport::TextureFile& texture : result.scene.textures)
        if (texture.rgba.size() != std::size_t(texture.width) * texture.height * 4) __builtin_trap();
    return 0;
}

#include "VEK_DiscreetCameras.h"

#include <cmath>
#include <cstring>

namespace aseimport {
namespace {
constexpr std::uint16_t kMainChunk = 0x4D4D;
constexpr std::uint16_t kEditorChunk = 0x3D3D;
constexpr std::uint16_t kNamedObjectChunk = 0x4000;
constexpr std::uint16_t kCameraChunk = 0x4700;
constexpr std::size_t kChunkHeader = 6;   // u16 id, u32 length counting the header
constexpr std::size_t kCameraValues = 8;  // position, target, bank, lens

struct Chunk {
    std::uint16_t id = 0;
    std::size_t body = 0, end = 0;   // the bytes after the header, up to end
};

std::uint32_t U32(const std::uint8_t* p) { return std::uint32_t(p[0]) | std::uint32_t(p[1]) << 8 | std::uint32_t(p[2]) << 16 | std::uint32_t(p[3]) << 24; }

float F32(const std::uint8_t* p)
{
    const std::uint32_t bits = U32(p);
    float value;
    std::memcpy(&value, &bits, sizeof value);
    return value;
}

class ChunkReader {
public:
    ChunkReader(const std::uint8_t* data, std::string& problem) : data_(data), problem_(problem) {}

    // The chunk at offset, which must end by limit; false (with the problem noted) when it
    // does not fit.
    bool chunkAt(std::size_t offset, std::size_t limit, Chunk& chunk)
    {
        if (limit - offset < kChunkHeader) return fail("a chunk header is cut short", offset);
        const std::uint8_t* p = data_ + offset;
        chunk.id = std::uint16_t(p[0] | p[1] << 8);
        const std::uint32_t length = U32(p + 2);
        if (length < kChunkHeader || length > limit - offset) return fail("a chunk's length runs past its parent", offset);
        chunk.body = offset + kChunkHeader;
        chunk.end = offset + length;
        return true;
    }

    // Calls visit for every chunk inside [from, to); stops at the first damaged one.
    template <typename Visit>
    bool each(std::size_t from, std::size_t to, Visit visit)
    {
        for (std::size_t at = from; at < to;) {
            Chunk chunk;
            if (!chunkAt(at, to, chunk) || !visit(chunk)) return false;
            at = chunk.end;
        }
        return true;
    }

    bool namedObject(const Chunk& object, std::vector<DiscreetCamera>& cameras)
    {
        const void* zero = std::memchr(data_ + object.body, 0, object.end - object.body);
        if (!zero) return fail("an object's name has no end", object.body);
        const std::size_t nameEnd = std::size_t(static_cast<const std::uint8_t*>(zero) - data_);
        const std::string name(reinterpret_cast<const char*>(data_ + object.body), nameEnd - object.body);
        return each(nameEnd + 1, object.end, [&](const Chunk& part) {
            return part.id != kCameraChunk || camera(part, name, cameras);
        });
    }

    bool camera(const Chunk& chunk, const std::string& name, std::vector<DiscreetCamera>& cameras)
    {
        if (chunk.end - chunk.body < kCameraValues * 4) return fail("a camera chunk is too short for its values", chunk.body);
        float values[kCameraValues];
        for (std::size_t i = 0; i < kCameraValues; ++i) values[i] = F32(data_ + chunk.body + 4 * i);
        for (float value : values)
            if (!std::isfinite(value)) return fail("camera " + name + " has a value that is no number", chunk.body);
        DiscreetCamera camera;
        camera.name = name;
        std::memcpy(camera.position, values, sizeof camera.position);
        std::memcpy(camera.target, values + 3, sizeof camera.target);
        camera.bankDegrees = values[6];
        camera.lens = values[7];
        cameras.push_back(std::move(camera));
        return true;
    }

private:
    bool fail(const std::string& what, std::size_t offset)
    {
        problem_ = what + " (byte " + std::to_string(offset) + ")";
        return false;
    }

    const std::uint8_t* data_;
    std::string& problem_;
};
}  // namespace

std::vector<DiscreetCamera> ReadDiscreetCameras(const std::uint8_t* data, std::size_t size, std::string& problem)
{
    problem.clear();
    std::vector<DiscreetCamera> cameras;
    if (!data || size < kChunkHeader || (data[0] | data[1] << 8) != kMainChunk) {
        problem = "the file does not start with a 3DS main chunk";
        return cameras;
    }
    ChunkReader reader(data, problem);
    Chunk main;
    if (!reader.chunkAt(0, size, main)) return cameras;
    reader.each(main.body, main.end, [&](const Chunk& section) {
        if (section.id != kEditorChunk) return true;
        return reader.each(section.body, section.end, [&](const Chunk& object) {
            return object.id != kNamedObjectChunk || reader.namedObject(object, cameras);
        });
    });
    return cameras;
}

}  // namespace aseimport

/*
 * Reads the cameras of a .3ds file straight from its chunk tree and samples their target tracks.
 * ReadDiscreetCameras checks the main chunk, then ChunkReader walks the editor and keyframer
 * sections: each camera chunk under a named object becomes a DiscreetCamera in file order, and a
 * target node met afterwards gives its position track to the camera already read under the same
 * name. Every read is bounded by the end of the enclosing chunk, and the first failure writes its
 * reason and byte offset into the shared problem string and stops the walk. DiscreetTargetAt
 * interpolates those keys by frame.
 */
#include "VEK_DiscreetCameras.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstring>

namespace aseimport {
namespace {
constexpr std::uint16_t kMainChunk = 0x4D4D;
constexpr std::uint16_t kEditorChunk = 0x3D3D;
constexpr std::uint16_t kNamedObjectChunk = 0x4000;
constexpr std::uint16_t kCameraChunk = 0x4700;
constexpr std::uint16_t kKeyframerChunk = 0xB000;
constexpr std::uint16_t kTargetNodeChunk = 0xB004;
constexpr std::uint16_t kNodeHeaderChunk = 0xB010;
constexpr std::uint16_t kPositionTrackChunk = 0xB020;
constexpr std::size_t kTrackHeader = 14;   // u16 flags, 8 unused bytes, u32 key count
constexpr std::size_t kKeyHeader = 6;      // u32 frame, u16 spline flags
constexpr unsigned kSplineValues = 5;      // flag bits 0..4 each add one float before the value
constexpr std::size_t kChunkHeader = 6;   // u16 id, u32 length counting the header
constexpr std::size_t kCameraValues = 8;  // position, target, bank, lens

struct Chunk {
    std::uint16_t id = 0;
    std::size_t body = 0, end = 0;   // the bytes after the header, up to end
};

// Little-endian whatever the host; callers have already checked that the bytes lie inside the
// chunk.
std::uint16_t U16(const std::uint8_t* p) { return std::uint16_t(p[0] | p[1] << 8); }
std::uint32_t U32(const std::uint8_t* p) { return std::uint32_t(p[0]) | std::uint32_t(p[1]) << 8 | std::uint32_t(p[2]) << 16 | std::uint32_t(p[3]) << 24; }

// The float whose bit pattern is the four little-endian bytes; memcpy reinterprets them without
// breaking aliasing rules.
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
        // Callers keep offset at or below limit, so the subtraction cannot wrap: offset 10 with
        // limit 14 leaves 4 bytes, fewer than the 6 a header needs.
        if (limit - offset < kChunkHeader) return fail("a chunk header is cut short", offset);
        const std::uint8_t* p = data_ + offset;
        chunk.id = U16(p);
        const std::uint32_t length = U32(p + 2);
        // A length below the header size is refused, so every chunk is at least 6 bytes long and
        // the loop in each always moves forward.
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
            // Visitors return true for chunks they do not want, so those are skipped whole by
            // jumping to chunk.end.
            if (!chunkAt(at, to, chunk) || !visit(chunk)) return false;
            at = chunk.end;
        }
        return true;
    }

    // The text that starts at from and ends with a zero byte before end; false when none does.
    bool name(std::size_t from, std::size_t end, std::string& text, std::size_t& after)
    {
        // The search never passes end; after ends up one byte past the zero, where the object's
        // subchunks begin.
        const void* zero = std::memchr(data_ + from, 0, end - from);
        if (!zero) return fail("an object's name has no end", from);
        after = std::size_t(static_cast<const std::uint8_t*>(zero) - data_) + 1;
        text.assign(reinterpret_cast<const char*>(data_ + from), after - 1 - from);
        return true;
    }

    bool namedObject(const Chunk& object, std::vector<DiscreetCamera>& cameras)
    {
        std::string text;
        std::size_t after = 0;
        if (!name(object.body, object.end, text, after)) return false;
        // Subchunks other than cameras (meshes, lights) are skipped; the camera takes the object's
        // name.
        return each(after, object.end, [&](const Chunk& part) { return part.id != kCameraChunk || camera(part, text, cameras); });
    }

    // A target node of the keyframer: its name (the camera's) and its position track.
    bool targetNode(const Chunk& node, std::vector<DiscreetCamera>& cameras)
    {
        // Stays null until a node header names a known camera, so a position track that comes
        // first, or one for any other node, is skipped.
        DiscreetCamera* owner = nullptr;
        return each(node.body, node.end, [&](const Chunk& part) {
            if (part.id == kNodeHeaderChunk) {
                std::string text;
                std::size_t after = 0;
                if (!name(part.body, part.end, text, after)) return false;
                // With two cameras of the same name, the last one read gets the track.
                for (DiscreetCamera& camera : cameras)
                    if (camera.name == text) owner = &camera;
                return true;
            }
            return part.id != kPositionTrackChunk || !owner || track(part, owner->targetKeys);
        });
    }

    bool track(const Chunk& chunk, std::vector<DiscreetKey>& keys)
    {
        if (chunk.end - chunk.body < kTrackHeader) return fail("a track is too short for its header", chunk.body);
        // The key count sits after the u16 flags and the 8 unused bytes.
        const std::uint32_t count = U32(data_ + chunk.body + 10);
        // Every key takes at least its header and its value: a count beyond that is a lie.
        if (count > (chunk.end - chunk.body - kTrackHeader) / (kKeyHeader + 12))
            return fail("a track claims more keys than it holds", chunk.body);
        // A second track for the same camera replaces the keys of the first.
        keys.clear();
        keys.reserve(count);
        std::size_t at = chunk.body + kTrackHeader;
        for (std::uint32_t k = 0; k < count; ++k) {
            if (chunk.end - at < kKeyHeader) return fail("a track's key is cut short", at);
            DiscreetKey key;
            key.frame = U32(data_ + at);
            // Only flag bits 0..4 count: flags 0x0005 set two bits, so 6 + 8 = 14 bytes are
            // skipped before the value.
            const unsigned spline = U16(data_ + at + 4) & ((1u << kSplineValues) - 1);
            at += kKeyHeader + 4 * std::size_t(std::popcount(spline));
            // at is checked against end before it is subtracted, so spline data running past the
            // chunk cannot wrap the sum.
            if (at > chunk.end || chunk.end - at < 12) return fail("a track's key is cut short", at);
            for (int i = 0; i < 3; ++i) key.value[i] = F32(data_ + at + 4 * std::size_t(i));
            if (!std::isfinite(key.value[0]) || !std::isfinite(key.value[1]) || !std::isfinite(key.value[2]))
                return fail("a track has a value that is no number", at);
            at += 12;
            // Frames may repeat but never go down, which is what the binary search in
            // DiscreetTargetAt needs.
            if (!keys.empty() && key.frame < keys.back().frame) return fail("a track's keys are out of order", at);
            keys.push_back(key);
        }
        return true;
    }

    bool camera(const Chunk& chunk, const std::string& name, std::vector<DiscreetCamera>& cameras)
    {
        // Eight floats make 32 bytes; any subchunks after them are ignored.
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
    // The id is checked first, so a foreign file gets this message rather than a chunk error.
    if (!data || size < kChunkHeader || (data[0] | data[1] << 8) != kMainChunk) {
        problem = "the file does not start with a 3DS main chunk";
        return cameras;
    }
    ChunkReader reader(data, problem);
    Chunk main;
    // The main chunk's length may not run past size; any bytes after it are never read.
    if (!reader.chunkAt(0, size, main)) return cameras;
    // The walk's result is dropped: cameras read before a failure are still returned, and problem
    // says why the reading stopped.
    reader.each(main.body, main.end, [&](const Chunk& section) {
        if (section.id == kEditorChunk)
            return reader.each(section.body, section.end, [&](const Chunk& object) {
                return object.id != kNamedObjectChunk || reader.namedObject(object, cameras);
            });
        if (section.id == kKeyframerChunk)
            return reader.each(section.body, section.end, [&](const Chunk& node) {
                return node.id != kTargetNodeChunk || reader.targetNode(node, cameras);
            });
        return true;
    });
    return cameras;
}

void DiscreetTargetAt(const DiscreetCamera& camera, double frame, float out[3])
{
    const std::vector<DiscreetKey>& keys = camera.targetKeys;
    if (keys.empty()) {
        std::memcpy(out, camera.target, sizeof camera.target);
        return;
    }
    // after is the first key whose frame is later than frame. With keys at 0, 10 and 20, frame 15
    // gives after 2, so a is at 10, b is at 20 and t is 0.5. Frame -5 gives after 0, and frame 25
    // gives after 3; in both cases a and b are the same key, the span is 0 and that key is held.
    const std::size_t after = std::size_t(
        std::upper_bound(keys.begin(), keys.end(), frame, [](double f, const DiscreetKey& key) { return f < double(key.frame); }) -
        keys.begin());
    const DiscreetKey& a = keys[after == 0 ? 0 : after - 1];
    const DiscreetKey& b = keys[after == keys.size() ? keys.size() - 1 : after];
    const double span = double(b.frame) - double(a.frame);
    const float t = span > 0 ? float(std::clamp((frame - double(a.frame)) / span, 0.0, 1.0)) : 0.0f;
    for (int i = 0; i < 3; ++i) out[i] = a.value[i] + (b.value[i] - a.value[i]) * t;
}

}  // namespace aseimport

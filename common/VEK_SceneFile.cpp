/*
 * Writes and reads a little-endian binary scene: a fixed header, then objects, materials, cameras
 * and lights in that order, each record's fields in a fixed sequence with no tags. ByteWriter
 * appends bytes, and KeyBlock and WriteCounts patch counts in after the data they count.
 * WriteScene writes the records first and patches the header counts last; ProblemForWriting tells
 * beforehand whether the records would come back unchanged. ByteReader bounds every read and
 * fetches bytes from an optional ByteSource as they are needed; once it fails it stays failed.
 * RecordReader adds field names, offsets and a strict or lenient mode on top of it, and ReadScene
 * drives it: header, the four sections, then finish.
 */
#include "VEK_SceneFile.h"

#include "VEK_OutputFile.h"
#include "VEK_ShowFiles.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdio>
#include <cstring>

namespace scenefile {

// ---- ByteWriter -----------------------------------------------------------------------

void ByteWriter::u16(std::uint16_t value)
{
    // Low byte first, whatever the host's order: 0x1234 is stored as 34 12, and ByteReader::u16
    // puts it back together the same way.
    bytes_.push_back(std::uint8_t(value));
    bytes_.push_back(std::uint8_t(value >> 8));
}

void ByteWriter::u32(std::uint32_t value)
{
    // Shifts 0, 8, 16 and 24 put the low byte first: 0x01020304 is stored as 04 03 02 01.
    for (int shift = 0; shift < 32; shift += 8) bytes_.push_back(std::uint8_t(value >> shift));
}

void ByteWriter::f32(float value)
{
    std::uint32_t bits;
    // memcpy takes the float's bit pattern as an integer without breaking aliasing rules, so a
    // float's bytes follow the same little-endian order as a u32.
    std::memcpy(&bits, &value, sizeof bits);
    u32(bits);
}

void ByteWriter::vec3(const Vec3& value)
{
    // Three floats, 12 bytes, the size the static_assert below expects of Vec3.
    f32(value.x);
    f32(value.y);
    f32(value.z);
}

void ByteWriter::axisAngle(const AxisAngle& value)
{
    // Four floats, 16 bytes; RecordReader::rotationKeys treats the angle slot as the fourth
    // quaternion component when it checks orientation keys.
    f32(value.x);
    f32(value.y);
    f32(value.z);
    f32(value.angle);
}

void ByteWriter::name(const std::string& text)
{
    // Readers take the count's low byte as the length: a longer count would make every
    // field after the name unreadable, so the name is cut instead.
    const std::size_t length = std::min(text.size(), kMaxNameLength);
    // The count is still written as 16 bits. Only the length is capped: a name longer than
    // kMaxNameLength is written with kMaxNameLength as its count and only that many bytes.
    u16(std::uint16_t(length));
    raw(text.data(), length);
}

void ByteWriter::raw(const void* data, std::size_t size)
{
    const auto* bytes = static_cast<const std::uint8_t*>(data);
    // Appends the bytes exactly as they lie in memory; WriteArray relies on this to write whole
    // struct arrays in one step.
    bytes_.insert(bytes_.end(), bytes, bytes + size);
}

void ByteWriter::patchU16(std::size_t offset, std::uint16_t value)
{
    // at() throws std::out_of_range for an offset past the bytes written so far, so a patch can
    // only overwrite bytes that already exist.
    bytes_.at(offset) = std::uint8_t(value);
    bytes_.at(offset + 1) = std::uint8_t(value >> 8);
}

void ByteWriter::patchU32(std::size_t offset, std::uint32_t value)
{
    // Same byte order as u32, so a patched count reads back like one written in place.
    for (int i = 0; i < 4; ++i) bytes_.at(offset + i) = std::uint8_t(value >> (8 * i));
}

// Writes a placeholder count and remembers where it went, so the keys can follow before their
// number is final; finish must run after the keys, or the placeholder stays in the file.
KeyBlock::KeyBlock(ByteWriter& out) : out_(out), countAt_(out.size()) { out_.u32(kPendingKeyCount); }

// Overwrites the placeholder in place; the block is then a u32 count followed by the keys
// themselves.
void KeyBlock::finish(std::uint32_t count) { out_.patchU32(countAt_, count); }

// ---- header and records ---------------------------------------------------------------

void WriteHeaderStart(ByteWriter& out)
{
    // The spaces after the magic reserve the header bytes that WriteSceneInfo and WriteCounts fill
    // in later.
    out.raw(kMagic, kMagicSize);
    for (std::size_t i = kMagicSize; i < kStartSize; ++i) out.u8(' ');
}

void WriteSceneInfo(ByteWriter& out, std::uint16_t lastFrame, std::uint16_t frameSpeed, std::uint16_t ticksPerFrame)
{
    // The object section then continues at 56, over the trailing spaces of the start.
    out.bytes().resize(kLastFrameAt);
    out.u16(lastFrame);
    out.u16(frameSpeed);
    out.u16(ticksPerFrame);
}

void WriteCounts(ByteWriter& out, const Header& counts)
{
    // Sections overwrite the trailing spaces of the start; with no records at all they
    // stay, and the file is 69 bytes long.
    while (out.size() < kStartSize) out.u8(' ');
    // Every count is patched in after all records are written, at fixed offsets inside bytes that
    // already exist. The copy of the last frame at kLastFrameCopyAt is what the strict reader
    // compares with the value at kLastFrameAt.
    out.patchU16(kObjectCountAt, counts.objectCount);
    out.patchU16(kCameraCountAt, counts.cameraCount);
    out.patchU16(kLastFrameCopyAt, counts.lastFrame);
    out.patchU16(kMaterialCountAt, counts.materialCount);
    out.patchU16(kLightCountAt, counts.lightCount);
    out.patchU16(kReservedAt, counts.reserved);
    out.patchU16(kFeaturesAt, counts.features);
    // The tag is written only when there are features. readHeader ignores the feature word unless
    // the tag matches, so a file without the tag reads as having no features.
    if (counts.features != 0)
        std::memcpy(out.bytes().data() + kFeatureTagAt, kFeatureTag, kFeatureTagSize);
}

namespace {
// Arrays of the record structs are written in one piece on a little-endian machine, where
// the structs have the file's byte layout; elsewhere value by value.
static_assert(sizeof(Vec3) == 12 && sizeof(AxisAngle) == 16 && sizeof(Face) == 8 && sizeof(TextureFace) == 12 &&
              sizeof(Rgba) == 16);

// These per-value writers are called only in WriteArray's big-endian branch; maybe_unused keeps
// little-endian builds, where that branch is discarded, free of warnings.
[[maybe_unused]] void WriteValue(ByteWriter& out, const Vec3& value) { out.vec3(value); }
[[maybe_unused]] void WriteValue(ByteWriter& out, const AxisAngle& value) { out.axisAngle(value); }
[[maybe_unused]] void WriteValue(ByteWriter& out, const Face& face)
{
    // Three corners and the sub-material, four u16, 8 bytes.
    out.u16(face.a);
    out.u16(face.b);
    out.u16(face.c);
    out.u16(face.subMaterial);
}
[[maybe_unused]] void WriteValue(ByteWriter& out, const Rgba& colour)
{
    out.f32(colour.r);
    out.f32(colour.g);
    out.f32(colour.b);
    out.f32(colour.a);
}
[[maybe_unused]] void WriteValue(ByteWriter& out, const TextureFace& face)
{
    // Texture faces have three u32 corners and no sub-material, 12 bytes.
    out.u32(face.a);
    out.u32(face.b);
    out.u32(face.c);
}

template <typename T>
void WriteArray(ByteWriter& out, const std::vector<T>& values)
{
    // This is decided at compile time. On a little-endian host each struct's bytes already are its
    // file bytes (the sizes are checked by the static_assert), so one append replaces the writes
    // field by field.
    if constexpr (std::endian::native == std::endian::little) {
        out.raw(values.data(), values.size() * sizeof(T));
    } else {
        for (const T& value : values) WriteValue(out, value);
    }
}

template <typename T>
void WriteKeys(ByteWriter& out, const std::vector<T>& keys)
{
    // The count cannot go wrong here, because it is patched from keys.size() after the array
    // itself is written.
    KeyBlock block(out);
    WriteArray(out, keys);
    block.finish(std::uint32_t(keys.size()));
}

void WriteSurface(ByteWriter& out, const Vec3& ambient, const Vec3& diffuse, const Vec3& specular, float shine,
                  float shineStrength, float transparency, float wireSize)
{
    // Ambient, diffuse and specular, then four scalars, 52 bytes. RecordReader::surface reads them
    // in this order into scalars[0..3].
    out.vec3(ambient);
    out.vec3(diffuse);
    out.vec3(specular);
    out.f32(shine);
    out.f32(shineStrength);
    out.f32(transparency);
    out.f32(wireSize);
}
}  // namespace

void WriteObject(ByteWriter& out, const ObjectRecord& object)
{
    // This field order is the record's layout. readObject reads the fields in the same order, so a
    // change must be made in both places.
    out.name(object.name);
    out.name(object.parent);
    out.u16(object.hasPositionKeys);
    out.u16(object.hasRotationKeys);
    out.u16(object.hasScaleKeys);
    out.vec3(object.position);
    out.vec3(object.rotationAxis);
    out.f32(object.rotationAngle);
    // Sixteen-bit counts; ProblemForWriting refuses more than 0xFFFF vertices or faces, so the
    // cast keeps the value for checked records.
    out.u16(std::uint16_t(object.vertices.size()));
    out.u16(std::uint16_t(object.faces.size()));
    // Only a flag is written, no frame count: the reader derives the number of frames from
    // MorphFrameCount(lastFrame).
    out.u16(!object.morphFrames.empty());
    WriteArray(out, object.vertices);
    WriteArray(out, object.faces);
    // This is the only 32-bit count in the record. Texture faces and face normals carry no count
    // and are read back with the face count; vertex normals are read back with the vertex count.
    // So those arrays must match in size, as ObjectProblem demands.
    out.u32(std::uint32_t(object.textureVertices.size()));
    WriteArray(out, object.textureVertices);
    WriteArray(out, object.textureFaces);
    WriteArray(out, object.faceNormals);
    WriteArray(out, object.vertexNormals);
    out.u16(object.material);
    // A key block is written only when its flag is set; keys under a clear flag are dropped, which
    // ObjectProblem reports.
    if (object.hasPositionKeys) WriteKeys(out, object.positionKeys);
    if (object.hasRotationKeys) WriteKeys(out, object.rotationKeys);
    if (object.hasScaleKeys) WriteKeys(out, object.scaleKeys);
    // Each frame is written whole and without a count, so the reader takes frames × vertices
    // positions in one run.
    for (const auto& frame : object.morphFrames) WriteArray(out, frame);
}

void WriteVertexColours(ByteWriter& out, const ObjectRecord& object)
{
    // A u8 flag, then one 16-byte colour per vertex. WriteScene calls this right after each
    // object, and only when the header has kVertexColours, which matches where
    // RecordReader::vertexColours expects it.
    out.u8(!object.vertexColours.empty());
    WriteArray(out, object.vertexColours);
}

void WriteMaterial(ByteWriter& out, const MaterialRecord& material, const EmbeddedTextures* embedded)
{
    std::size_t bitmapsWritten = 0;
    // Each bitmap name is followed, when an embedded list is given, by a u32 size and that file's
    // bytes. Slots are used in the order bitmaps are written: a single material uses slot 0, and a
    // multi-material's sub-materials use 0, 1, 2 and on. A slot past the list's end gives size 0
    // and no bytes.
    const auto bitmap = [&](const std::string& name) {
        out.name(name);
        if (!embedded) return;
        const std::size_t slot = bitmapsWritten++;
        const std::vector<std::uint8_t> none;
        const std::vector<std::uint8_t>& file = slot < embedded->size() ? (*embedded)[slot] : none;
        out.u32(std::uint32_t(file.size()));
        out.raw(file.data(), file.size());
    };
    // The index comes before the name; the strict reader wants it to equal the material's position
    // in the section.
    out.u32(material.index);
    out.name(material.name);
    out.u32(material.multi ? 1 : 0);
    WriteSurface(out, material.ambient, material.diffuse, material.specular, material.shine,
                 material.shineStrength, material.transparency, material.wireSize);
    if (!material.multi) {
        // A single material carries its self-illumination and a zero sub-material count before its
        // bitmap. A multi-material writes neither its own bitmap nor its self-illumination, which
        // is why MaterialProblem refuses them when they are set.
        out.f32(material.selfIllumination);
        out.u16(0);
        bitmap(material.bitmap);
        return;
    }
    // Written as a u16. The reader takes it as two separate bytes and refuses more than
    // kMaxSubMaterials.
    out.u16(std::uint16_t(material.subMaterials.size()));
    for (const SubMaterialRecord& sub : material.subMaterials) {
        out.name(sub.name);
        WriteSurface(out, sub.ambient, sub.diffuse, sub.specular, sub.shine, sub.shineStrength, sub.transparency,
                     sub.wireSize);
        bitmap(sub.bitmap);
    }
}

void WriteCamera(ByteWriter& out, const CameraRecord& camera)
{
    out.name(camera.name);
    out.vec3(camera.position);
    out.vec3(camera.rotationAxis);
    out.f32(camera.rotationAngle);
    out.vec3(camera.target);
    out.f32(camera.fieldOfView);
    // FOV keys carry no count, one float per frame; readCamera reads MorphFrameCount(lastFrame) of
    // them, which is why CameraProblem wants exactly that many.
    out.u8(!camera.fovKeys.empty());
    for (float fov : camera.fovKeys) out.f32(fov);
    out.u8(camera.hasNodeKeys);
    // A single flag covers both blocks: position keys, then rotation keys.
    if (camera.hasNodeKeys) {
        WriteKeys(out, camera.positionKeys);
        WriteKeys(out, camera.rotationKeys);
    }
    out.u8(camera.hasTargetKeys);
    if (camera.hasTargetKeys) WriteKeys(out, camera.targetKeys);
}

void WriteLight(ByteWriter& out, const LightRecord& light)
{
    // Only a target light carries a target position and a target-key flag; an omni light writes
    // neither, and readLight skips both in the same way.
    const bool target = light.kind == LightKind::target;
    out.name(light.name);
    out.u8(std::uint8_t(light.kind));
    out.vec3(light.position);
    if (target) out.vec3(light.target);
    out.vec3(light.colour);
    out.f32(light.intensity);
    out.u8(light.hasPositionKeys);
    if (light.hasPositionKeys) WriteKeys(out, light.positionKeys);
    // The record of an omni light ends after its position keys.
    if (!target) return;
    out.u8(light.hasTargetKeys);
    if (light.hasTargetKeys) WriteKeys(out, light.targetKeys);
}

namespace {
template <typename T>
std::size_t Bytes(const std::vector<T>& values)
{
    // Counts only the vector's contents, with no count field.
    return values.size() * sizeof(T);
}

// About the size of the file, a little over: the buffer then grows only once.
std::size_t SizeOf(const SceneRecords& scene)
{
    // Each record is allowed two names at the readable maximum with their 2-byte counts, plus 128
    // bytes for fixed fields. The result only sizes the reservation, so a low guess costs a
    // regrowth but never a wrong file.
    constexpr std::size_t kFixedPerRecord = 2 * (2 + kMaxReadableNameLength) + 128;
    std::size_t size = kStartSize;
    for (const auto& o : scene.objects) {
        // Each morph frame is counted at the size of the vertex array, since it holds one position
        // per vertex.
        size += kFixedPerRecord + Bytes(o.vertices) + Bytes(o.faces) + Bytes(o.textureVertices) +
                Bytes(o.textureFaces) + Bytes(o.faceNormals) + Bytes(o.vertexNormals) + Bytes(o.positionKeys) +
                Bytes(o.rotationKeys) + Bytes(o.scaleKeys) + o.morphFrames.size() * Bytes(o.vertices) +
                Bytes(o.vertexColours);
    }
    // A material's own fields and each sub-material's are each allowed one fixed record's worth.
    for (const auto& m : scene.materials) size += kFixedPerRecord * (1 + m.subMaterials.size());
    for (const auto& c : scene.cameras)
        size += kFixedPerRecord + Bytes(c.fovKeys) + Bytes(c.positionKeys) + Bytes(c.rotationKeys) + Bytes(c.targetKeys);
    for (const auto& l : scene.lights) size += kFixedPerRecord + Bytes(l.positionKeys) + Bytes(l.targetKeys);
    return size;
}
}  // namespace

std::vector<std::uint8_t> WriteScene(const SceneRecords& scene)
{
    ByteWriter out;
    // Reserved once from the estimate, so the buffer grows only if the guess was short.
    out.reserve(SizeOf(scene));
    WriteHeaderStart(out);
    // Must follow WriteHeaderStart, because it cuts back the padding that function wrote.
    WriteSceneInfo(out, scene.header.lastFrame, scene.header.frameSpeed, scene.header.ticksPerFrame);
    const bool vertexColours = scene.header.has(feature::kVertexColours);
    for (const auto& object : scene.objects) {
        WriteObject(out, object);
        // The vertex colour block goes right after its own object, before the next object begins.
        if (vertexColours) WriteVertexColours(out, object);
    }
    for (const auto& material : scene.materials) WriteMaterial(out, material);
    for (const auto& camera : scene.cameras) WriteCamera(out, camera);
    for (const auto& light : scene.lights) WriteLight(out, light);
    // The four counts come from the vectors' sizes, not from the caller's header. The rest, such
    // as reserved, features and the copy of lastFrame, comes from scene.header as given.
    Header counts = scene.header;
    counts.objectCount = std::uint16_t(scene.objects.size());
    counts.materialCount = std::uint16_t(scene.materials.size());
    counts.cameraCount = std::uint16_t(scene.cameras.size());
    counts.lightCount = std::uint16_t(scene.lights.size());
    // Runs last because it patches bytes inside the start; it also pads an empty scene out to
    // kStartSize.
    WriteCounts(out, counts);
    // Moves the buffer out of the writer, which is not used again.
    return std::move(out.bytes());
}

bool WriteFileAtomically(const std::string& path, const std::vector<std::uint8_t>& bytes, std::string* error,
                         const outputfile::ReplaceCheck& mayReplace)
{
    std::string reason;
    // error is written only on failure and only when a pointer is given.
    if (outputfile::WriteAtomically(path, bytes.data(), bytes.size(), reason, true, mayReplace)) return true;
    if (error) *error = reason;
    return false;
}

// ---- ByteReader -----------------------------------------------------------------------

bool ByteReader::fail()
{
    // Only the first failure sets failedAt_, so truncated reports where reading first went wrong.
    // ok_ then stays false, and every later read fails at once.
    if (ok_) failedAt_ = offset_;
    ok_ = false;
    return false;
}

bool ByteReader::has(std::size_t count)
{
    // Comparing count with size_ - offset_ instead of offset_ + count with size_ cannot overflow
    // for a huge count; it relies on offset_ never passing size_.
    if (!ok_ || count > size_ - offset_) return false;
    const std::size_t end = offset_ + count;
    // ready_ is how far the bytes are available; the source is asked for more only when a read
    // needs bytes beyond it.
    if (end <= ready_) return true;
    ready_ = source_->ready(end);
    if (ready_ >= end) return true;
    // Shrinking size_ to what arrived makes every later check fail without asking the source
    // again; the max with offset_ keeps offset_ at or below size_.
    size_ = std::max(ready_, offset_);   // the file ended sooner than expected
    return false;
}

bool ByteReader::take(void* out, std::size_t count)
{
    // A failed bounds check becomes the reader's lasting failure.
    if (!has(count)) return fail();
    std::memcpy(out, data_ + offset_, count);
    offset_ += count;
    return true;
}

bool ByteReader::u8(std::uint8_t& value) { return take(&value, 1); }

bool ByteReader::u16(std::uint16_t& value)
{
    std::uint8_t bytes[2];
    if (!take(bytes, 2)) return false;
    // Built from bytes regardless of the host's order: 34 12 gives 0x1234.
    value = std::uint16_t(bytes[0] | (bytes[1] << 8));
    return true;
}

bool ByteReader::u32(std::uint32_t& value)
{
    std::uint8_t bytes[4];
    if (!take(bytes, 4)) return false;
    value = std::uint32_t(bytes[0]) | (std::uint32_t(bytes[1]) << 8) | (std::uint32_t(bytes[2]) << 16) |
            (std::uint32_t(bytes[3]) << 24);
    return true;
}

bool ByteReader::f32(float& value)
{
    std::uint32_t bits;
    if (!u32(bits)) return false;
    std::memcpy(&value, &bits, sizeof value);
    return true;
}

bool ByteReader::vec3(Vec3& value) { return f32(value.x) && f32(value.y) && f32(value.z); }

bool ByteReader::axisAngle(AxisAngle& value) { return f32(value.x) && f32(value.y) && f32(value.z) && f32(value.angle); }

bool ByteReader::name(std::string& text, std::size_t maxLength)
{
    // One length byte, then one skipped byte (the high half of the writer's u16 count): a count of
    // 0x0105 reads as a 5-byte name.
    std::uint8_t length = 0;
    if (!u8(length) || !skip(1)) return false;
    // A length over maxLength fails even when the bytes are there.
    if (length > maxLength) return fail();
    if (!has(length)) return fail();
    text.assign(reinterpret_cast<const char*>(data_ + offset_), length);
    offset_ += length;
    return true;
}

bool ByteReader::skip(std::size_t count)
{
    if (!has(count)) return fail();
    offset_ += count;
    return true;
}

bool ByteReader::seek(std::size_t offset)
{
    if (!ok_ || offset > size_) return fail();
    // Seeking backward needs no check. Seeking forward pulls the bytes in through has, so offset_
    // never lands past data that has arrived.
    if (offset > offset_ && !has(offset - offset_)) return fail();
    offset_ = offset;
    return true;
}

bool ByteReader::fits(std::uint64_t count, std::size_t itemSize)
{
    // Dividing first avoids overflowing count * itemSize: with 100 bytes left and 12-byte items,
    // counts up to 8 fit and 9 fails. An itemSize of 0 always fits.
    if (!ok_ || (itemSize != 0 && count > (size_ - offset_) / itemSize)) return false;
    return has(std::size_t(count) * itemSize);
}

bool ReadWholeFile(const std::string& path, std::vector<std::uint8_t>& bytes, std::string* error)
{
    // Files larger than kMaxSceneBytes are refused by showfiles::ReadRegularFile.
    return showfiles::ReadRegularFile(path, showfiles::kMaxSceneBytes, bytes, error);
}

// ---- checking records before writing ----------------------------------------------------

namespace {
std::string Quoted(const std::string& text) { return "\"" + text + "\""; }

std::string Label(const char* kind, std::size_t index, const std::string& name)
{
    // Label("object", 3, "box") gives: object 3 "box": .
    return std::string(kind) + " " + std::to_string(index) + " " + Quoted(name) + ": ";
}

std::string CountProblem(const char* what, std::size_t count, std::size_t limit)
{
    if (count <= limit) return {};
    return std::to_string(count) + " " + what + " (at most " + std::to_string(limit) + ")";
}

std::string NameProblem(const char* what, const std::string& name)
{
    // Empty when the name fits; the writer would cut a longer one.
    if (name.size() <= kMaxNameLength) return {};
    return std::string(what) + " is " + std::to_string(name.size()) + " bytes long (at most " +
           std::to_string(kMaxNameLength) + ")";
}

std::string ObjectProblem(const ObjectRecord& object, std::uint32_t morphFrames, bool vertexColours)
{
    const std::size_t v = object.vertices.size(), f = object.faces.size(), t = object.textureVertices.size();
    std::string problem = NameProblem("the name", object.name);
    if (problem.empty()) problem = NameProblem("the parent name", object.parent);
    // Counts are checked before anything that indexes the arrays.
    if (problem.empty()) problem = CountProblem("vertices", v, 0xFFFF);
    if (problem.empty()) problem = CountProblem("faces", f, 0xFFFF);
    if (!problem.empty()) return problem;
    // The strict reader refuses an object with no texture vertices.
    if (t == 0) return "no texture vertices (at least one is needed)";
    // These arrays are written without counts and read back with the face or vertex count, so any
    // other size would shift every field after them.
    if (object.textureFaces.size() != f || object.faceNormals.size() != f)
        return "texture faces and face normals must number one per face";
    if (object.vertexNormals.size() != v) return "vertex normals must number one per vertex";
    if (!object.vertexColours.empty() && object.vertexColours.size() != v)
        return "vertex colours must number one per vertex";
    // Colours are written only under the header's feature bit, so without it they would be
    // dropped.
    if (!object.vertexColours.empty() && !vertexColours)
        return "vertex colours in a file without the vertex colour feature would be lost";
    for (std::size_t i = 0; i < f; ++i) {
        const Face& face = object.faces[i];
        const TextureFace& mapped = object.textureFaces[i];
        // The same bounds readObject's indices check applies, so a record that passes here reads
        // back strictly.
        if (face.a >= v || face.b >= v || face.c >= v) return "face " + std::to_string(i) + " uses a vertex out of range";
        if (mapped.a >= t || mapped.b >= t || mapped.c >= t)
            return "texture face " + std::to_string(i) + " uses a texture vertex out of range";
    }
    // The writer writes a key block only under a set flag.
    if ((!object.hasPositionKeys && !object.positionKeys.empty()) ||
        (!object.hasRotationKeys && !object.rotationKeys.empty()) ||
        (!object.hasScaleKeys && !object.scaleKeys.empty()))
        return "keys of a track whose flag is off would be lost";
    if (!object.morphFrames.empty()) {
        // The reader derives the number of frames from lastFrame, so no other count can be written
        // and read back.
        if (object.morphFrames.size() != morphFrames)
            return std::to_string(object.morphFrames.size()) + " morph frames (the scene's frame count, " +
                   std::to_string(morphFrames) + ", is needed)";
        for (const auto& frame : object.morphFrames)
            if (frame.size() != v) return "a morph frame must have one vertex per vertex";
    }
    return {};
}

std::string MaterialProblem(const MaterialRecord& material)
{
    std::string problem = NameProblem("the name", material.name);
    if (problem.empty()) problem = NameProblem("the bitmap name", material.bitmap);
    if (!problem.empty()) return problem;
    if (!material.multi) {
        // The writer writes a zero count for a single material, so its sub-materials would vanish.
        if (!material.subMaterials.empty()) return "sub-materials of a material that is not multi would be lost";
        return {};
    }
    if (material.subMaterials.size() > kMaxSubMaterials)
        return CountProblem("sub-materials", material.subMaterials.size(), kMaxSubMaterials);
    // WriteMaterial writes neither of these for a multi-material.
    if (!material.bitmap.empty() || material.selfIllumination != 0)
        return "a multi-material's own bitmap and self-illumination would be lost";
    for (const SubMaterialRecord& sub : material.subMaterials) {
        problem = NameProblem("a sub-material name", sub.name);
        if (problem.empty()) problem = NameProblem("a sub-material bitmap name", sub.bitmap);
        if (!problem.empty()) return problem;
    }
    return {};
}

std::string CameraProblem(const CameraRecord& camera, std::uint32_t frames)
{
    if (std::string problem = NameProblem("the name", camera.name); !problem.empty()) return problem;
    // The reader takes exactly MorphFrameCount(lastFrame) floats when the FOV flag is set.
    if (!camera.fovKeys.empty() && camera.fovKeys.size() != frames)
        return std::to_string(camera.fovKeys.size()) + " FOV keys (none, or the scene's frame count, " +
               std::to_string(frames) + ")";
    if (!camera.hasNodeKeys && (!camera.positionKeys.empty() || !camera.rotationKeys.empty()))
        return "node keys without the node key flag would be lost";
    if (!camera.hasTargetKeys && !camera.targetKeys.empty()) return "target keys without their flag would be lost";
    return {};
}

std::string LightProblem(const LightRecord& light)
{
    if (std::string problem = NameProblem("the name", light.name); !problem.empty()) return problem;
    if (!light.hasPositionKeys && !light.positionKeys.empty()) return "position keys without their flag would be lost";
    // An omni light's record has no target fields, so a target position that is not all zeros,
    // target keys or a set target-key flag would be lost.
    if (light.kind == LightKind::omni && (light.hasTargetKeys || !light.targetKeys.empty() || !(light.target == Vec3{})))
        return "an omni light has no target: it would be lost";
    if (!light.hasTargetKeys && !light.targetKeys.empty()) return "target keys without their flag would be lost";
    return {};
}
}  // namespace

std::string ProblemForWriting(const SceneRecords& scene)
{
    // Checks run in this order, and only the first problem found is returned, prefixed with the
    // record's label.
    std::string problem = CountProblem("objects", scene.objects.size(), 0xFFFF);
    if (problem.empty()) problem = CountProblem("materials", scene.materials.size(), 0xFFFF);
    if (problem.empty()) problem = CountProblem("cameras", scene.cameras.size(), 0xFFFF);
    if (problem.empty()) problem = CountProblem("lights", scene.lights.size(), 0xFFFF);
    if (!problem.empty()) return problem;
    // readHeader refuses such bits in both modes, so the file could not be read back.
    if (scene.header.features & ~feature::kKnown) return "unknown feature bits";
    // Derived once; morph frames and FOV keys must both number this many.
    const std::uint32_t frames = MorphFrameCount(scene.header.lastFrame);
    for (std::size_t i = 0; i < scene.objects.size(); ++i)
        if (problem = ObjectProblem(scene.objects[i], frames, scene.header.has(feature::kVertexColours));
            !problem.empty())
            return Label("object", i, scene.objects[i].name) + problem;
    for (std::size_t i = 0; i < scene.materials.size(); ++i)
        if (problem = MaterialProblem(scene.materials[i]); !problem.empty())
            return Label("material", i, scene.materials[i].name) + problem;
    for (std::size_t i = 0; i < scene.cameras.size(); ++i)
        if (problem = CameraProblem(scene.cameras[i], frames); !problem.empty())
            return Label("camera", i, scene.cameras[i].name) + problem;
    for (std::size_t i = 0; i < scene.lights.size(); ++i)
        if (problem = LightProblem(scene.lights[i]); !problem.empty())
            return Label("light", i, scene.lights[i].name) + problem;
    return {};
}

// ---- RecordReader ---------------------------------------------------------------------

RecordReader::RecordReader(const std::uint8_t* data, std::size_t size, bool strict, ByteSource* source)
    : in_(data, size, source), strict_(strict)
{
}

bool RecordReader::fail(const std::string& what, std::size_t at)
{
    // The context gives the record: for example object 2 "box": faces (40) run past the end of the
    // file.
    error_.what = context_.empty() ? what : context_ + ": " + what;
    error_.offset = at;
    return false;
}

bool RecordReader::truncated(const char* field)
{
    // The offset is where ByteReader first failed, which may lie inside the field and not at its
    // start.
    return fail(std::string(field) + " runs past the end of the file", in_.failedAt());
}

bool RecordReader::name(const char* field, std::string& text, bool mayBeEmpty)
{
    const std::size_t at = in_.offset();
    std::uint16_t length = 0;
    if (!in_.u16(length)) return truncated(field);
    // The strict limit is the one the writer uses; lenient reading accepts up to
    // kMaxReadableNameLength.
    const std::size_t limit = strict_ ? kMaxNameLength : kMaxReadableNameLength;
    if (length > limit)
        return fail(std::string(field) + " is " + std::to_string(length) + " bytes long (at most " +
                        std::to_string(limit) + ")",
                    at);
    // The full 16-bit count is used here, unlike ByteReader::name, which reads one byte.
    if (!in_.has(length)) return fail(std::string(field) + " runs past the end of the file", at);
    text.assign(reinterpret_cast<const char*>(in_.data() + in_.offset()), length);
    // Cannot fail, because has just confirmed the bytes.
    in_.skip(length);
    // Empty names are refused only in strict mode, and only where mayBeEmpty is false: object,
    // material, camera and light names and sub-material names, but not parents or bitmaps.
    if (strict_ && length == 0 && !mayBeEmpty) return fail(std::string(field) + " is empty", at);
    return true;
}

bool RecordReader::flag8(const char* field, bool& value)
{
    const std::size_t at = in_.offset();
    std::uint8_t raw = 0;
    if (!in_.u8(raw)) return truncated(field);
    // A flag is set when it is not 0; the format writes only 0 and 1.
    if (raw > 1) {
        const std::string what = std::string(field) + " is " + std::to_string(raw) + " (0 or 1 expected)";
        // Lenient reading records a note with the offset and goes on reading, taking the flag as
        // set.
        if (strict_) return fail(what, at);
        notes_.push_back({context_.empty() ? what : context_ + ": " + what, at});
    }
    value = raw != 0;
    return true;
}

bool RecordReader::flag16(const char* field, bool& value)
{
    const std::size_t at = in_.offset();
    std::uint16_t raw = 0;
    if (!in_.u16(raw)) return truncated(field);
    // The low byte decides, as it always has; strict reading wants exactly 0 or 1.
    if (strict_ && raw > 1) return fail(std::string(field) + " is " + std::to_string(raw) + " (0 or 1 expected)", at);
    // Lenient: 0x0100 reads as false and 0x0001 as true, with no note recorded.
    value = (raw & 0xFF) != 0;
    return true;
}

template <typename T>
bool RecordReader::values(const char* field, std::vector<T>& out, std::uint64_t count)
{
    const std::size_t at = in_.offset();
    if (in_.array(out, count)) return true;
    // The offset given is the array's start.
    return fail(std::string(field) + " (" + std::to_string(count) + ") run past the end of the file", at);
}

template <typename T>
bool RecordReader::values(const char* field, ArrayView<T>& out, std::uint64_t count)
{
    const std::size_t at = in_.offset();
    if (in_.view(out, count)) return true;
    return fail(std::string(field) + " (" + std::to_string(count) + ") run past the end of the file", at);
}

template <typename T>
bool RecordReader::keyBlock(const char* field, std::vector<T>& keys)
{
    std::uint32_t count = 0;
    if (!in_.u32(count)) return truncated(field);
    return values(field, keys, count);
}

template <typename T>
bool RecordReader::keyBlock(const char* field, ArrayView<T>& keys)
{
    std::uint32_t count = 0;
    if (!in_.u32(count)) return truncated(field);
    return values(field, keys, count);
}

template <typename Keys>
bool RecordReader::rotationKeys(Keys& keys)
{
    // Four bytes past the count, so key i starts at at + i * 16.
    const std::size_t at = in_.offset() + 4;
    if (!keyBlock("rotation keys", keys)) return false;
    // Only strict reading of a file with the orientation key feature checks the norms.
    if (!strict_ || !header_.has(feature::kOrientationKeys)) return true;
    // Orientations must be unit quaternions; the engine makes them so all the same.
    for (std::size_t i = 0; i < keys.size(); ++i) {
        const AxisAngle q = keys[i];
        const float norm = q.x * q.x + q.y * q.y + q.z * q.z + q.angle * q.angle;
        // Written as !(… < …) so a NaN norm fails too.
        if (!(std::fabs(norm - 1.0f) < 1e-3f))
            return fail("rotation key " + std::to_string(i) + " is not a unit quaternion", at + i * sizeof(AxisAngle));
    }
    return true;
}

bool RecordReader::readHeader(Header& header)
{
    context_.clear();
    // The message's 56 is the header size; nothing is read until the whole header has arrived.
    if (!in_.has(kHeaderSize))
        return fail("the header needs 56 bytes, the file has " + std::to_string(in_.size()), in_.size());
    // Lenient reading accepts any magic.
    if (strict_ && std::memcmp(in_.data(), kMagic, kMagicSize) != 0)
        return fail("the file does not start with \"" + std::string(kMagic) + "\"", 0);
    std::uint16_t lastFrameCopy = 0;
    // Seven 16-bit fields are read one after another from kObjectCountAt, the copy of the last
    // frame third, the order WriteCounts patches them.
    in_.seek(kObjectCountAt);
    in_.u16(header.objectCount);
    in_.u16(header.cameraCount);
    in_.u16(lastFrameCopy);
    in_.u16(header.materialCount);
    in_.u16(header.lightCount);
    in_.u16(header.reserved);
    std::uint16_t features = 0;
    in_.u16(features);
    const bool tagged = std::memcmp(in_.data() + kFeatureTagAt, kFeatureTag, kFeatureTagSize) == 0;
    // Without the tag, the feature word is ignored.
    header.features = tagged ? features : 0;
    // Refused in both modes, because unknown features could change the layout of every record.
    if (header.features & ~feature::kKnown)
        return fail("the file asks for features this reader does not know (bits " +
                        std::to_string(header.features & ~feature::kKnown) + ")",
                    kFeaturesAt);
    // Back to kLastFrameAt for the values WriteSceneInfo wrote.
    in_.seek(kLastFrameAt);
    in_.u16(header.lastFrame);
    in_.u16(header.frameSpeed);
    in_.u16(header.ticksPerFrame);
    if (strict_ && lastFrameCopy != header.lastFrame)
        return fail("the last frame is " + std::to_string(header.lastFrame) + " at byte 50 but " +
                        std::to_string(lastFrameCopy) + " in its copy at byte 30",
                    kLastFrameCopyAt);
    // Kept for the sections, since morph frame and FOV counts, vertex colours and the orientation
    // check all depend on it; readHeader must therefore run before any record is read.
    header_ = header;
    return true;
}

namespace {
// Whether the three corners (the first three fields) of every face lie below limit: one
// pass without a branch or a chain from face to face, so that a big mesh is checked at the
// speed of reading it.
template <typename Field, typename Item>
bool CornersBelow(const ArrayView<Item>& faces, std::uint64_t limit)
{
    // Each comparison is 0 or 1, so or-ing them leaves over at 0 only when every corner is in
    // range.
    unsigned over = 0;   // the comparisons as numbers: or-ed without a branch
    for (std::size_t i = 0; i < faces.size(); ++i)
        over |= unsigned(faces.template field<Field>(i, 0) >= limit) | unsigned(faces.template field<Field>(i, 1) >= limit) |
                unsigned(faces.template field<Field>(i, 2) >= limit);
    return over == 0;
}
}  // namespace

bool RecordReader::indices(const ObjectView& object, std::size_t facesAt, std::size_t textureFacesAt)
{
    // Faces index the vertex and texture vertex arrays: an index outside them would make
    // every later reader of the mesh read outside its arrays. Only a mesh that has one is
    // searched for the first, to name it.
    const std::size_t v = object.vertices.size(), t = object.textureVertices.size();
    const std::size_t f = object.faces.size();
    // The fast pass decides, and the loop below runs only to find and name the first bad face.
    if (CornersBelow<std::uint16_t>(object.faces, v) && CornersBelow<std::uint32_t>(object.textureFaces, t)) return true;
    // In each face the vertex corners are checked before the texture corners, so the message names
    // the first face with either fault; its offset is facesAt + i * 8.
    for (std::size_t i = 0; i < f; ++i) {
        const Face face = object.faces[i];
        const std::uint32_t worst = std::max({face.a, face.b, face.c});
        if (worst >= v)
            return fail("face " + std::to_string(i) + " uses vertex " + std::to_string(worst) + " of " +
                            std::to_string(v),
                        facesAt + i * sizeof(Face));
        const TextureFace mapped = object.textureFaces[i];
        const std::uint32_t worstMapped = std::max({mapped.a, mapped.b, mapped.c});
        if (worstMapped >= t)
            return fail("texture face " + std::to_string(i) + " uses texture vertex " + std::to_string(worstMapped) +
                            " of " + std::to_string(t),
                        textureFacesAt + i * sizeof(TextureFace));
    }
    return true;
}

bool RecordReader::readObject(std::size_t index, ObjectView& object)
{
    // named_ stays false until the name has been read, which tells callers whether a failed record
    // can be named.
    named_ = false;
    object = ObjectView{};
    context_ = "object " + std::to_string(index);
    if (!name("the name", object.name)) return false;
    context_ += " " + Quoted(object.name);
    named_ = true;
    if (!name("the parent name", object.parent, true)) return false;
    bool morph = false;
    std::uint16_t v = 0, f = 0;
    if (!flag16("the position key flag", object.hasPositionKeys) ||
        !flag16("the rotation key flag", object.hasRotationKeys) || !flag16("the scale key flag", object.hasScaleKeys))
        return false;
    if (!in_.vec3(object.position) || !in_.vec3(object.rotationAxis) || !in_.f32(object.rotationAngle))
        return truncated("the transform");
    if (!in_.u16(v) || !in_.u16(f)) return truncated("the vertex and face counts");
    // The morph flag sits between the counts and the vertices, as WriteObject writes it.
    if (!flag16("the morph flag", morph) || !values("vertices", object.vertices, v)) return false;
    const std::size_t facesAt = in_.offset();
    if (!values("faces", object.faces, f)) return false;
    std::uint32_t t = 0;
    if (!in_.u32(t)) return truncated("the texture vertex count");
    // The offset given is the 4-byte count just read.
    if (strict_ && t == 0) return fail("the object has no texture vertices", in_.offset() - 4);
    if (!values("texture vertices", object.textureVertices, t)) return false;
    const std::size_t textureFacesAt = in_.offset();
    // Checked once both face arrays have been read, before anything else is read from the object.
    if (!values("texture faces", object.textureFaces, f) || !indices(object, facesAt, textureFacesAt)) return false;
    if (!values("face normals", object.faceNormals, f) || !values("vertex normals", object.vertexNormals, v))
        return false;
    if (!in_.u16(object.material)) return truncated("the material reference");
    if (object.hasPositionKeys && !keyBlock("position keys", object.positionKeys)) return false;
    if (object.hasRotationKeys && !rotationKeys(object.rotationKeys)) return false;
    if (object.hasScaleKeys && !keyBlock("scale keys", object.scaleKeys)) return false;
    if (!morph) return vertexColours(object);
    const std::uint32_t frames = MorphFrameCount(header_.lastFrame);
    // The product is taken in 64 bits: 65535 frames × 65535 vertices cannot wrap.
    if (!in_.view(object.morphVertices, std::uint64_t(frames) * v))
        return fail("morph frames (" + std::to_string(frames) + " of " + std::to_string(v) +
                        " vertices) run past the end of the file",
                    in_.offset());
    object.morphFrameCount = frames;
    return vertexColours(object);
}

bool RecordReader::vertexColours(ObjectView& object)
{
    // The block exists only under the header feature, right after the object it belongs to.
    if (!header_.has(feature::kVertexColours)) return true;
    bool hasColours = false;
    if (!flag8("the vertex colour flag", hasColours)) return false;
    // One colour per vertex, read with the vertex count.
    return !hasColours || values("vertex colours", object.vertexColours, object.vertices.size());
}

bool RecordReader::readObject(std::size_t index, ObjectRecord& object)
{
    ObjectView view;
    object = ObjectRecord{};
    if (!readObject(index, view)) {
        // Only the name is kept from a failed record; every other field stays at its default.
        object.name = view.name;   // a failed record can still be named
        return false;
    }
    object.name = std::move(view.name);
    object.parent = std::move(view.parent);
    object.hasPositionKeys = view.hasPositionKeys;
    object.hasRotationKeys = view.hasRotationKeys;
    object.hasScaleKeys = view.hasScaleKeys;
    object.position = view.position;
    object.rotationAxis = view.rotationAxis;
    object.rotationAngle = view.rotationAngle;
    // copy() gives the record arrays of its own, where the view did not own its data.
    object.vertices = view.vertices.copy();
    object.faces = view.faces.copy();
    object.textureVertices = view.textureVertices.copy();
    object.textureFaces = view.textureFaces.copy();
    object.faceNormals = view.faceNormals.copy();
    object.vertexNormals = view.vertexNormals.copy();
    object.material = view.material;
    object.positionKeys = view.positionKeys.copy();
    object.rotationKeys = view.rotationKeys.copy();
    object.scaleKeys = view.scaleKeys.copy();
    // One vector of vertex positions per frame, taken from the contiguous run the view points at.
    object.morphFrames.resize(view.morphFrameCount);
    for (std::uint32_t frame = 0; frame < view.morphFrameCount; ++frame)
        object.morphFrames[frame] = view.morphFrame(frame).copy();
    object.vertexColours = view.vertexColours.copy();
    return true;
}

bool RecordReader::surface(Vec3& ambient, Vec3& diffuse, Vec3& specular, float* scalars)
{
    // Three colours, then shine, shine strength, transparency and wire size into scalars[0..3].
    if (in_.vec3(ambient) && in_.vec3(diffuse) && in_.vec3(specular) && in_.f32(scalars[0]) && in_.f32(scalars[1]) &&
        in_.f32(scalars[2]) && in_.f32(scalars[3]))
        return true;
    return truncated("the colours");
}

bool RecordReader::readMaterial(std::size_t index, MaterialRecord& material)
{
    named_ = false;
    material = MaterialRecord{};
    context_ = "material " + std::to_string(index);
    const std::size_t indexAt = in_.offset();
    std::uint32_t multi = 0;
    if (!in_.u32(material.index)) return truncated("the index");
    if (!name("the name", material.name)) return false;
    context_ += " " + Quoted(material.name);
    named_ = true;
    // Checked only after the name, so the message can name the material.
    if (strict_ && material.index != index)
        return fail("the index is " + std::to_string(material.index) + ", not its position", indexAt);
    if (!in_.u32(multi)) return truncated("the multi flag");
    if (strict_ && multi > 1) return fail("the multi flag is " + std::to_string(multi), in_.offset() - 4);
    // In lenient mode any value but 1 counts as a single material.
    material.multi = multi == 1;
    float scalars[4];
    if (!surface(material.ambient, material.diffuse, material.specular, scalars)) return false;
    material.shine = scalars[0];
    material.shineStrength = scalars[1];
    material.transparency = scalars[2];
    material.wireSize = scalars[3];
    if (!material.multi && !in_.f32(material.selfIllumination)) return truncated("the self-illumination");
    const std::size_t countAt = in_.offset();
    std::uint8_t count = 0, high = 0;
    // Read as two bytes. Lenient reading uses the low byte only, so 0x0103 gives 3 sub-materials.
    if (!in_.u8(count) || !in_.u8(high)) return truncated("the sub-material count");
    if (strict_ && (high != 0 || (!material.multi && count != 0)))
        return fail("the sub-material count is " + std::to_string(count + 256 * high), countAt);
    // A single material's count is ignored, and its bitmap name follows directly.
    if (!material.multi) return name("the bitmap name", material.bitmap, true);
    // Refused in both modes, which bounds the resize below by kMaxSubMaterials whatever the file
    // says.
    if (count > kMaxSubMaterials)
        return fail("the sub-material count is " + std::to_string(count) + " (at most 10)", countAt);
    material.subMaterials.resize(count);
    for (SubMaterialRecord& sub : material.subMaterials) {
        if (!name("a sub-material name", sub.name)) return false;
        if (!surface(sub.ambient, sub.diffuse, sub.specular, scalars)) return false;
        sub.shine = scalars[0];
        sub.shineStrength = scalars[1];
        sub.transparency = scalars[2];
        sub.wireSize = scalars[3];
        if (!name("a sub-material bitmap name", sub.bitmap, true)) return false;
    }
    return true;
}

bool RecordReader::readCamera(std::size_t index, CameraRecord& camera)
{
    named_ = false;
    camera = CameraRecord{};
    context_ = "camera " + std::to_string(index);
    if (!name("the name", camera.name)) return false;
    context_ += " " + Quoted(camera.name);
    named_ = true;
    if (!in_.vec3(camera.position) || !in_.vec3(camera.rotationAxis) || !in_.f32(camera.rotationAngle) ||
        !in_.vec3(camera.target) || !in_.f32(camera.fieldOfView))
        return truncated("the camera's transform");
    bool hasFov = false;
    if (!flag8("the FOV key flag", hasFov)) return false;
    // The count comes from lastFrame, because the file stores none.
    if (hasFov && !values("FOV keys", camera.fovKeys, MorphFrameCount(header_.lastFrame))) return false;
    if (!flag8("the node key flag", camera.hasNodeKeys)) return false;
    if (camera.hasNodeKeys &&
        (!keyBlock("position keys", camera.positionKeys) || !rotationKeys(camera.rotationKeys)))
        return false;
    if (!flag8("the target key flag", camera.hasTargetKeys)) return false;
    return !camera.hasTargetKeys || keyBlock("target keys", camera.targetKeys);
}

bool RecordReader::readLight(std::size_t index, LightRecord& light)
{
    named_ = false;
    light = LightRecord{};
    context_ = "light " + std::to_string(index);
    if (!name("the name", light.name)) return false;
    context_ += " " + Quoted(light.name);
    named_ = true;
    const std::size_t kindAt = in_.offset();
    std::uint8_t kind = 0;
    if (!in_.u8(kind)) return truncated("the kind");
    // Refused in both modes, since the kind decides whether target fields follow.
    if (kind > 1) return fail("the kind is " + std::to_string(kind) + " (0 omni or 1 target expected)", kindAt);
    light.kind = LightKind(kind);
    const bool target = light.kind == LightKind::target;
    if (!in_.vec3(light.position) || (target && !in_.vec3(light.target)) || !in_.vec3(light.colour) ||
        !in_.f32(light.intensity))
        return truncated("the light's position and colour");
    if (!flag8("the position key flag", light.hasPositionKeys)) return false;
    if (light.hasPositionKeys && !keyBlock("position keys", light.positionKeys)) return false;
    if (!target) return true;
    if (!flag8("the target key flag", light.hasTargetKeys)) return false;
    return !light.hasTargetKeys || keyBlock("target keys", light.targetKeys);
}

bool RecordReader::finish()
{
    context_.clear();
    // An empty scene keeps the spaces of the header's first step after offset 56.
    in_.has(in_.remaining());   // the rest is read in (or the file is found to end sooner)
    // Lenient reading accepts trailing bytes. Strict reading accepts them only when the file is no
    // longer than kStartSize, which is how an empty scene padded to the start passes.
    if (!strict_ || in_.remaining() == 0 || in_.size() <= kStartSize) return true;
    return fail(std::to_string(in_.remaining()) + " bytes follow the last record", in_.offset());
}

namespace {
// Reads count records of one section, growing the vector one record at a time (a count
// from the header is not trusted to size anything).
template <typename Record, typename ReadOne>
bool ReadSection(std::size_t count, std::vector<Record>& records, ReadOne readOne)
{
    // Growing with emplace_back means a false count of 65535 costs only the records actually read.
    // A record that fails stays in the vector, partly filled.
    for (std::size_t i = 0; i < count; ++i)
        if (!readOne(i, records.emplace_back())) return false;
    return true;
}
}  // namespace

bool ReadScene(const std::uint8_t* data, std::size_t size, SceneRecords& scene, ReadError* error, bool strict,
               ByteSource* source)
{
    RecordReader reader(data, size, strict, source);
    scene = SceneRecords{};
    // A reference to scene.header, which readHeader fills before any section reads its count,
    // because the && chain runs in order.
    const Header& header = scene.header;
    const bool ok =
        reader.readHeader(scene.header) &&
        ReadSection(header.objectCount, scene.objects, [&](std::size_t i, auto& r) { return reader.readObject(i, r); }) &&
        ReadSection(header.materialCount, scene.materials,
                    [&](std::size_t i, auto& r) { return reader.readMaterial(i, r); }) &&
        ReadSection(header.cameraCount, scene.cameras, [&](std::size_t i, auto& r) { return reader.readCamera(i, r); }) &&
        ReadSection(header.lightCount, scene.lights, [&](std::size_t i, auto& r) { return reader.readLight(i, r); }) &&
        reader.finish();
    // Copied only on failure and only when a pointer is given; on failure scene keeps every record
    // read so far.
    if (!ok && error) *error = reader.error();
    return ok;
}

}  // namespace scenefile

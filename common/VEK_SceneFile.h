// The binary scene file: the engine's own form of one 3D scene, written by the import
// plug-in and read by the scene loader.
//
// Layout: a 56-byte header, then the object, material, camera and light sections with
// nothing between them; no section carries its own count (the header does). Integers are
// little-endian; a name is a u16 byte count and that many bytes, no terminator. Points
// stay in the source's Z-up axes and angles in radians: the loader converts them.
//
// Feature bits. A file may ask for behaviour beyond the plain layout by the u16 at 38
// (otherwise written as 0) together with the text "vekfeature" in the ten padding bytes at
// 40 (otherwise spaces). Only the two together count, so a file written by anyone else,
// whatever it leaves at 38, reads and plays as the plain layout says. Our converter sets
// the bits it needs; a bit this reader does not know refuses the file (its meaning could
// change the layout). The bits:
//   kOrientationKeys  every rotation key of objects and cameras (4 floats) is a unit
//                     quaternion x, y, z, w in the file's axes instead of an axis and an
//                     angle. An object's key turns it about its position from the pose
//                     its vertices are stored in; a camera's key is its whole orientation
//                     (identity looks down -Z with +Y up). A camera's own rotation axis
//                     and angle then give its orientation when it has no keys.
//   kTrueView         the camera's field of view is horizontal and the projection takes
//                     the aspect of the area the picture is shown in (not 1.33333).
//   kTrueMaterials    material colours and shine strength are meant as written (the
//                     converter already inverted the colours the loader inverts), the
//                     material's specular colour gives the highlight (not the current
//                     vertex colour), and a material's shine field holds flags as a
//                     whole number: 1 drawn from both sides, 2 cut out by its texture's
//                     alpha (the texture is then a PNG with alpha; pixels under half
//                     alpha are not drawn).
//   kVertexColours    every object record ends with a u8 flag and, when it is 1, one
//                     colour per vertex (V x 4 f32: r, g, b, a in 0..1), which multiplies
//                     the diffuse and ambient colours of the object's material at that
//                     vertex (glTF's COLOR_0 times its base colour). The converter sets
//                     the bit only when some mesh has colours.
//   kMirroredTiling   with kTrueMaterials, the shine flags 4 and 8 tile a material's
//                     texture mirrored along u and along v (every other repeat flipped,
//                     as Max's mirror and glTF's MIRRORED_REPEAT); without the bit they
//                     mean nothing. Set only when some material mirrors.
#pragma once

#include "VEK_OutputFile.h"
#include "VEK_ShowFiles.h"

#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <type_traits>
#include <utility>
#include <vector>

namespace scenefile {

constexpr char kMagic[] = "KORVA_GL3D EngineSceneFile";
constexpr std::size_t kMagicSize = sizeof(kMagic) - 1;   // 26, stored without terminator
constexpr std::size_t kHeaderSize = 56;                  // the object section starts here
constexpr std::size_t kStartSize = 69;                   // magic + 43 spaces, written first
constexpr std::uint32_t kPendingKeyCount = 999;          // a key block's count until it is done

// Header field offsets.
constexpr std::size_t kObjectCountAt = 26;
constexpr std::size_t kCameraCountAt = 28;
constexpr std::size_t kLastFrameCopyAt = 30;
constexpr std::size_t kMaterialCountAt = 32;
constexpr std::size_t kLightCountAt = 34;
constexpr std::size_t kReservedAt = 36;
constexpr std::size_t kFeaturesAt = 38;   // the second reserved field
constexpr std::size_t kFeatureTagAt = 40;   // in the padding
constexpr std::size_t kLastFrameAt = 50;
constexpr char kFeatureTag[] = "vekfeature";   // exactly the ten padding bytes
constexpr std::size_t kFeatureTagSize = sizeof(kFeatureTag) - 1;
static_assert(kFeatureTagAt + kFeatureTagSize == kLastFrameAt);

// The feature bits (see the top of this file).
namespace feature {
constexpr std::uint16_t kOrientationKeys = 1u << 0;
constexpr std::uint16_t kTrueView = 1u << 1;
constexpr std::uint16_t kTrueMaterials = 1u << 2;
constexpr std::uint16_t kVertexColours = 1u << 3;
constexpr std::uint16_t kMirroredTiling = 1u << 4;
constexpr std::uint16_t kKnown = kOrientationKeys | kTrueView | kTrueMaterials | kVertexColours | kMirroredTiling;
}  // namespace feature
using feature::kTrueMaterials;

// The flags a material's shine field holds under kTrueMaterials, as a whole number.
constexpr unsigned kShineTwoSided = 1u << 0;
constexpr unsigned kShineCutout = 1u << 1;
constexpr unsigned kShineMirrorU = 1u << 2;   // with feature::kMirroredTiling
constexpr unsigned kShineMirrorV = 1u << 3;
inline unsigned ShineFlags(float shine)
{
    return shine >= 0.5f && shine < 256.0f ? static_cast<unsigned>(shine + 0.5f) : 0u;
}


// Longest names the loader keeps (its working buffers): cameras 28 bytes, others 31.
constexpr std::size_t kMaxCameraName = 28;
constexpr std::size_t kMaxName = 31;
// Longest name the format carries: the writer cuts longer names, strict reading rejects
// them. The loader takes the count's low byte as the length, so it still reads names of
// up to kMaxReadableNameLength bytes and rejects a count above that.
constexpr std::size_t kMaxNameLength = 127;
constexpr std::size_t kMaxReadableNameLength = 255;
// A multi-material has at most this many sub-materials (slot 0 and nine more).
constexpr std::size_t kMaxSubMaterials = 10;

// Number of morph frames an object with the morph flag carries: one vertex set per
// frame of the scene, frames 0 to lastFrame. The file does not store it, so writer and
// reader both use this rule.
constexpr std::uint32_t MorphFrameCount(std::uint16_t lastFrame) { return std::uint32_t(lastFrame) + 1; }

// The plain structs below have the byte layout of their file form (on a little-endian
// host), so arrays of them are read in one copy.
struct Vec3 {
    float x = 0, y = 0, z = 0;
    bool operator==(const Vec3&) const = default;
};
struct AxisAngle {
    float x = 0, y = 0, z = 0, angle = 0;
    bool operator==(const AxisAngle&) const = default;
};
struct Face {
    std::uint16_t a = 0, b = 0, c = 0, subMaterial = 0;
    bool operator==(const Face&) const = default;
};
struct TextureFace {
    std::uint32_t a = 0, b = 0, c = 0;
    bool operator==(const TextureFace&) const = default;
};
struct Rgba {
    float r = 1, g = 1, b = 1, a = 1;
    bool operator==(const Rgba&) const = default;
};

struct Header {
    std::uint16_t objectCount = 0;
    std::uint16_t cameraCount = 0;
    std::uint16_t materialCount = 0;
    std::uint16_t lightCount = 0;
    std::uint16_t reserved = 0;      // the writer's last key or sample count; ignored
    std::uint16_t lastFrame = 0;     // the scene has lastFrame + 1 frames
    std::uint16_t frameSpeed = 0;    // frames per second
    std::uint16_t ticksPerFrame = 0;
    std::uint16_t features = 0;      // feature bits; 0 in a plain file
    bool has(std::uint16_t bit) const { return (features & bit) != 0; }
    bool operator==(const Header&) const = default;
};

// count items of one of the plain structs above (or float) where they lie in a file's
// bytes, read in place: reading a record this way copies and allocates nothing for its
// arrays. The bytes need no alignment; items are taken little-endian.
template <typename T>
class ArrayView {
public:
    static_assert(std::is_trivially_copyable_v<T>);
    ArrayView() = default;
    ArrayView(const std::uint8_t* bytes, std::size_t count) : bytes_(bytes), count_(count) {}

    std::size_t size() const { return count_; }
    bool empty() const { return count_ == 0; }
    T operator[](std::size_t i) const;
    // Field k (a float or integer of size Field) of item i: the same value as the field
    // of (*this)[i], read without copying the whole item.
    template <typename Field>
    Field field(std::size_t i, std::size_t k) const;
    // count items from first; the caller keeps first + count within size().
    ArrayView slice(std::size_t first, std::size_t count) const { return {bytes_ + first * sizeof(T), count}; }
    // Appends every item to out, in one copy on a little-endian machine.
    void appendTo(std::vector<T>& out) const;
    std::vector<T> copy() const
    {
        std::vector<T> out;
        appendTo(out);
        return out;
    }

private:
    const std::uint8_t* bytes_ = nullptr;
    std::size_t count_ = 0;
};

struct ObjectRecord {
    std::string name;
    std::string parent;               // empty: no parent
    bool hasPositionKeys = false;
    bool hasRotationKeys = false;
    bool hasScaleKeys = false;
    Vec3 position;
    Vec3 rotationAxis;
    float rotationAngle = 0;
    std::vector<Vec3> vertices;       // V
    std::vector<Face> faces;          // F
    std::vector<Vec3> textureVertices;   // T, at least one in a valid file
    std::vector<TextureFace> textureFaces;   // F of them
    std::vector<Vec3> faceNormals;    // F of them
    std::vector<Vec3> vertexNormals;  // V of them
    std::uint16_t material = 0;
    std::vector<Vec3> positionKeys;
    std::vector<AxisAngle> rotationKeys;
    std::vector<Vec3> scaleKeys;
    // Empty, or MorphFrameCount(lastFrame) frames of V vertices each (M is not stored).
    std::vector<std::vector<Vec3>> morphFrames;
    // Empty, or one colour per vertex; stored only in a file with feature::kVertexColours.
    std::vector<Rgba> vertexColours;
    bool operator==(const ObjectRecord&) const = default;
};

// An object record as the loader takes it: the same fields as ObjectRecord, its arrays
// left in the file's bytes (which must outlive the view).
struct ObjectView {
    std::string name;
    std::string parent;               // empty: no parent
    bool hasPositionKeys = false;
    bool hasRotationKeys = false;
    bool hasScaleKeys = false;
    Vec3 position;
    Vec3 rotationAxis;
    float rotationAngle = 0;
    ArrayView<Vec3> vertices;         // V
    ArrayView<Face> faces;            // F
    ArrayView<Vec3> textureVertices;  // T
    ArrayView<TextureFace> textureFaces;   // F of them
    ArrayView<Vec3> faceNormals;      // F of them
    ArrayView<Vec3> vertexNormals;    // V of them
    std::uint16_t material = 0;
    ArrayView<Vec3> positionKeys;
    ArrayView<AxisAngle> rotationKeys;
    ArrayView<Vec3> scaleKeys;
    std::uint32_t morphFrameCount = 0;   // 0, or MorphFrameCount(lastFrame)
    ArrayView<Vec3> morphVertices;    // the frames one after another, V vertices each
    ArrayView<Rgba> vertexColours;    // none, or V of them (feature::kVertexColours)
    ArrayView<Vec3> morphFrame(std::uint32_t frame) const
    {
        return morphVertices.slice(std::size_t(frame) * vertices.size(), vertices.size());
    }
};

struct SubMaterialRecord {
    std::string name;
    Vec3 ambient, diffuse, specular;
    float shine = 0, shineStrength = 0, transparency = 0, wireSize = 0;
    std::string bitmap;
    bool operator==(const SubMaterialRecord&) const = default;
};

struct MaterialRecord {
    std::uint32_t index = 0;
    std::string name;
    bool multi = false;
    Vec3 ambient, diffuse, specular;
    float shine = 0, shineStrength = 0, transparency = 0, wireSize = 0;
    float selfIllumination = 0;                    // stored only when not multi
    std::vector<SubMaterialRecord> subMaterials;   // stored only when multi
    std::string bitmap;                            // stored only when not multi
    bool operator==(const MaterialRecord&) const = default;
};

struct CameraRecord {
    std::string name;   // at most kMaxNameLength bytes
    Vec3 position;
    Vec3 rotationAxis;
    float rotationAngle = 0;
    Vec3 target;
    float fieldOfView = 0;                 // radians
    std::vector<float> fovKeys;            // empty, or exactly lastFrame + 1 values
    bool hasNodeKeys = false;
    std::vector<Vec3> positionKeys;        // with hasNodeKeys
    std::vector<AxisAngle> rotationKeys;   // with hasNodeKeys
    bool hasTargetKeys = false;
    std::vector<Vec3> targetKeys;
    bool operator==(const CameraRecord&) const = default;
};

enum class LightKind : std::uint8_t { omni = 0, target = 1 };

struct LightRecord {
    std::string name;
    LightKind kind = LightKind::omni;
    Vec3 position;
    Vec3 target;                      // target lights only
    Vec3 colour;
    float intensity = 0;
    bool hasPositionKeys = false;
    std::vector<Vec3> positionKeys;
    bool hasTargetKeys = false;       // target lights only
    std::vector<Vec3> targetKeys;
    bool operator==(const LightRecord&) const = default;
};

// A whole scene as records, for writing fixtures and for tools.
struct SceneRecords {
    Header header;   // counts are taken from the vectors when written
    std::vector<ObjectRecord> objects;
    std::vector<MaterialRecord> materials;
    std::vector<CameraRecord> cameras;
    std::vector<LightRecord> lights;
};

// ---- writing --------------------------------------------------------------------------

// Appends little-endian values to a byte buffer; earlier values can be patched in place.
class ByteWriter {
public:
    void u8(std::uint8_t value) { bytes_.push_back(value); }
    void u16(std::uint16_t value);
    void u32(std::uint32_t value);
    void f32(float value);
    void vec3(const Vec3& value);
    void axisAngle(const AxisAngle& value);
    void name(const std::string& text);     // u16 length, then the bytes
    void raw(const void* data, std::size_t size);
    void reserve(std::size_t size) { bytes_.reserve(size); }
    void patchU16(std::size_t offset, std::uint16_t value);
    void patchU32(std::size_t offset, std::uint32_t value);
    std::size_t size() const { return bytes_.size(); }
    const std::vector<std::uint8_t>& bytes() const { return bytes_; }
    std::vector<std::uint8_t>& bytes() { return bytes_; }

private:
    std::vector<std::uint8_t> bytes_;
};

// A key block: the count is written as 999 and set to the real count by finish.
class KeyBlock {
public:
    explicit KeyBlock(ByteWriter& out);
    void finish(std::uint32_t count);

private:
    ByteWriter& out_;
    std::size_t countAt_;
};

// The header in its three steps: the magic and 43 spaces; the scene information at 50;
// the counts at 26 to 39 once every section is written (call it last), with the feature
// bits and their tag when the header has any.
void WriteHeaderStart(ByteWriter& out);
void WriteSceneInfo(ByteWriter& out, std::uint16_t lastFrame, std::uint16_t frameSpeed, std::uint16_t ticksPerFrame);
void WriteCounts(ByteWriter& out, const Header& counts);

void WriteObject(ByteWriter& out, const ObjectRecord& object);
// The end of an object record in a file with feature::kVertexColours, right after
// WriteObject: the flag and the object's vertex colours, if it has any.
void WriteVertexColours(ByteWriter& out, const ObjectRecord& object);
// Texture files embedded in a scene file for readers other than the loader (which does not
// read such a file): one per bitmap name of a material, in the order they are written (the
// material's own, or each sub-material's), each written right after its name as a u32 byte
// count and the bytes. A bitmap without an entry gets an empty file (count 0).
using EmbeddedTextures = std::vector<std::vector<std::uint8_t>>;
void WriteMaterial(ByteWriter& out, const MaterialRecord& material, const EmbeddedTextures* embedded = nullptr);
void WriteCamera(ByteWriter& out, const CameraRecord& camera);
void WriteLight(ByteWriter& out, const LightRecord& light);

// A whole file: header, the four sections, counts from the record vectors.
std::vector<std::uint8_t> WriteScene(const SceneRecords& scene);

// Empty when the records can be written as a file that reads back as the same records;
// otherwise the first reason they cannot (a count over its field's range, arrays whose
// sizes disagree with V, F or the frame count, a face index out of range, a name too long).
std::string ProblemForWriting(const SceneRecords& scene);

// Writes bytes to path through a temporary file beside it, renamed into place only when
// everything was written (and mayReplace, when given, agrees: see outputfile::Commit): a
// failed write never leaves a partial file under path.
bool WriteFileAtomically(const std::string& path, const std::vector<std::uint8_t>& bytes, std::string* error = nullptr,
                         const outputfile::ReplaceCheck& mayReplace = {});

// ---- reading --------------------------------------------------------------------------

// Bytes that come in while they are read (a file read a piece at a time, so that each piece
// is taken up while it is still in the processor's cache): a reader asks for bytes before it
// reads them.
class ByteSource {
public:
    virtual ~ByteSource() = default;
    // Makes at least the first count bytes readable where the file still has them; how many
    // are readable now (fewer than count only once the file has ended).
    virtual std::size_t ready(std::size_t count) = 0;
};

// Reads little-endian values from a byte range, never past its end. After the first
// failed read every further read fails too; failedAt() tells where the data ran out.
// With a source, size is what the range is expected to hold and the bytes are asked for
// as they are read; where the source ends sooner, the range ends there.
class ByteReader {
public:
    ByteReader(const std::uint8_t* data, std::size_t size, ByteSource* source = nullptr)
        : data_(data), size_(size), ready_(source ? 0 : size), source_(source)
    {
    }

    bool u8(std::uint8_t& value);
    bool u16(std::uint16_t& value);
    bool u32(std::uint32_t& value);
    bool f32(float& value);
    bool vec3(Vec3& value);
    bool axisAngle(AxisAngle& value);
    // A name as the loader reads it: the low byte of the count is the length, the high
    // byte is skipped. Fails when the name is longer than maxLength.
    bool name(std::string& text, std::size_t maxLength);
    bool skip(std::size_t count);
    bool seek(std::size_t offset);
    // count items of one of the plain structs above (or float), appended to out in one
    // copy; fails, reading nothing, when they do not fit in what remains.
    template <typename T>
    bool array(std::vector<T>& out, std::uint64_t count);
    // The same items left where they lie: out views them, nothing is copied.
    template <typename T>
    bool view(ArrayView<T>& out, std::uint64_t count);
    // True when count items of itemSize bytes each still fit in what remains; use before
    // reserving memory for a count read from the file.
    bool fits(std::uint64_t count, std::size_t itemSize);
    // True when the next count bytes are there to read (at data() + offset()).
    bool has(std::size_t count);

    std::size_t offset() const { return offset_; }
    // The range's size: with a source, what it is expected to hold until it ends sooner.
    std::size_t size() const { return size_; }
    std::size_t remaining() const { return size_ - offset_; }
    bool ok() const { return ok_; }
    std::size_t failedAt() const { return failedAt_; }
    const std::uint8_t* data() const { return data_; }

private:
    bool take(void* out, std::size_t count);
    bool fail();

    const std::uint8_t* data_;
    std::size_t size_;
    std::size_t ready_;      // the bytes from data_ that may be read
    ByteSource* source_;     // none: all size_ bytes are ready
    std::size_t offset_ = 0;
    bool ok_ = true;
    std::size_t failedAt_ = 0;
};

// Reads the whole file into memory: a regular file of at most 1 GB. False (with a reason)
// when it cannot.
bool ReadWholeFile(const std::string& path, std::vector<std::uint8_t>& bytes, std::string* error = nullptr);

// The bytes of a whole scene or ASE file (a regular file of at most 1 GB), read as
// showfiles::WholeFile reads them: all at once, or a piece at a time as a reader asks for them.
class FileBytes : public ByteSource {
public:
    bool open(const std::string& path, std::string* error = nullptr)
    {
        return file_.open(path, showfiles::kMaxSceneBytes, error);
    }
    bool openPiecewise(const std::string& path, std::string* error = nullptr)
    {
        return file_.openPiecewise(path, showfiles::kMaxSceneBytes, error);
    }
    void close() { file_.close(); }
    const std::uint8_t* data() const { return file_.data(); }
    // The bytes read so far.
    std::size_t size() const { return file_.size(); }
    // The file's size when it was opened.
    std::size_t expected() const { return file_.expected(); }
    std::size_t ready(std::size_t count) override { return file_.readTo(count); }

private:
    showfiles::WholeFile file_;
};

namespace detail {
// Reverses the bytes of every lane-byte value in place.
inline void SwapLanes(void* values, std::size_t bytes, std::size_t lane)
{
    auto* raw = static_cast<std::uint8_t*>(values);
    for (std::size_t at = 0; at < bytes; at += lane)
        for (std::size_t i = 0; i < lane / 2; ++i) std::swap(raw[at + i], raw[at + lane - 1 - i]);
}

// Turns little-endian items into the host's order in place; every field of the plain
// structs has one size: 2 bytes for Face, 4 for the others.
template <typename T>
void FromLittleEndian([[maybe_unused]] void* items, [[maybe_unused]] std::size_t bytes)
{
    if constexpr (std::endian::native == std::endian::big) {
        constexpr std::size_t lane = std::is_same_v<T, Face> ? 2 : 4;
        static_assert(sizeof(T) % lane == 0);
        SwapLanes(items, bytes, lane);
    }
}
}  // namespace detail

template <typename T>
T ArrayView<T>::operator[](std::size_t i) const
{
    T item;
    std::memcpy(static_cast<void*>(&item), bytes_ + i * sizeof(T), sizeof(T));
    detail::FromLittleEndian<T>(&item, sizeof(T));
    return item;
}

template <typename T>
template <typename Field>
Field ArrayView<T>::field(std::size_t i, std::size_t k) const
{
    static_assert(std::is_arithmetic_v<Field> && sizeof(T) % sizeof(Field) == 0);
    Field value;
    std::memcpy(&value, bytes_ + i * sizeof(T) + k * sizeof(Field), sizeof(Field));
    if constexpr (std::endian::native == std::endian::big) detail::SwapLanes(&value, sizeof(Field), sizeof(Field));
    return value;
}

template <typename T>
void ArrayView<T>::appendTo(std::vector<T>& out) const
{
    const std::size_t first = out.size();
    out.resize(first + count_);
    const std::size_t bytes = count_ * sizeof(T);
    if (bytes) std::memcpy(static_cast<void*>(out.data() + first), bytes_, bytes);
    detail::FromLittleEndian<T>(out.data() + first, bytes);
}

template <typename T>
bool ByteReader::view(ArrayView<T>& out, std::uint64_t count)
{
    if (!fits(count, sizeof(T))) return fail();
    out = ArrayView<T>(data_ + offset_, std::size_t(count));
    offset_ += std::size_t(count) * sizeof(T);
    return true;
}

template <typename T>
bool ByteReader::array(std::vector<T>& out, std::uint64_t count)
{
    ArrayView<T> items;
    if (!view(items, count)) return false;
    items.appendTo(out);
    return true;
}

// ---- parsing --------------------------------------------------------------------------

// Where and why a file could not be read: offset is the byte at which the offending field
// starts (for a truncated file, the field that runs past the end).
struct ReadError {
    std::string what;
    std::size_t offset = 0;
};

// Reads the header and then the records one by one, in file order, never past the end of
// the bytes. Every read checks its counts and lengths against what remains, and rejects
// values that would make a reader of the records go wrong: names longer than 255 bytes,
// kind bytes other than 0 and 1, face indices outside the vertex and texture vertex
// arrays, more than 10 sub-materials. Strict reading also rejects what the format forbids
// but a tolerant reader can live with (wrong magic, empty names, names longer than 127
// bytes, flags other than 0 and 1, no texture vertices, a material index that is not its
// position, bytes after the last record). A tolerant reader takes a flag byte above 1 as
// set and notes it (notes()).
class RecordReader {
public:
    // With a source, the bytes are asked for as they are read (see ByteReader).
    RecordReader(const std::uint8_t* data, std::size_t size, bool strict = false, ByteSource* source = nullptr);

    // Reads the counts and scene information and moves to the object section.
    bool readHeader(Header& header);
    // index is the record's position in its section, from 0 (for messages and checks).
    bool readObject(std::size_t index, ObjectRecord& object);
    // The same record with its arrays left in the bytes given to the reader.
    bool readObject(std::size_t index, ObjectView& object);
    bool readMaterial(std::size_t index, MaterialRecord& material);
    bool readCamera(std::size_t index, CameraRecord& camera);
    bool readLight(std::size_t index, LightRecord& light);
    // After the last record: strict reading rejects bytes left over.
    bool finish();

    const ReadError& error() const { return error_; }
    // What tolerant reading let pass in the records read so far (flag bytes above 1),
    // one note each; the caller may clear them.
    std::vector<ReadError>& notes() { return notes_; }
    std::size_t offset() const { return in_.offset(); }
    // The record being read got as far as its name (so a failed record can be named).
    bool named() const { return named_; }

private:
    bool fail(const std::string& what, std::size_t at);
    bool truncated(const char* field);
    bool name(const char* field, std::string& text, bool mayBeEmpty = false);
    bool flag8(const char* field, bool& value);
    bool flag16(const char* field, bool& value);
    template <typename T>
    bool values(const char* field, std::vector<T>& out, std::uint64_t count);
    template <typename T>
    bool values(const char* field, ArrayView<T>& out, std::uint64_t count);
    template <typename T>
    bool keyBlock(const char* field, std::vector<T>& keys);
    template <typename T>
    bool keyBlock(const char* field, ArrayView<T>& keys);
    template <typename Keys>
    bool rotationKeys(Keys& keys);
    // The end of an object record in a file with vertex colours.
    bool vertexColours(ObjectView& object);
    bool surface(Vec3& ambient, Vec3& diffuse, Vec3& specular, float* scalars);
    bool indices(const ObjectView& object, std::size_t facesAt, std::size_t textureFacesAt);

    ByteReader in_;
    bool strict_;
    Header header_;
    std::string context_;   // the record being read, for messages
    bool named_ = false;
    ReadError error_;
    std::vector<ReadError> notes_;
};

// Reads a whole file into records. False with the first problem when it is not readable.
// With a source, size is what the file is expected to hold (see ByteReader).
bool ReadScene(const std::uint8_t* data, std::size_t size, SceneRecords& scene, ReadError* error = nullptr,
               bool strict = false, ByteSource* source = nullptr);

}  // namespace scenefile

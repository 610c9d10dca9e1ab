// The scene file format module: writer, strict and tolerant reading, hostile bytes.
#include "SceneFixtures.h"
#include "TempDir.h"
#include "VEK_SceneFile.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <functional>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

using namespace scenefile;

namespace {

// Reads a whole byte vector through ReadScene. The error pointer may be null, as some tests pass
// it; `strict` chooses between refusing anything the format forbids and accepting what can still
// be read.
bool Read(const std::vector<std::uint8_t>& bytes, SceneRecords& scene, ReadError* error, bool strict)
{
    return ReadScene(bytes.data(), bytes.size(), scene, error, strict);
}

// Stores the value little-endian, low byte first, over two existing bytes. For example, 0x0108
// becomes 0x08 then 0x01, which a reader takes as 264. The caller must keep `at + 1` inside the
// vector.
void PatchU16(std::vector<std::uint8_t>& bytes, std::size_t at, std::uint16_t value)
{
    bytes[at] = std::uint8_t(value);
    bytes[at + 1] = std::uint8_t(value >> 8);
}

// Same little-endian order over four bytes: byte i gets bits 8i to 8i+7. So 50 becomes 0x32 0 0 0,
// and 0xFFFFFFFF fills all four bytes with 0xFF.
void PatchU32(std::vector<std::uint8_t>& bytes, std::size_t at, std::uint32_t value)
{
    for (int i = 0; i < 4; ++i) bytes[at + i] = std::uint8_t(value >> (8 * i));
}

// Offset of the first object's field that follows its name, parent name and three flags.
std::size_t AfterFirstObjectFlags(const ObjectRecord& object)
{
    // The name and the parent name are each a two-byte length followed by their bytes, and the
    // three flags take two bytes each. So the result points at the object's transform, and
    // subtracting 6 gives the first flag.
    return kHeaderSize + 2 + object.name.size() + 2 + object.parent.size() + 6;
}

}  // namespace

// An empty scene writes only header fields. The count-like fields at 26, 28, 32, 34 and 38 stay
// zero. The last frame appears twice, at 30 and at 50. Bytes 40 to 49, where the feature test
// later finds its tag, stay blank when no features are set.
TEST(SceneFileLayout, EmptySceneIsSixtyNineBytesWithItsHeaderFields)
{
    SceneRecords scene;
    scene.header.lastFrame = 100;
    scene.header.frameSpeed = 30;
    scene.header.ticksPerFrame = 160;
    const std::vector<std::uint8_t> bytes = WriteScene(scene);
    ASSERT_EQ(bytes.size(), 69u);
    // The first 26 bytes must be the format's fixed magic text, which the strict reader's "magic"
    // case depends on.
    EXPECT_EQ(std::string(bytes.begin(), bytes.begin() + 26), "KORVA_GL3D EngineSceneFile");
    const auto u16 = [&](std::size_t at) { return bytes[at] | (bytes[at + 1] << 8); };
    for (std::size_t at : {26u, 28u, 32u, 34u, 38u}) EXPECT_EQ(u16(at), 0) << at;
    EXPECT_EQ(u16(30), 100);
    EXPECT_EQ(u16(50), 100);
    EXPECT_EQ(u16(52), 30);
    EXPECT_EQ(u16(54), 160);
    for (std::size_t at = 40; at < 50; ++at) EXPECT_EQ(bytes[at], ' ') << at;
    for (std::size_t at = 56; at < 69; ++at) EXPECT_EQ(bytes[at], ' ') << at;

    SceneRecords back;
    ReadError error;
    // The writer's own output must pass strict reading, and the header values must come back.
    ASSERT_TRUE(Read(bytes, back, &error, true)) << error.what;
    EXPECT_EQ(back.header.lastFrame, 100);
    EXPECT_TRUE(back.objects.empty() && back.materials.empty() && back.cameras.empty() && back.lights.empty());
}

TEST(SceneFileLayout, StillCameraIsFortySevenBytesPlusItsName)
{
    ByteWriter out;
    // 47 fixed bytes plus a name field: a two-byte length and the 8 bytes of "Camera01", 57 bytes
    // in all.
    WriteCamera(out, fixtures::StillCamera("Camera01"));
    EXPECT_EQ(out.size(), 47u + 2u + 8u);
}

TEST(SceneFileLayout, OmniLightHasNoTargetAndNoTargetKeyByte)
{
    ByteWriter omni, target;
    LightRecord light = fixtures::Omni("L");
    WriteLight(omni, light);
    // Only the kind changes between the two writes, so the size difference comes from the target
    // alone: 46 - 33 = 13.
    light.kind = LightKind::target;
    WriteLight(target, light);
    // name 3, kind 1, position 12, colour 12, intensity 4, key flag 1; a target light
    // adds its target (12) and the target key flag (1).
    EXPECT_EQ(omni.size(), 33u);
    EXPECT_EQ(target.size(), 46u);
}

TEST(SceneFileLayout, KeyBlockCountIsPendingUntilFinished)
{
    ByteWriter out;
    // Constructing a block writes a four-byte placeholder count at once, so the keys can follow
    // before their number is known. finish then overwrites those same four bytes.
    KeyBlock block(out);
    EXPECT_EQ(out.bytes(), (std::vector<std::uint8_t>{0xE7, 0x03, 0, 0}));   // 999
    out.vec3({1, 2, 3});
    block.finish(1);
    // Reading the first u32 back shows that finish(1) patched the placeholder in place, rather
    // than appending a new count after the key.
    ByteReader in(out.bytes().data(), out.size());
    std::uint32_t count = 0;
    ASSERT_TRUE(in.u32(count));
    EXPECT_EQ(count, 1u);
}

TEST(SceneFileRoundTrip, EveryRecordKindAndOptionalBlockReadsBackEqual)
{
    const SceneRecords scene = fixtures::FullScene();
    // An empty problem string means the writer's checks found nothing that would fail to read
    // back. Each record section is then compared field by field after a strict read.
    ASSERT_EQ(ProblemForWriting(scene), "");
    const std::vector<std::uint8_t> bytes = fixtures::Bytes(scene);
    SceneRecords back;
    ReadError error;
    ASSERT_TRUE(Read(bytes, back, &error, true)) << error.what << " at " << error.offset;
    EXPECT_EQ(back.header.lastFrame, scene.header.lastFrame);
    EXPECT_EQ(back.header.frameSpeed, scene.header.frameSpeed);
    EXPECT_EQ(back.header.ticksPerFrame, scene.header.ticksPerFrame);
    EXPECT_EQ(back.objects, scene.objects);
    EXPECT_EQ(back.materials, scene.materials);
    EXPECT_EQ(back.cameras, scene.cameras);
    EXPECT_EQ(back.lights, scene.lights);
}

TEST(SceneFileRoundTrip, MorphFramesFollowTheSceneFrameCountWhateverTheKeyCounts)
{
    // Key blocks of other lengths than the frame count must not change how many morph
    // frames are read: the object after the morph frames reads back intact.
    SceneRecords scene;
    scene.header.lastFrame = 5;
    ObjectRecord morph = fixtures::Triangle("Morph");
    morph.hasRotationKeys = true;
    morph.rotationKeys = {{0, 0, 1, 0.1f}, {0, 0, 1, 0.2f}};
    // MorphFrameCount(5) gives one frame per scene frame 0 to 5, which is 6, as checked below. The
    // two rotation keys deliberately number fewer than the frames.
    morph.morphFrames.assign(MorphFrameCount(5), morph.vertices);
    // Changing a vertex in the last frame makes an off-by-one in the frame count visible. It would
    // either lose this frame or shift it into the "After" record.
    morph.morphFrames.back()[2] = {7, 8, 9};
    scene.objects = {morph, fixtures::Triangle("After")};
    ASSERT_EQ(ProblemForWriting(scene), "");
    SceneRecords back;
    ReadError error;
    ASSERT_TRUE(Read(WriteScene(scene), back, &error, true)) << error.what;
    ASSERT_EQ(back.objects.size(), 2u);
    EXPECT_EQ(back.objects[0].morphFrames.size(), 6u);
    EXPECT_EQ(back.objects[0], morph);
    EXPECT_EQ(back.objects[1].name, "After");
}

TEST(SceneFileWriter, NamesLongerThanTheFormatAllowsAreCut)
{
    SceneRecords scene;
    // A 300-byte light name is accepted by the writer and cut to 127 bytes. The result still
    // passes strict reading, which would refuse anything longer.
    scene.lights.push_back(fixtures::Omni(std::string(300, 'n')));
    SceneRecords back;
    ASSERT_TRUE(Read(WriteScene(scene), back, nullptr, true));
    EXPECT_EQ(back.lights.at(0).name, std::string(127, 'n'));
}

// Embedded texture files follow their bitmap names in writing order, each as a u32 count
// and its bytes; a bitmap the list has no file for gets a count of 0. Taking the embedded
// parts out leaves exactly the record as written without them.
TEST(SceneFileWriter, EmbeddedTexturesFollowEachBitmapName)
{
    // Each case pairs a material, the texture files to embed, and the file bytes expected after
    // each bitmap name. "Fewer files than bitmaps" shows that missing entries are written as empty
    // files.
    const struct {
        const char* what;
        MaterialRecord material;
        EmbeddedTextures embedded;
        std::vector<std::string> expectedFiles;   // after each bitmap name, in order
    } cases[] = {
        {"plain", fixtures::PlainMaterial(0, "Wood", "wood.jpg"), {{'W', 'O', 'O', 'D'}}, {"WOOD"}},
        {"plain, no file given", fixtures::PlainMaterial(0, "Wood", "wood.jpg"), {}, {""}},
        {"multi, fewer files than bitmaps", fixtures::MultiMaterial(3, "Multi", 3), {{'A'}, {}}, {"A", "", ""}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        ByteWriter plain, embedded;
        WriteMaterial(plain, c.material);
        WriteMaterial(embedded, c.material, &c.embedded);
        std::vector<std::string> bitmaps;
        // Multi materials carry one bitmap per sub-material. A plain material has only its own
        // bitmap, so the list is replaced.
        for (const SubMaterialRecord& sub : c.material.subMaterials) bitmaps.push_back(sub.bitmap);
        if (!c.material.multi) bitmaps = {c.material.bitmap};
        ASSERT_EQ(bitmaps.size(), c.expectedFiles.size());
        // `rest` starts as the embedded writing. Each found file is cut out of it, so after the
        // loop it must equal the plain writing byte for byte.
        std::string rest(embedded.bytes().begin(), embedded.bytes().end());
        std::size_t at = 0;
        for (std::size_t i = 0; i < bitmaps.size(); ++i) {
            SCOPED_TRACE("bitmap " + std::to_string(i));
            // The name field as the writer lays it out: length low byte, a zero high byte, then
            // the name. This form holds for names shorter than 256 bytes, like these.
            const std::string field = std::string{char(bitmaps[i].size()), '\0'} + bitmaps[i];
            // Searching from the end of the previous match keeps bitmaps in writing order, even
            // when two sub-materials share a name.
            at = rest.find(field, at);
            ASSERT_NE(at, std::string::npos);
            at += field.size();
            const std::string& file = c.expectedFiles[i];
            // The four-byte count and the file must both fit in what is left, or the memcpy and
            // substr below would run past the string.
            ASSERT_GE(rest.size(), at + 4 + file.size());
            std::uint32_t count = 0;
            std::memcpy(&count, rest.data() + at, 4);
            EXPECT_EQ(count, file.size());
            EXPECT_EQ(rest.substr(at + 4, file.size()), file);
            // Removing the count and file puts the next bitmap name where the plain writing has
            // it.
            rest.erase(at, 4 + file.size());
        }
        EXPECT_EQ(rest, std::string(plain.bytes().begin(), plain.bytes().end()));
    }
}

TEST(SceneFileWriter, RecordsThatWouldNotReadBackAreNamed)
{
    struct Case {
        const char* what;
        std::function<void(SceneRecords&)> spoil;
        const char* expected;
    };
    // Each case spoils one field of a fresh FullScene and names a fragment the problem text must
    // contain. For example, 70000 vertices cannot be counted in the two-byte vertex count.
    const Case cases[] = {
        {"too many vertices", [](SceneRecords& s) { s.objects[0].vertices.resize(70000); }, "70000 vertices"},
        {"face out of range", [](SceneRecords& s) { s.objects[0].faces[0].c = 3; }, "face 0 uses a vertex"},
        {"texture face out of range", [](SceneRecords& s) { s.objects[0].textureFaces[0].a = 9; }, "texture face 0"},
        {"no texture vertices", [](SceneRecords& s) { s.objects[0].textureVertices.clear(); }, "no texture vertices"},
        {"missing normals", [](SceneRecords& s) { s.objects[0].vertexNormals.pop_back(); }, "vertex normals"},
        {"morph frame count", [](SceneRecords& s) { s.objects[0].morphFrames.pop_back(); }, "3 morph frames"},
        {"keys without flag", [](SceneRecords& s) { s.objects[1].scaleKeys = {{1, 1, 1}}; }, "flag is off"},
        {"eleven sub-materials", [](SceneRecords& s) { s.materials[1] = fixtures::MultiMaterial(1, "M", 11); },
         "11 sub-materials"},
        {"FOV key count", [](SceneRecords& s) { s.cameras[0].fovKeys.push_back(1); }, "5 FOV keys"},
        {"omni with target", [](SceneRecords& s) { s.lights[1].target = {1, 0, 0}; }, "omni light has no target"},
        {"long parent name", [](SceneRecords& s) { s.objects[2].parent = std::string(256, 'p'); }, "parent name"},
        {"colours without their feature", [](SceneRecords& s) { s.objects[1].vertexColours.resize(3); },
         "without the vertex colour feature"},
        {"colour count", [](SceneRecords& s) {
             // The feature bit is set first, so the only problem left is two colours for a
             // three-vertex object, not colours without their feature.
             s.header.features |= feature::kVertexColours;
             s.objects[1].vertexColours.resize(2);
         }, "vertex colours must number one per vertex"},
    };
    for (const Case& c : cases) {
        SceneRecords scene = fixtures::FullScene();
        // Every case copies FullScene again, so one case's damage never leaks into the next.
        c.spoil(scene);
        EXPECT_NE(ProblemForWriting(scene).find(c.expected), std::string::npos)
            << c.what << ": " << ProblemForWriting(scene);
    }
}

TEST(SceneFileReader, StrictReadingRejectsWhatTheFormatForbids)
{
    const SceneRecords scene = fixtures::FullScene();
    const std::vector<std::uint8_t> good = fixtures::Bytes(scene);
    struct Case {
        const char* what;
        std::function<void(std::vector<std::uint8_t>&)> spoil;
        std::size_t offset;
    };
    // The first flag of the first object sits six bytes before the field after the flags. Writing
    // 2 there breaks the rule that flags are 0 or 1.
    const std::size_t firstFlag = AfterFirstObjectFlags(scene.objects[0]) - 6;
    const Case cases[] = {
        {"magic", [](auto& b) { b[0] = 'X'; }, 0},
        {"last frame copy", [](auto& b) { PatchU16(b, kLastFrameCopyAt, 7); }, kLastFrameCopyAt},
        {"flag value 2", [&](auto& b) { PatchU16(b, firstFlag, 2); }, firstFlag},
        {"trailing bytes", [](auto& b) { b.push_back(0); }, good.size()},
    };
    for (const Case& c : cases) {
        std::vector<std::uint8_t> bytes = good;
        c.spoil(bytes);
        SceneRecords back;
        ReadError error;
        EXPECT_FALSE(Read(bytes, back, &error, true)) << c.what;
        EXPECT_EQ(error.offset, c.offset) << c.what << ": " << error.what;
        // Tolerant reading must accept all four cases. The flag is taken as set, and the magic,
        // the copied last frame and trailing bytes are not enforced.
        EXPECT_TRUE(Read(bytes, back, &error, false)) << c.what << " is tolerated: " << error.what;
    }
}

TEST(SceneFileReader, StrictReadingRejectsEmptyNamesAndMissingTextureVertices)
{
    SceneRecords unnamed;
    unnamed.lights.push_back(fixtures::Omni(""));
    SceneRecords unmapped;
    unmapped.objects.push_back(fixtures::Triangle("Bare"));
    // Removing the texture faces, faces and face normals together leaves the texture vertices as
    // the only missing part for strict reading to notice.
    unmapped.objects[0].textureVertices.clear();
    unmapped.objects[0].textureFaces.clear();
    unmapped.objects[0].faces.clear();
    unmapped.objects[0].faceNormals.clear();
    for (const SceneRecords* scene : {&unnamed, &unmapped}) {
        SceneRecords back;
        ReadError error;
        const std::vector<std::uint8_t> bytes = WriteScene(*scene);
        EXPECT_FALSE(Read(bytes, back, &error, true));
        // Both faults lie inside a record, so the strict error points at or after the header.
        EXPECT_GE(error.offset, kHeaderSize);
        EXPECT_TRUE(Read(bytes, back, &error, false)) << error.what;
    }
}

TEST(SceneFileReader, ValuesThatWouldMisleadAnyReaderAreRejectedWithTheirOffset)
{
    const SceneRecords scene = fixtures::FullScene();
    const std::vector<std::uint8_t> good = fixtures::Bytes(scene);
    const ObjectRecord& first = scene.objects[0];
    // 28 bytes of transform follow the flags, then the vertex count.
    const std::size_t vertexCountAt = AfterFirstObjectFlags(first) + 28;
    // The counts and morph flag take 6 bytes, then 12 bytes per vertex, to reach the first face.
    const std::size_t facesAt = vertexCountAt + 6 + 12 * first.vertices.size();
    // 8 bytes per face, a four-byte texture vertex count, and 12 bytes per texture vertex lead to
    // the first texture face.
    const std::size_t texturesAt = facesAt + 8 * first.faces.size() + 4 + 12 * first.textureVertices.size();
    struct Case {
        const char* what;
        std::function<void(std::vector<std::uint8_t>&)> spoil;
        std::size_t offset;
        const char* message;
    };
    // Face indices are two-byte values, so +4 is the third index. Texture face indices are
    // four-byte values, so +8 is the third. Both errors are reported at the start of the face
    // table. The object-count case has offset 0, so only its message is checked.
    const Case cases[] = {
        {"face index", [&](auto& b) { PatchU16(b, facesAt + 4, 3); }, facesAt, "face 0 uses vertex 3 of 3"},
        {"texture face index", [&](auto& b) { PatchU32(b, texturesAt + 8, 50); }, texturesAt,
         "texture face 0 uses texture vertex 50 of 3"},
        {"name over 255", [](auto& b) { PatchU16(b, kHeaderSize, 0x0108); }, kHeaderSize, "264 bytes long"},
        {"vertex count far past the end", [&](auto& b) { PatchU16(b, vertexCountAt, 0xFFFF); }, vertexCountAt + 6,
         "vertices (65535) run past the end"},
        {"object count far past the end", [](auto& b) { PatchU16(b, kObjectCountAt, 0xFFFF); }, 0, "object "},
    };
    for (const Case& c : cases) {
        std::vector<std::uint8_t> bytes = good;
        c.spoil(bytes);
        SceneRecords back;
        ReadError error;
        // Tolerant reading is used, so each of these values must be refused even by the lenient
        // path.
        ASSERT_FALSE(Read(bytes, back, &error, false)) << c.what;
        EXPECT_NE(error.what.find(c.message), std::string::npos) << c.what << ": " << error.what;
        // An offset of 0 in the table means no offset is checked.
        if (c.offset) {
            EXPECT_EQ(error.offset, c.offset) << c.what << ": " << error.what;
        }
    }
}

TEST(SceneFileReader, HugeKeyCountFailsWithoutReservingMemory)
{
    SceneRecords scene;
    scene.lights.push_back(fixtures::Omni("L"));
    scene.lights[0].hasPositionKeys = true;
    std::vector<std::uint8_t> bytes = WriteScene(scene);
    // The light has its key flag on and no keys, so the file ends with that block's four-byte
    // count. Patching it to the largest u32 asks for keys the file cannot hold.
    PatchU32(bytes, bytes.size() - 4, 0xFFFFFFFF);   // the empty key block's count
    SceneRecords back;
    ReadError error;
    ASSERT_FALSE(Read(bytes, back, &error, false));
    EXPECT_NE(error.what.find("position keys (4294967295) run past the end"), std::string::npos) << error.what;
    // The error lies where the keys would begin, which is the end of the file. The count is judged
    // against the bytes left, not by reserving space for it first.
    EXPECT_EQ(error.offset, bytes.size());
}

TEST(SceneFileReader, NamesOfOneHundredTwentySevenBytesAreRead)
{
    SceneRecords scene;
    // 127 bytes is the longest name the writer keeps, so every name kind at that length must pass
    // strict reading unchanged.
    scene.objects.push_back(fixtures::Triangle(std::string(127, 'o'), std::string(127, 'p')));
    scene.materials.push_back(fixtures::PlainMaterial(0, std::string(127, 'm'), std::string(127, 'b')));
    scene.cameras.push_back(fixtures::StillCamera(std::string(127, 'c')));
    SceneRecords back;
    ReadError error;
    ASSERT_TRUE(Read(WriteScene(scene), back, &error, true)) << error.what;
    EXPECT_EQ(back.objects, scene.objects);
    EXPECT_EQ(back.materials, scene.materials);
    EXPECT_EQ(back.cameras, scene.cameras);
}

// A name longer than the format's 127 bytes (up to 255, as older files may hold) and a
// flag byte above 1 break the format but not the reading: only strict reading refuses
// them; a tolerant reader takes the flag as set and notes it.
TEST(SceneFileReader, LongNamesAndFlagBytesAboveOneAreToleratedOutsideStrictReading)
{
    SceneRecords scene;
    scene.lights.push_back(fixtures::Omni("L"));
    scene.lights[0].hasPositionKeys = true;
    scene.lights[0].positionKeys = {{1, 2, 3}};
    const std::vector<std::uint8_t> good = WriteScene(scene);
    std::vector<std::uint8_t> longName = good;
    // The three bytes removed are the light's name field: a two-byte length and "L". They are
    // replaced with a 200-byte name.
    longName.erase(longName.begin() + kHeaderSize, longName.begin() + kHeaderSize + 3);
    std::vector<std::uint8_t> name(2 + 200, 'n');
    name[0] = 200, name[1] = 0;
    longName.insert(longName.begin() + kHeaderSize, name.begin(), name.end());
    std::vector<std::uint8_t> flagTwo = good;
    // The light's name (3), kind (1), position (12), colour (12) and intensity (4) come before its
    // position key flag.
    const std::size_t flagAt = kHeaderSize + 3 + 1 + 12 + 12 + 4;
    // Checking the byte is 1 first shows the offset really lands on the flag before it is changed.
    ASSERT_EQ(flagTwo.at(flagAt), 1);
    flagTwo[flagAt] = 2;

    SceneRecords back;
    ReadError error;
    EXPECT_FALSE(Read(longName, back, &error, true));
    EXPECT_NE(error.what.find("200 bytes long (at most 127)"), std::string::npos) << error.what;
    // Tolerant reading keeps the whole 200-byte name rather than cutting it.
    ASSERT_TRUE(Read(longName, back, &error, false)) << error.what;
    EXPECT_EQ(back.lights.at(0).name, std::string(200, 'n'));

    EXPECT_FALSE(Read(flagTwo, back, &error, true));
    EXPECT_EQ(error.offset, flagAt);
    // A RecordReader is used directly so its notes can be inspected. With no objects, materials or
    // cameras written, the light is read right after the header.
    RecordReader reader(flagTwo.data(), flagTwo.size());
    scenefile::Header header;
    scenefile::LightRecord light;
    ASSERT_TRUE(reader.readHeader(header));
    ASSERT_TRUE(reader.readLight(0, light)) << reader.error().what;
    // A flag byte of 2 counts as set, so the following key block is read and the one key comes
    // back.
    EXPECT_TRUE(light.hasPositionKeys);
    EXPECT_EQ(light.positionKeys, scene.lights[0].positionKeys);
    // Exactly one note is recorded, at the flag's offset, naming the odd value.
    ASSERT_EQ(reader.notes().size(), 1u);
    EXPECT_EQ(reader.notes()[0].offset, flagAt);
    EXPECT_NE(reader.notes()[0].what.find("the position key flag is 2"), std::string::npos) << reader.notes()[0].what;
}

TEST(SceneFileReader, EveryPrefixOfAFileIsRejectedInsideTheBytes)
{
    for (const SceneRecords& scene : {fixtures::FullScene(), fixtures::ColouredScene()}) {
    const std::vector<std::uint8_t> bytes = fixtures::Bytes(scene);
    // Every length from 0 up to one byte short of the file must fail. Offsets past `size` would
    // mean the reader trusted bytes it does not have.
    for (std::size_t size = 0; size < bytes.size(); ++size) {
        // A copy of exactly size bytes, so a read past its end is caught by the sanitizer.
        std::vector<std::uint8_t> prefix(bytes.begin(), bytes.begin() + std::ptrdiff_t(size));
        SceneRecords back;
        ReadError error;
        ASSERT_FALSE(ReadScene(prefix.data(), prefix.size(), back, &error, false)) << size;
        EXPECT_LE(error.offset, size) << size << ": " << error.what;
        EXPECT_FALSE(error.what.empty());
    }
    }
}

// A file whose bytes come in a piece at a time, up to where it ends (sooner than its size
// said when it is cut short): a byte not yet asked for holds garbage, so a reader that read
// one before asking would read something else.
class PieceByPiece : public ByteSource {
public:
    // The buffer has the whole file's size but starts filled with 0xEE. A byte becomes real only
    // once ready() has copied it in.
    PieceByPiece(const std::vector<std::uint8_t>& file, std::size_t piece, std::size_t endsAt)
        : file_(file), piece_(piece), endsAt_(endsAt), bytes_(file.size(), 0xEE)
    {
    }
    std::size_t ready(std::size_t count) override
    {
        // Rounds the request up to whole pieces. For example, with piece 7 a count of 10 wants 14
        // bytes.
        const std::size_t wanted = (count + piece_ - 1) / piece_ * piece_;
        // The result never shrinks below what is already ready and never exceeds where the file
        // ends or its size. With endsAt 12, that request of 14 stops at 12.
        const std::size_t now = std::max(ready_, std::min({wanted, endsAt_, file_.size()}));
        // Only the newly ready range is copied, so bytes past the returned count stay filler.
        std::copy(file_.begin() + std::ptrdiff_t(ready_), file_.begin() + std::ptrdiff_t(now),
                  bytes_.begin() + std::ptrdiff_t(ready_));
        ready_ = now;
        return ready_;
    }
    // Passes the full-size buffer together with this object as the source, so the reader must call
    // ready() before reading any byte.
    bool read(SceneRecords& scene, ReadError& error, bool strict)
    {
        return ReadScene(bytes_.data(), bytes_.size(), scene, &error, strict, this);
    }

private:
    // A reference, so the vector given to the constructor must outlive this object.
    const std::vector<std::uint8_t>& file_;
    std::size_t piece_, endsAt_;
    std::vector<std::uint8_t> bytes_;
    // How many bytes from the start hold real file content.
    std::size_t ready_ = 0;
};

TEST(SceneFileReader, BytesComingInPieceByPieceReadAsTheWholeFileDoes)
{
    const SceneRecords scene = fixtures::FullScene();
    const std::vector<std::uint8_t> bytes = fixtures::Bytes(scene);
    // Piece sizes of one byte, an odd size, a larger size and the whole file all read strictly to
    // the same records.
    for (std::size_t piece : {std::size_t(1), std::size_t(7), std::size_t(64), bytes.size()}) {
        SCOPED_TRACE(piece);
        PieceByPiece file(bytes, piece, bytes.size());
        SceneRecords back;
        ReadError error;
        ASSERT_TRUE(file.read(back, error, true)) << error.what << " at " << error.offset;
        EXPECT_EQ(back.objects, scene.objects);
        EXPECT_EQ(back.materials, scene.materials);
        EXPECT_EQ(back.cameras, scene.cameras);
        EXPECT_EQ(back.lights, scene.lights);
    }
    // Cut short anywhere, it is rejected where it ends, as a file of that size would be.
    for (std::size_t endsAt = 0; endsAt < bytes.size(); ++endsAt) {
        // Each cut is fed in pieces of 7 bytes. The error text and offset must match those from
        // reading a plain prefix of `endsAt` bytes.
        PieceByPiece file(bytes, 7, endsAt);
        SceneRecords back, whole;
        ReadError error, expected;
        ASSERT_FALSE(file.read(back, error, false)) << endsAt;
        ASSERT_FALSE(ReadScene(bytes.data(), endsAt, whole, &expected, false)) << endsAt;
        EXPECT_EQ(error.what, expected.what) << endsAt;
        EXPECT_EQ(error.offset, expected.offset) << endsAt;
    }
}

// A show edited while it plays: the file is rewritten in place (cut to nothing, then
// written again) while the engine holds its bytes. They stay the bytes it read.
TEST(SceneFileBytes, BytesSurviveTheFileBeingCutAfterOpening)
{
    TempDir dir;
    const std::string path = (dir / "scene.vek").string();
    const std::vector<std::uint8_t> bytes = fixtures::Bytes(fixtures::FullScene());
    // The file is written whole before it is opened, so the open sees the complete bytes.
    ASSERT_TRUE(WriteFileAtomically(path, bytes));
    FileBytes file;
    ASSERT_TRUE(file.open(path));
    // The file is cut to zero bytes after open returned. The size and content checks below show
    // FileBytes still holds what it read.
    ASSERT_EQ(truncate(path.c_str(), 0), 0);
    ASSERT_EQ(file.size(), bytes.size());
    EXPECT_EQ(std::memcmp(file.data(), bytes.data(), bytes.size()), 0);
}

// Files that never end, or are not files, are refused before a byte is read.
TEST(SceneFileBytes, OnlyRegularFilesAreRead)
{
    TempDir dir;
    std::filesystem::create_directory(dir / "folder.vek");
    // A named pipe with owner read and write permission, next to a directory that also ends in
    // .vek.
    ASSERT_EQ(mkfifo((dir / "pipe.vek").c_str(), 0600), 0);
    // None of these is a regular file: a device, a directory, and a FIFO. Each open must fail, put
    // the path in its error, and leave the size 0.
    for (const std::string& path : {std::string("/dev/zero"), (dir / "folder.vek").string(), (dir / "pipe.vek").string()}) {
        FileBytes file;
        std::string error;
        EXPECT_FALSE(file.open(path, &error)) << path;
        EXPECT_NE(error.find(path), std::string::npos) << error;
        EXPECT_EQ(file.size(), 0u);
    }
}

TEST(SceneFileBytes, EmptyAndFullFilesReadTheirBytes)
{
    // mkstemp replaces the trailing Xs with a unique name and creates the file empty.
    char path[] = "/tmp/vekscenebytes-XXXXXX";
    const int descriptor = mkstemp(path);
    ASSERT_GE(descriptor, 0);
    close(descriptor);
    FileBytes file;
    // An empty file opens successfully with size 0.
    ASSERT_TRUE(file.open(path));
    EXPECT_EQ(file.size(), 0u);
    const std::vector<std::uint8_t> bytes = fixtures::Bytes(fixtures::FullScene());
    ASSERT_TRUE(WriteFileAtomically(path, bytes));
    // Opening the same FileBytes object again picks up the new contents.
    ASSERT_TRUE(file.open(path));
    ASSERT_EQ(file.size(), bytes.size());
    EXPECT_EQ(std::memcmp(file.data(), bytes.data(), bytes.size()), 0);
    std::remove(path);
    // Once the file is removed, opening fails.
    EXPECT_FALSE(file.open(path));
}

// Feature bits count only with their tag in the padding: a plain file that happens to carry
// something at 38 reads as plain, a file asking for a bit unknown here is refused.
TEST(SceneFileFeatures, BitsAreWrittenWithTheirTagAndReadOnlyWithIt)
{
    SceneRecords scene = fixtures::FullScene();
    scene.header.features = feature::kOrientationKeys | feature::kTrueView;
    for (CameraRecord& camera : scene.cameras)
        for (AxisAngle& key : camera.rotationKeys) key = {0, 0, 0, 1};
    for (ObjectRecord& object : scene.objects)
        for (AxisAngle& key : object.rotationKeys) key = {0, 0.6f, 0, 0.8f};
    std::vector<std::uint8_t> bytes = fixtures::Bytes(scene);
    EXPECT_EQ(std::string(bytes.begin() + 40, bytes.begin() + 50), "vekfeature");
    // The two feature bits written together give 3 at byte 38, with the tag at 40.
    EXPECT_EQ(bytes[38], 3);
    SceneRecords back;
    ReadError error;
    ASSERT_TRUE(Read(bytes, back, &error, true)) << error.what;
    EXPECT_EQ(back.header.features, scene.header.features);
    EXPECT_EQ(back.objects, scene.objects);

    struct Case {
        const char* what;
        std::uint16_t bits;
        bool tagged;
        bool reads;
        std::uint16_t features;
    };
    // All bits set without the tag read as no features. A known bit with the tag reads as itself.
    // Bit 15 with the tag is refused at the features field, in both reading modes.
    for (const Case& c : {Case{"untagged bits", 0xFFFF, false, true, 0},
                          Case{"known bits", feature::kTrueView, true, true, feature::kTrueView},
                          Case{"unknown bit", 1u << 15, true, false, 0}}) {
        std::vector<std::uint8_t> patched = fixtures::Bytes(fixtures::FullScene());
        PatchU16(patched, kFeaturesAt, c.bits);
        // Copies the tag into its place in the header. Without it, the header keeps the writer's
        // blank bytes.
        if (c.tagged) std::memcpy(patched.data() + kFeatureTagAt, kFeatureTag, kFeatureTagSize);
        for (bool strict : {false, true}) {
            SceneRecords read;
            ReadError why;
            EXPECT_EQ(Read(patched, read, &why, strict), c.reads) << c.what;
            if (c.reads) {
                EXPECT_EQ(read.header.features, c.features) << c.what;
            } else {
                EXPECT_EQ(why.offset, kFeaturesAt) << c.what;
            }
        }
    }
}

TEST(SceneFileFeatures, StrictReadingWantsUnitQuaternionsForOrientationKeys)
{
    SceneRecords scene = fixtures::FullScene();
    scene.header.features = feature::kOrientationKeys;
    ASSERT_FALSE(scene.objects.empty());
    ObjectRecord& object = scene.objects.front();
    object.hasRotationKeys = true;
    object.rotationKeys.assign(MorphFrameCount(scene.header.lastFrame), AxisAngle{0, 0, 0, 1});
    // A key of length 2 breaks the unit-length rule that strict reading checks, while tolerant
    // reading still accepts it.
    object.rotationKeys.back() = {0, 0, 0, 2};
    for (CameraRecord& camera : scene.cameras)
        for (AxisAngle& key : camera.rotationKeys) key = {0, 0, 0, 1};
    const std::vector<std::uint8_t> bytes = fixtures::Bytes(scene);
    SceneRecords back;
    ReadError error;
    EXPECT_FALSE(Read(bytes, back, &error, true));
    EXPECT_NE(error.what.find("not a unit quaternion"), std::string::npos) << error.what;
    EXPECT_TRUE(Read(bytes, back, &error, false)) << error.what;
}

// Vertex colours end an object record only in a file with their feature bit: a file without
// it (anyone's, or ours without colours) keeps the plain layout byte for byte, and a file
// with it carries a flag byte per object and the colours of the objects that have them.
TEST(SceneFileFeatures, VertexColoursEndTheirObjectsOnlyWithTheirBit)
{
    // One triangle (V 3, F 1, T 3) named "A": 56 bytes of header, then its record: names
    // 3 + 2, flags 6, transform 28, counts and morph flag 6, vertices 36, faces 8, T 4,
    // texture vertices 36, texture faces 12, face normals 12, vertex normals 36, material 2.
    constexpr std::size_t kPlainSize = 56 + 191;
    SceneRecords plain;
    plain.objects = {fixtures::Triangle("A")};
    // The bit alone, with no object carrying colours, already adds one flag byte per object.
    SceneRecords uncoloured = plain;   // the bit, but no object with colours
    uncoloured.header.features = feature::kVertexColours;
    SceneRecords coloured = uncoloured;
    coloured.objects[0].vertexColours = {{1, 0, 0, 1}, {0, 1, 0, 0.5f}, {0, 0, 1, 0}};
    const struct {
        const char* what;
        const SceneRecords& scene;
        std::size_t size;
    } cases[] = {{"plain", plain, kPlainSize},
                 {"bit without colours", uncoloured, kPlainSize + 1},
                 {"coloured", coloured, kPlainSize + 1 + 3 * 16},
                 {"every record kind", fixtures::ColouredScene(), 0}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        ASSERT_EQ(ProblemForWriting(c.scene), "");
        const std::vector<std::uint8_t> bytes = fixtures::Bytes(c.scene);
        if (c.size) {
            EXPECT_EQ(bytes.size(), c.size);
        }
        SceneRecords back;
        ReadError error;
        ASSERT_TRUE(Read(bytes, back, &error, true)) << error.what;
        EXPECT_EQ(back.header.features, c.scene.header.features);
        EXPECT_EQ(back.objects, c.scene.objects);
        // Comparing materials and lights shows the colour bytes did not shift the later sections.
        EXPECT_EQ(back.materials, c.scene.materials) << "the sections after the objects are found where they are";
        EXPECT_EQ(back.lights, c.scene.lights);
    }
    // The same bytes without the tag are someone else's file: the flag bytes would be taken
    // for the next record, so the file does not read as the coloured scene.
    std::vector<std::uint8_t> untagged = fixtures::Bytes(fixtures::ColouredScene());
    // Blanking the tag with spaces leaves the feature bits untrusted. The read must then fail or
    // give objects other than the coloured ones.
    std::memset(untagged.data() + kFeatureTagAt, ' ', kFeatureTagSize);
    SceneRecords back;
    EXPECT_FALSE(Read(untagged, back, nullptr, false) && back.objects == fixtures::ColouredScene().objects);
}

TEST(SceneFileReader, VertexColoursRunningPastTheEndAreNamed)
{
    SceneRecords scene = fixtures::ColouredScene();
    // Only the first coloured object is kept, so its three colours are the last bytes of the file.
    scene.objects.resize(1);
    scene.materials.clear();
    scene.cameras.clear();
    scene.lights.clear();
    std::vector<std::uint8_t> bytes = fixtures::Bytes(scene);
    // Removing one byte leaves the colour block one byte short of the three colours it declares.
    bytes.resize(bytes.size() - 1);
    SceneRecords back;
    ReadError error;
    ASSERT_FALSE(Read(bytes, back, &error, false));
    EXPECT_NE(error.what.find("vertex colours (3) run past the end"), std::string::npos) << error.what;
    // The error points at the start of the colours: the original size minus the three Rgba values.
    EXPECT_EQ(error.offset, bytes.size() + 1 - 3 * sizeof(Rgba));
}

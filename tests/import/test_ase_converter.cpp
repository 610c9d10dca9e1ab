// The ASE converter: the bytes it writes for a scene laid out as 3ds Max writes it, and
// how each block kind and its edge cases come out in the records read back.
#include "AseTestSupport.h"
#include "TempDir.h"
#include "VEK_Scene.h"
#include "vekPlatform.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>

#include <regex>

using namespace asetest;
using scenefile::ByteWriter;
using scenefile::Vec3;

namespace {

// ---- small scenes ------------------------------------------------------------------------

std::string AseScene(const std::string& body, int lastFrame = 2, int ticksPerFrame = 160)
{
    return "*3DSMAX_ASCIIEXPORT\t200\n"
           "*COMMENT \"AsciiExport Version  2,00\"\n"
           "*SCENE {\n"
           "\t*SCENE_FILENAME \"test.max\"\n"
           "\t*SCENE_FIRSTFRAME 0\n"
           "\t*SCENE_LASTFRAME " + std::to_string(lastFrame) + "\n"
           "\t*SCENE_FRAMESPEED 30\n"
           "\t*SCENE_TICKSPERFRAME " + std::to_string(ticksPerFrame) + "\n"
           "}\n" + body;
}

// A one-triangle object: beforeTransform goes between its name and its NODE_TM (where
// NODE_PARENT stands), afterMesh after its MESH block, then tail.
std::string AseObject(const std::string& name, const std::string& beforeTransform = "", const std::string& afterMesh = "",
                   const std::string& tail = "\t*MATERIAL_REF 0\n", const std::string& nodeName = "")
{
    return "*GEOMOBJECT {\n"
           "\t*NODE_NAME \"" + name + "\"\n" + beforeTransform +
           "\t*NODE_TM {\n"
           "\t\t*NODE_NAME \"" + (nodeName.empty() ? name : nodeName) + "\"\n"
           "\t\t*TM_POS 1.0000\t2.0000\t3.0000\n"
           "\t\t*TM_ROTAXIS 0.0000\t0.0000\t1.0000\n"
           "\t\t*TM_ROTANGLE 0.2500\n"
           "\t}\n"
           "\t*MESH {\n"
           "\t\t*TIMEVALUE 0\n"
           "\t\t*MESH_NUMVERTEX 3\n"
           "\t\t*MESH_NUMFACES 1\n"
           "\t\t*MESH_VERTEX_LIST {\n"
           "\t\t\t*MESH_VERTEX    0\t0.0000\t0.0000\t0.0000\n"
           "\t\t\t*MESH_VERTEX    1\t1.0000\t0.0000\t0.0000\n"
           "\t\t\t*MESH_VERTEX    2\t0.0000\t1.0000\t0.0000\n"
           "\t\t}\n"
           "\t\t*MESH_FACE_LIST {\n"
           "\t\t\t*MESH_FACE    0:    A:    0 B:    1 C:    2 AB:    1 BC:    1 CA:    0\t *MESH_SMOOTHING 1 \t*MESH_MTLID 0\n"
           "\t\t}\n"
           "\t\t*MESH_NUMTVERTEX 1\n"
           "\t\t*MESH_TVERTLIST {\n"
           "\t\t\t*MESH_TVERT 0\t0.5000\t0.2500\t0.0000\n"
           "\t\t}\n"
           "\t\t*MESH_NUMTVFACES 1\n"
           "\t\t*MESH_TFACELIST {\n"
           "\t\t\t*MESH_TFACE 0\t0\t0\t0\n"
           "\t\t}\n"
           "\t}\n" + afterMesh + tail + "}\n";
}

std::string Track(const std::string& kind, const std::vector<std::string>& samples)
{
    std::string text = "\t\t*CONTROL_" + kind + "_TRACK {\n";
    for (const auto& sample : samples) text += "\t\t\t*CONTROL_" + kind + "_SAMPLE " + sample + "\n";
    return text + "\t\t}\n";
}

std::string Animation(const std::string& node, const std::string& tracks)
{
    return "\t*TM_ANIMATION {\n\t\t*NODE_NAME \"" + node + "\"\n" + tracks + "\t}\n";
}

// A mesh animation of the triangle: one mesh per time, its vertices lifted to z.
std::string MeshAnimation(const std::vector<std::pair<int, float>>& timesAndHeights)
{
    std::string text = "\t*MESH_ANIMATION {\n";
    for (const auto& [time, z] : timesAndHeights) {
        char height[32];
        std::snprintf(height, sizeof height, "%.4f", z);
        text += "\t\t*MESH {\n\t\t\t*TIMEVALUE " + std::to_string(time) +
                "\n\t\t\t*MESH_NUMVERTEX 3\n\t\t\t*MESH_NUMFACES 1\n\t\t\t*MESH_VERTEX_LIST {\n";
        for (int i = 0; i < 3; ++i)
            text += "\t\t\t\t*MESH_VERTEX    " + std::to_string(i) + "\t" + (i == 1 ? "1.0000" : "0.0000") + "\t" +
                    (i == 2 ? "1.0000" : "0.0000") + "\t" + height + "\n";
        text += "\t\t\t}\n\t\t}\n";
    }
    return text + "\t}\n";
}

std::string AseMaterial(int index, const std::string& name, const std::string& inside,
                     const std::string& materialClass = "Standard", const std::string& selfIllumination = "0.2500")
{
    return "\t*MATERIAL " + std::to_string(index) + " {\n"
           "\t\t*MATERIAL_NAME \"" + name + "\"\n"
           "\t\t*MATERIAL_CLASS \"" + materialClass + "\"\n"
           "\t\t*MATERIAL_AMBIENT 0.1000\t0.1000\t0.1000\n"
           "\t\t*MATERIAL_DIFFUSE 0.5000\t0.5000\t0.5000\n"
           "\t\t*MATERIAL_SPECULAR 0.9000\t0.9000\t0.9000\n"
           "\t\t*MATERIAL_SHINE 0.1000\n"
           "\t\t*MATERIAL_SHINESTRENGTH 0.2000\n"
           "\t\t*MATERIAL_TRANSPARENCY 0.3000\n"
           "\t\t*MATERIAL_WIRESIZE 1.0000\n"
           "\t\t*MATERIAL_SELFILLUM " + selfIllumination + "\n" + inside + "\t}\n";
}

std::string Bitmap(const std::string& path)
{
    return "\t\t*MAP_DIFFUSE {\n\t\t\t*MAP_CLASS \"Bitmap\"\n\t\t\t*BITMAP \"" + path +
           "\"\n\t\t\t*BITMAP_FILTER Pyramidal\n\t\t}\n";
}

std::string MaterialList(const std::vector<std::string>& materials)
{
    std::string text = "*MATERIAL_LIST {\n\t*MATERIAL_COUNT " + std::to_string(materials.size()) + "\n";
    for (const auto& material : materials) text += material;
    return text + "}\n";
}

std::string SubMaterials(int count, bool withBitmaps = true)
{
    std::string text = "\t\t*NUMSUBMTLS " + std::to_string(count) + "\n";
    for (int j = 0; j < count; ++j) {
        text += "\t\t*SUBMATERIAL " + std::to_string(j) + " {\n\t\t\t*MATERIAL_NAME \"Sub" + std::to_string(j) +
                "\"\n\t\t\t*MATERIAL_CLASS \"Standard\"\n\t\t\t*MATERIAL_SHINE 0." + std::to_string(j + 1) +
                "\n\t\t\t*MATERIAL_SELFILLUM 0.7500\n";
        if (withBitmaps) text += Bitmap("maps\\sub" + std::to_string(j) + ".jpg");
        text += "\t\t}\n";
    }
    return text;
}

std::string AseCamera(const std::string& name, const std::string& inside, bool withTarget = true)
{
    std::string text = "*CAMERAOBJECT {\n\t*NODE_NAME \"" + name + "\"\n\t*CAMERA_TYPE " +
                       (withTarget ? "Target" : "Free") + "\n"
                       "\t*NODE_TM {\n\t\t*NODE_NAME \"" + name + "\"\n"
                       "\t\t*TM_ROW0 1.0000\t0.0000\t0.0000\n"
                       "\t\t*TM_ROW1 0.0000\t0.0000\t1.0000\n"
                       "\t\t*TM_ROW2 0.0000\t-1.0000\t0.0000\n"
                       "\t\t*TM_POS 0.0000\t-50.0000\t0.0000\n"
                       "\t\t*TM_ROTAXIS 1.0000\t0.0000\t0.0000\n"
                       "\t\t*TM_ROTANGLE 1.5708\n\t}\n";
    if (withTarget)
        text += "\t*NODE_TM {\n\t\t*NODE_NAME \"" + name + ".Target\"\n\t\t*TM_POS 0.0000\t0.0000\t0.0000\n\t}\n";
    return text + inside + "}\n";
}

std::string CameraSettings(int time, const std::string& fov, const std::string& distance, const char* indent = "\t")
{
    const std::string in(indent);
    return in + "*CAMERA_SETTINGS {\n" + in + "\t*TIMEVALUE " + std::to_string(time) + "\n" + in +
           "\t*CAMERA_FOV " + fov + "\n" + in + "\t*CAMERA_TDIST " + distance + "\n" + in + "}\n";
}

std::string AseLight(const std::string& name, const std::string& type, const std::string& inside = "")
{
    std::string text = "*LIGHTOBJECT {\n\t*NODE_NAME \"" + name + "\"\n\t*LIGHT_TYPE " + type + "\n"
                       "\t*NODE_TM {\n\t\t*NODE_NAME \"" + name + "\"\n\t\t*TM_POS 1.0000\t2.0000\t3.0000\n\t}\n";
    if (type == "Target")
        text += "\t*NODE_TM {\n\t\t*NODE_NAME \"" + name + ".Target\"\n\t\t*TM_POS 4.0000\t5.0000\t6.0000\n\t}\n";
    return text + "\t*LIGHT_SETTINGS {\n\t\t*LIGHT_COLOR 0.2000\t0.4000\t0.6000\n\t\t*LIGHT_INTENS 1.5000\n\t}\n" +
           inside + "}\n";
}

void ExpectVec3(const Vec3& actual, float x, float y, float z, const std::string& what)
{
    EXPECT_EQ(actual, (Vec3{x, y, z})) << what << ": " << actual.x << " " << actual.y << " " << actual.z;
}

// ---- the bytes of everything.ase, field by field ----------------------------------------

void Vec(ByteWriter& out, const char* x, const char* y, const char* z)
{
    out.f32(F(x));
    out.f32(F(y));
    out.f32(F(z));
}

// Orientation keys are computed, not parsed: their floats are compared within a rounding
// step (the offsets of their first bytes are kept here).
std::vector<std::size_t> orientationFloats;

void Orientation(ByteWriter& out, double x, double y, double z, double w)
{
    for (const double value : {x, y, z, w}) {
        orientationFloats.push_back(out.size());
        out.f32(float(value));
    }
}

// A material's surface as the converter stores it (colours as 1 - c, for the loader to
// invert; the ambient lit by the scene's ambient light, black in the fixture), from the
// file's values. Max's glossiness g gives the exponent 2^(10 g), written divided by 100.
void StoredSurface(ByteWriter& out, std::array<float, 3> diffuse, std::array<float, 3> specular, float specularLevel,
                   float glossiness, float transparency, float wireSize)
{
    out.f32(1.0f), out.f32(1.0f), out.f32(1.0f);
    for (float c : diffuse) out.f32(1.0f - c);
    for (float c : specular) out.f32(1.0f - std::min(c * specularLevel, 1.0f));
    out.f32(0.0f);   // one-sided
    out.f32(std::min(std::pow(2.0f, 10.0f * glossiness), 127.0f) / 100.0f);
    out.f32(1.0f - transparency);
    out.f32(wireSize);
}

std::vector<std::uint8_t> ExpectedEverythingBytes()
{
    orientationFloats.clear();
    ByteWriter out;
    out.raw("KORVA_GL3D EngineSceneFile", 26);
    out.u16(2);   // objects
    out.u16(1);   // cameras
    out.u16(2);   // last frame copy
    out.u16(3);   // materials: the list's two and Child's wireframe colour
    out.u16(2);   // lights
    out.u16(3);   // the last key block's count: Omni01's position keys, one per frame
    out.u16(7);   // features: orientation keys, true view, true materials
    out.raw("vekfeature", 10);
    out.u16(2);
    out.u16(30);
    out.u16(160);

    // Tri: three tracks, material 1.
    out.name("Tri");
    out.name("");
    out.u16(1), out.u16(1), out.u16(1);
    Vec(out, "1.0000", "2.0000", "3.0000");
    Vec(out, "0.0000", "0.0000", "1.0000");
    out.f32(F("0.5000"));
    out.u16(3), out.u16(1), out.u16(0);
    Vec(out, "0", "0", "0"), Vec(out, "10.0000", "0", "0"), Vec(out, "0", "10.0000", "0");
    out.u16(0), out.u16(1), out.u16(2), out.u16(1);
    out.u32(3);   // v turned over: the engine's runs down the picture
    Vec(out, "0", "1.0000", "0"), Vec(out, "1.0000", "1.0000", "0"), Vec(out, "0", "0", "0");
    out.u32(0), out.u32(1), out.u32(2);
    Vec(out, "0", "0", "1.0000");
    Vec(out, "0", "0", "1.0000"), Vec(out, "0", "0", "1.0000"), Vec(out, "0.0000", "0.7071", "0.7071");
    out.u16(1);
    out.u32(3);
    Vec(out, "1.0000", "2.0000", "3.0000"), Vec(out, "1.5000", "2.0000", "3.0000"), Vec(out, "2.0000", "2.0000", "3.0000");
    // Every track has a key per frame; rotations are orientations from the rest rows
    // (identity): 0.5 clockwise about z, then 0.1 back, held after the last sample.
    out.u32(3);
    Orientation(out, 0, 0, -std::sin(0.25), std::cos(0.25));
    for (int i = 0; i < 2; ++i) Orientation(out, 0, 0, -std::sin(0.2), std::cos(0.2));
    out.u32(3);
    Vec(out, "2.0000", "2.0000", "2.0000"), Vec(out, "2.0000", "2.0000", "2.0000"), Vec(out, "2.0000", "2.0000", "2.0000");

    // Child: parent Tri, no texture vertices, morph frames at times 0, 160, 320.
    out.name("Child");
    out.name("Tri");
    out.u16(0), out.u16(0), out.u16(0);
    Vec(out, "0", "0", "5.0000");
    Vec(out, "0", "0", "0");
    out.f32(0);
    out.u16(3), out.u16(1), out.u16(1);
    Vec(out, "0", "0", "5.0000"), Vec(out, "1.0000", "0", "5.0000"), Vec(out, "0", "1.0000", "5.0000");
    out.u16(0), out.u16(1), out.u16(2), out.u16(0);
    out.u32(1);
    Vec(out, "0", "0", "0");
    out.u32(0), out.u32(0), out.u32(0);
    Vec(out, "0", "0", "1.0000");
    for (int i = 0; i < 3; ++i) Vec(out, "0", "0", "1.0000");
    out.u16(2);   // no material of the list: its wireframe colour's
    for (const char* z : {"5.0000", "6.0000", "7.0000"})
        Vec(out, "0", "0", z), Vec(out, "1.0000", "0", z), Vec(out, "0", "1.0000", z);

    // Stone: plain, bitmap without its folder.
    out.u32(0);
    out.name("Stone");
    out.u32(0);
    StoredSurface(out, {0.4f, 0.5f, 0.6f}, {0.7f, 0.8f, 0.9f}, 0.05f, 0.25f, 0.1f, 1.0f);
    out.f32(F("0.1500"));
    out.u16(0);
    out.name("stone.jpg");
    // Body: multi-material with two sub-materials; the second has no bitmap.
    out.u32(1);
    out.name("Body");
    out.u32(1);
    // Its own surface is its first sub-material's, which faces of id 0 show.
    StoredSurface(out, {0.8f, 0.1f, 0.1f}, {1, 1, 1}, 0.75f, 0.5f, 0.0f, 1.0f);
    out.u16(2);
    out.name("Paint");
    StoredSurface(out, {0.8f, 0.1f, 0.1f}, {1, 1, 1}, 0.75f, 0.5f, 0.0f, 1.0f);
    out.name("paint.jpg");
    out.name("Glass");
    StoredSurface(out, {0, 0, 0.3f}, {1, 1, 1}, 1.0f, 0.9f, 0.6f, 1.0f);
    out.name("");
    // WireColour0: Child's "*WIREFRAME_COLOR", lit, without a highlight.
    out.u32(2);
    out.name("WireColour0");
    out.u32(0);
    StoredSurface(out, {0.6f, 0.89f, 0.89f}, {0, 0, 0}, 0.0f, 0.0f, 0.0f, 0.0f);
    out.f32(0.0f);
    out.u16(0);
    out.name("");

    // Camera01: animated field of view, node keys and target keys.
    out.name("Camera01");
    Vec(out, "0", "-100.0000", "20.0000");
    Vec(out, "1.0000", "0", "0");
    out.f32(F("1.3700"));
    Vec(out, "0", "0", "10.0000");
    out.f32(F("0.7854"));
    out.u8(1);
    out.f32(F("0.7854")), out.f32(F("0.7000")), out.f32(F("0.6000"));
    out.u8(1);
    out.u32(3);
    Vec(out, "0", "-100.0000", "20.0000"), Vec(out, "0", "-95.0000", "20.0000"), Vec(out, "0", "-90.0000", "20.0000");
    // The camera's whole orientation: 1.37 clockwise about x, then 0.05 clockwise about z.
    out.u32(3);
    const double s0 = std::sin(0.685), c0 = std::cos(0.685), s1 = std::sin(0.025), c1 = std::cos(0.025);
    Orientation(out, -s0, 0, 0, c0);
    for (int i = 0; i < 2; ++i) Orientation(out, -c1 * s0, s1 * s0, -s1 * c0, c1 * c0);
    out.u8(1);
    out.u32(3);
    Vec(out, "0", "0", "10.0000"), Vec(out, "0", "0", "10.0000"), Vec(out, "0", "0", "10.0000");

    // Spot01: target light with target keys only. Omni01: position keys.
    out.name("Spot01");
    out.u8(1);
    Vec(out, "50.0000", "50.0000", "80.0000");
    Vec(out, "0", "0", "0");
    Vec(out, "1.0000", "0.9000", "0.8000");
    out.f32(F("1.2000"));
    out.u8(0);
    out.u8(1);
    out.u32(3);
    Vec(out, "0", "0", "0"), Vec(out, "5.0000", "0", "0"), Vec(out, "5.0000", "0", "0");
    out.name("Omni01");
    out.u8(0);
    Vec(out, "-30.0000", "10.0000", "60.0000");
    Vec(out, "0.5000", "0.5000", "1.0000");
    out.f32(F("0.8000"));
    out.u8(1);
    out.u32(3);
    Vec(out, "-30.0000", "10.0000", "60.0000"), Vec(out, "-30.0000", "15.0000", "60.0000"),
        Vec(out, "-30.0000", "20.0000", "60.0000");
    return std::move(out.bytes());
}

}  // namespace

// ---- the whole file -------------------------------------------------------------------------

TEST(AseConversion, WritesTheSceneFileByteForByte)
{
    const auto result = Convert(Fixture("everything.ase"));
    ASSERT_TRUE(result.ok) << result.message;
    const auto expected = ExpectedEverythingBytes();
    ASSERT_EQ(result.bytes.size(), expected.size());
    std::vector<bool> computed(expected.size(), false);
    for (const std::size_t at : orientationFloats) {
        float written = 0, wanted = 0;
        std::memcpy(&written, result.bytes.data() + at, 4);
        std::memcpy(&wanted, expected.data() + at, 4);
        EXPECT_NEAR(written, wanted, 1e-6f) << "orientation float at byte " << at;
        for (std::size_t i = 0; i < 4; ++i) computed[at + i] = true;
    }
    for (std::size_t at = 0; at < expected.size(); ++at) {
        if (computed[at]) continue;
        ASSERT_EQ(int(result.bytes[at]), int(expected[at])) << "first difference at byte " << at;
    }
}

// A file converted while it is read gives what the whole file gives, however its bytes
// arrive: its encoding and byte-order mark, its failures and its ambient colour alike.
TEST(AseConversion, FileConvertedAsItArrivesGivesTheWholeFilesResult)
{
    const std::string everything = Fixture("everything.ase");
    const std::string cases[] = {
        everything,
        "\xEF\xBB\xBF" + everything,
        Utf16(everything, false),
        Utf16(everything, true),
        everything.substr(0, everything.size() / 2),   // cut short
        "",
        "\xEF\xBB",
        "not a scene\n",
    };
    for (const std::string& bytes : cases)
        for (const std::size_t step : {1, 3, 4096}) {
            const auto whole = Convert(bytes);
            const auto arriving = ConvertArriving(bytes, step);
            const std::string what = std::to_string(bytes.size()) + " bytes in steps of " + std::to_string(step);
            EXPECT_EQ(arriving.ok, whole.ok) << what;
            EXPECT_EQ(arriving.message, whole.message) << what;
            EXPECT_TRUE(arriving.bytes == whole.bytes) << what;
        }
}

TEST(AseConversion, ConvertedSceneLoadsWithTheSceneLoader)
{
    const auto result = Convert(Fixture("everything.ase"));
    ASSERT_TRUE(result.ok) << result.message;
    TempDir folder;
    ScopedChdir into(folder.path());
    folder.write("everything.bin", std::string(result.bytes.begin(), result.bytes.end()));
    const auto scene = LoadSceneFile("everything.bin", "everything");
    ASSERT_TRUE(scene);
    EXPECT_EQ(scene->objects.count(), 2u);
    EXPECT_EQ(scene->materials.count(), 3u);   // and Child's wireframe colour
    EXPECT_EQ(scene->cameras.count(), 1u);
    EXPECT_EQ(scene->targetLights.count(), 1u);
    EXPECT_EQ(scene->omniLights.count(), 1u);
    EXPECT_EQ(scene->loader.frameCount, 3u);

    const SceneObject* child = scene->findObject("Child");
    ASSERT_TRUE(child);
    ASSERT_EQ(child->ancestorCount, 1u);
    EXPECT_EQ(child->ancestors[0]->name, "Tri");
    EXPECT_TRUE(child->hasVertexSets);
    const SceneObject* tri = scene->findObject("Tri");
    ASSERT_TRUE(tri);
    EXPECT_TRUE(tri->hasPositionKeys && tri->hasRotationKeys && tri->hasScaleKeys);
    const Camera* camera = scene->findCamera("Camera01");
    ASSERT_TRUE(camera);
    EXPECT_TRUE(camera->hasFovKeys && camera->hasNodeKeys && camera->hasTargetKeys);
    const Material* body = scene->findMaterial("Body");
    ASSERT_TRUE(body);
    EXPECT_TRUE(body->hasSubMaterials);
}

// Text laid out in other ways than 3ds Max writes it converts to the same bytes.
TEST(AseConversion, OtherLayoutsOfTheSameSceneGiveTheSameFile)
{
    const std::string original = Fixture("everything.ase");
    const auto reference = Convert(original);
    ASSERT_TRUE(reference.ok) << reference.message;

    // Index fields wider or narrower than five characters, glued to the keyword or not.
    const auto reindex = [&](const std::string& format) {
        static const std::regex entry(R"(\*(MESH_VERTEX|MESH_TVERT|MESH_FACE|MESH_TFACE|MESH_FACENORMAL)[ \t]*(\d+))");
        std::string out;
        std::sregex_iterator it(original.begin(), original.end(), entry), end;
        std::size_t last = 0;
        for (; it != end; ++it) {
            out += original.substr(last, std::size_t(it->position()) - last);
            char field[64];
            std::snprintf(field, sizeof field, format.c_str(), it->str(1).c_str(), 100000 + std::stoi(it->str(2)));
            out += field;
            last = std::size_t(it->position() + it->length());
        }
        return out + original.substr(last);
    };
    const struct {
        const char* layout;
        std::string text;
    } cases[] = {
        {"CRLF line ends", ReplaceAll(original, "\n", "\r\n")},
        {"UTF-16 little endian", Utf16(original, false)},
        {"UTF-16 big endian", Utf16(ReplaceAll(original, "\n", "\r\n"), true)},
        {"UTF-8 byte-order mark", "\xEF\xBB\xBF" + original},
        {"spaces for tabs", ReplaceAll(original, "\t", " ")},
        {"wide spacing", ReplaceAll(ReplaceAll(original, "\t", "  \t "), ":    ", ":\t")},
        {"six-digit indices after a space", reindex("*%s %d")},
        {"six-digit indices glued to the keyword", reindex("*%s%d")},
    };
    for (const auto& each : cases) {
        const auto result = Convert(each.text);
        ASSERT_TRUE(result.ok) << each.layout << ": " << result.message;
        EXPECT_TRUE(result.bytes == reference.bytes) << each.layout;
    }
}

TEST(AseConversion, EmptySceneIsTheSixtyNineByteFile)
{
    const auto result = Convert(AseScene("*MATERIAL_LIST {\n\t*MATERIAL_COUNT 0\n}\n", 100));
    ASSERT_TRUE(result.ok) << result.message;
    ASSERT_EQ(result.bytes.size(), 69u);
    for (std::size_t at = 56; at < 69; ++at) EXPECT_EQ(result.bytes[at], ' ') << at;
    EXPECT_EQ(ReadBack(result.bytes).header.lastFrame, 100);
}

// ---- objects ----------------------------------------------------------------------------------

TEST(AseObjects, ParentIsKeptOnlyWhenTheNodeNameAfterItIsTheObjectsOwn)
{
    const std::string parent = "\t*NODE_PARENT \"Base\"\n";
    const struct {
        const char* what;
        std::string object;
        const char* parent;
    } cases[] = {
        {"parent line", AseObject("Arm", parent), "Base"},
        {"no parent line", AseObject("Arm"), ""},
        {"parent followed by another node name", AseObject("Arm", parent, "", "\t*MATERIAL_REF 0\n", "Leg"), ""},
        {"parent line after the transform", AseObject("Arm", "", parent), ""},
    };
    for (const auto& each : cases) {
        const auto scene = ConvertAndRead(AseScene(AseObject("Base") + each.object));
        ASSERT_EQ(scene.objects.size(), 2u) << each.what;
        EXPECT_EQ(scene.objects[1].parent, each.parent) << each.what;
    }
}

// Names longer than the format carries (127 bytes) are cut alike, so a child still names
// its parent, and "debug.log" says so.
TEST(AseObjects, LongNamesAreCutToTheFieldLength)
{
    const std::string parent(300, 'P'), child(128, 'C');
    TempDir folder;
    std::string log;
    const auto scene = ReadBack(ConvertLogged(
        AseScene(AseObject(parent) + AseObject(child, "\t*NODE_PARENT \"" + parent + "\"\n")), folder, log));
    ASSERT_EQ(scene.objects.size(), 2u);
    EXPECT_EQ(scene.objects[0].name, parent.substr(0, 127));
    EXPECT_EQ(scene.objects[1].name, child.substr(0, 127));
    EXPECT_EQ(scene.objects[1].parent, scene.objects[0].name);
    EXPECT_NE(log.find("\nThe name " + child + " is longer than 127 bytes: written as " + child.substr(0, 127)),
              std::string::npos)
        << log;
    EXPECT_NE(log.find("\nThe name " + parent + " is longer than 127 bytes"), std::string::npos);
}

// A record without a name is written with one made of its kind and its position in its
// section, and "debug.log" says so: the file still loads.
TEST(AseConversion, RecordsWithoutNamesGetGeneratedOnes)
{
    TempDir folder;
    std::string log;
    const auto bytes = ConvertLogged(Fixture("empty-names.ase"), folder, log);
    const auto scene = ReadBack(bytes);
    ASSERT_EQ(scene.objects.size(), 2u);
    EXPECT_EQ(scene.objects[0].name, "Object0");
    EXPECT_EQ(scene.objects[1].name, "Child");
    ASSERT_EQ(scene.materials.size(), 3u);   // and the wireframe colour of an object without one
    EXPECT_EQ(scene.materials[0].name, "Material0");
    ASSERT_EQ(scene.materials[1].subMaterials.size(), 2u);
    EXPECT_EQ(scene.materials[1].subMaterials[0].name, "SubMaterial0");
    EXPECT_EQ(scene.materials[1].subMaterials[1].name, "Glass");
    ASSERT_EQ(scene.cameras.size(), 1u);
    EXPECT_EQ(scene.cameras[0].name, "Camera0");
    ASSERT_EQ(scene.lights.size(), 2u);
    EXPECT_EQ(scene.lights[1].name, "Light1");
    for (const char* line : {"\nObject 0 has no name: written as Object0", "\nMaterial 0 has no name: written as Material0",
                             "\nSubMaterial 0 has no name: written as SubMaterial0",
                             "\nCamera 0 has no name: written as Camera0", "\nLight 1 has no name: written as Light1"})
        EXPECT_NE(log.find(line), std::string::npos) << line;

    folder.write("scene.vek", std::string(bytes.begin(), bytes.end()));
    ScopedChdir into(folder.path());
    EXPECT_TRUE(LoadSceneFile("scene.vek", "test"));
}

TEST(AseObjects, TracksAndMaterialStayWithTheirOwnObject)
{
    // The first object has no MATERIAL_REF and no tracks; the second has both.
    const std::string animated = Animation("Mover", Track("POS", {"0\t1.0\t2.0\t3.0", "160\t4.0\t5.0\t6.0"}) +
                                                        Track("ROT", {"0\t0.0\t0.0\t1.0\t0.5"}));
    const auto scene = ConvertAndRead(AseScene(AseObject("Still", "", "", "\t*WIREFRAME_COLOR 1 1 1\n") +
                                            AseObject("Mover", "", animated, "\t*MATERIAL_REF 3\n")));
    ASSERT_EQ(scene.objects.size(), 2u);
    const auto& still = scene.objects[0];
    EXPECT_FALSE(still.hasPositionKeys || still.hasRotationKeys || still.hasScaleKeys);
    EXPECT_EQ(still.material, 0);
    const auto& mover = scene.objects[1];
    EXPECT_EQ(mover.material, 3);
    ASSERT_TRUE(mover.hasPositionKeys && mover.hasRotationKeys);
    EXPECT_FALSE(mover.hasScaleKeys);
    ASSERT_EQ(mover.positionKeys.size(), 3u);   // one per frame
    ExpectVec3(mover.positionKeys[1], 4, 5, 6, "second position key");
    ExpectVec3(mover.positionKeys[2], 4, 5, 6, "third position key, held");
    // Orientations x, y, z, w from the rest (0.25 about z): the sample turns 0.5 about z,
    // 0.25 more than the rest (the exporter's angles turn clockwise).
    ASSERT_EQ(mover.rotationKeys.size(), 3u);
    EXPECT_NEAR(mover.rotationKeys[0].z, -std::sin(0.125f), 1e-6f);
    EXPECT_NEAR(mover.rotationKeys[0].angle, std::cos(0.125f), 1e-6f);
    EXPECT_EQ(mover.rotationKeys[2], mover.rotationKeys[0]);
}

TEST(AseObjects, GroupedRecordsCountInFileOrder)
{
    const std::string group = "*GROUP \"Props\" {\n" + AseObject("Inner") + "*GROUP \"Nested\" {\n" +
                              AseLight("Lamp", "Omni") + "}\n}\n";
    const auto scene = ConvertAndRead(AseScene(AseObject("First") + group + AseObject("Last")));
    ASSERT_EQ(scene.objects.size(), 3u);
    EXPECT_EQ(scene.objects[0].name, "First");
    EXPECT_EQ(scene.objects[1].name, "Inner");
    EXPECT_EQ(scene.objects[2].name, "Last");
    ASSERT_EQ(scene.lights.size(), 1u);
    EXPECT_EQ(scene.lights[0].name, "Lamp");
}

TEST(AseObjects, ScaleSamplesKeepTheirFirstThreeValues)
{
    const auto scene = ConvertAndRead(
        AseScene(AseObject("S", "", Animation("S", Track("SCALE", {"0\t2.0\t3.0\t4.0\t0.0\t0.0\t1.0\t0.7"})))));
    ASSERT_EQ(scene.objects.at(0).scaleKeys.size(), 3u);
    ExpectVec3(scene.objects[0].scaleKeys[0], 2, 3, 4, "scale");
}

TEST(AseObjects, ObjectWithoutTextureVerticesGetsOneAtTheOrigin)
{
    const std::string mapped = AseObject("Plain");
    const std::size_t from = mapped.find("\t\t*MESH_NUMTVERTEX");
    const std::size_t to = mapped.find("\n\t}\n", from) + 1;   // the end of the MESH block
    for (const std::string& unmapped : {mapped.substr(0, from) + "\t\t*MESH_NUMTVERTEX 0\n" + mapped.substr(to),
                                        mapped.substr(0, from) + mapped.substr(to)}) {
        const auto scene = ConvertAndRead(AseScene(unmapped));
        ASSERT_EQ(scene.objects.size(), 1u);
        const auto& object = scene.objects[0];
        ASSERT_EQ(object.textureVertices.size(), 1u);
        ExpectVec3(object.textureVertices[0], 0, 0, 0, "texture vertex");
        ASSERT_EQ(object.textureFaces.size(), 1u);
        EXPECT_EQ(object.textureFaces[0], (scenefile::TextureFace{0, 0, 0}));
    }
}

TEST(AseObjects, MissingNormalsComeFromTheFacesAndStrayVertexNormalsAreDropped)
{
    const std::string normals = "\t\t*MESH_NORMALS {\n"
                                "\t\t\t*MESH_FACENORMAL 0\t0.0000\t0.0000\t1.0000\n"
                                "\t\t\t\t*MESH_VERTEXNORMAL 2\t0.0000\t1.0000\t0.0000\n"
                                "\t\t\t\t*MESH_VERTEXNORMAL 9\t1.0000\t1.0000\t1.0000\n"
                                "\t\t\t\t*MESH_VERTEXNORMAL 2\t0.0000\t0.0000\t-1.0000\n"
                                "\t\t}\n";
    const std::string withNormals = Replace(AseObject("N"), "\t\t*MESH_NUMTVERTEX", normals + "\t\t*MESH_NUMTVERTEX");
    auto scene = ConvertAndRead(AseScene(withNormals));
    ASSERT_EQ(scene.objects.size(), 1u);
    ExpectVec3(scene.objects[0].faceNormals.at(0), 0, 0, 1, "face normal");
    ExpectVec3(scene.objects[0].vertexNormals.at(0), 0, 0, 0, "vertex 0 (no normal given)");
    ExpectVec3(scene.objects[0].vertexNormals.at(2), 0, 0, -1, "vertex 2 (the later normal wins)");

    // Without MESH_NORMALS: corners (0, 0, 0), (1, 0, 0), (0, 1, 0) counter-clockwise face +z;
    // the same corners taken the other way round face -z; a face alone in its smoothing
    // group (or in none) is flat, so two faces sharing vertices each get vertices of their
    // own: the file's keep the later face's normal, copies after them carry the earlier's.
    scene = ConvertAndRead(AseScene(AseObject("N")));
    ASSERT_EQ(scene.objects.size(), 1u);
    ExpectVec3(scene.objects[0].faceNormals.at(0), 0, 0, 1, "face normal of a mesh without normals");
    for (const Vec3& normal : scene.objects[0].vertexNormals) ExpectVec3(normal, 0, 0, 1, "vertex normal");
    const std::string twoFaces = Replace(
        Replace(AseObject("N"), "*MESH_NUMFACES 1", "*MESH_NUMFACES 2"), "\t\t}\n\t\t*MESH_NUMTVERTEX",
        "\t\t\t*MESH_FACE    1:    A:    0 B:    2 C:    1 *MESH_MTLID 0\n\t\t}\n\t\t*MESH_NUMTVERTEX");
    scene = ConvertAndRead(AseScene(ReplaceAll(twoFaces, "*MESH_TFACE 0\t0\t0\t0\n",
                                               "*MESH_TFACE 0\t0\t0\t0\n\t\t\t*MESH_TFACE 1\t0\t0\t0\n")));
    ASSERT_EQ(scene.objects.size(), 1u);
    ASSERT_EQ(scene.objects[0].faceNormals.size(), 2u);
    ExpectVec3(scene.objects[0].faceNormals[0], 0, 0, 1, "first face");
    ExpectVec3(scene.objects[0].faceNormals[1], 0, 0, -1, "second face, wound the other way");
    ASSERT_EQ(scene.objects[0].vertexNormals.size(), 6u);
    for (std::size_t v = 0; v < 6; ++v)
        ExpectVec3(scene.objects[0].vertexNormals[v], 0, 0, v < 3 ? -1.0f : 1.0f, "vertex " + std::to_string(v));
    EXPECT_EQ(scene.objects[0].faces[0], (scenefile::Face{3, 4, 5, 0}));
    EXPECT_EQ(scene.objects[0].faces[1], (scenefile::Face{0, 2, 1, 0}));
}

// Only the object whose own block holds the mesh animation gets morph frames, even when
// another object has the same vertex and face counts.
// The normal and texture lines of each object are read on the other core while the object
// before it is finished: every object gets its own, whether the objects around it have
// them or not, and one whose lines are refused fails the conversion in its turn (the first
// such object names the failure, as when everything is read in order).
TEST(AseObjects, EachObjectGetsItsOwnLinesWhenTheyAreReadAhead)
{
    const auto withLines = [](const std::string& name, const std::string& normal, const std::string& u) {
        const std::string lines = "\t\t*MESH_NORMALS {\n\t\t\t*MESH_FACENORMAL 0\t" + normal +
                                  "\n\t\t\t\t*MESH_VERTEXNORMAL 0\t" + normal + "\n\t\t}\n";
        const std::string mapped = Replace(AseObject(name), "*MESH_TVERT 0\t0.5000", "*MESH_TVERT 0\t" + u);
        return Replace(mapped, "\t\t*MESH_NUMTVERTEX", lines + "\t\t*MESH_NUMTVERTEX");
    };
    const std::string unmapped = Replace(AseObject("B"), "*MESH_NUMTVERTEX 1", "*MESH_NUMTVERTEX 0");
    const std::string objects = withLines("A", "1.0\t0.0\t0.0", "0.1250") + unmapped +
                                withLines("C", "0.0\t1.0\t0.0", "0.3750") + withLines("D", "0.5\t0.0\t0.75", "0.6250");
    const auto scene = ConvertAndRead(AseScene(objects));
    ASSERT_EQ(scene.objects.size(), 4u);
    const Vec3 own[] = {{1, 0, 0}, {0, 0, 1}, {0, 1, 0}, {0.5f, 0, 0.75f}};   // B's from its winding
    const float u[] = {0.125f, 0, 0.375f, 0.625f};                           // B's the one (0, 0, 0)
    const float v[] = {0.75f, 0, 0.75f, 0.75f};                              // 1 - 0.25, turned over
    for (std::size_t i = 0; i < 4; ++i) {
        const auto& object = scene.objects[i];
        ExpectVec3(object.faceNormals.at(0), own[i].x, own[i].y, own[i].z, object.name + "'s face normal");
        ExpectVec3(object.vertexNormals.at(0), own[i].x, own[i].y, own[i].z, object.name + "'s vertex 0");
        ExpectVec3(object.textureVertices.at(0), u[i], v[i], 0, object.name + "'s texture vertex");
    }
    const std::string faceCount = Replace(AseObject("E"), "*MESH_NUMFACES 1", "*MESH_NUMFACES 70000");
    const std::string textureFace = Replace(AseObject("E"), "*MESH_TFACE 0\t0\t0\t0", "*MESH_TFACE 0\t0\t5\t0");
    const std::string fewTextureVertices = Replace(AseObject("F"), "*MESH_NUMTVERTEX 1", "*MESH_NUMTVERTEX 2");
    const struct {
        std::string refused;
        const char* message;
    } cases[] = {
        {faceCount, "the face count of object E is 70000"},
        {textureFace + fewTextureVertices, "object E: face 0 uses texture vertex 5, outside 0..0"},
        {fewTextureVertices + textureFace, "object F lists 1 of its 2 texture vertices"},
    };
    for (const auto& [refused, message] : cases) {
        const auto result = Convert(AseScene(objects + refused + objects));
        EXPECT_FALSE(result.ok) << message;
        EXPECT_NE(result.message.find(message), std::string::npos) << result.message;
    }
}

// The vertex and face lines of an object whose block closes while the rest of the file is
// still to come are read then, before the other lines of the scene: what the object gets
// from them, and how a refused line fails the conversion, is what reading them in turn
// gives. Each scene is converted as it is (small: read whole before any object is read) and
// followed by a helper block longer than the part of the text the index reads at a time.
TEST(AseObjects, LinesReadWhileTheFileArrivesGiveWhatReadingThemInTurnGives)
{
    const std::string oneFace =
        "\t\t\t*MESH_FACE    0:    A:    0 B:    1 C:    2 AB:    1 BC:    1 CA:    0\t *MESH_SMOOTHING 1 \t*MESH_MTLID 0\n";
    const auto withFaces = [&](const std::string& faceLines, const std::string& counts = "") {
        std::string object = Replace(AseObject("A"), "*MESH_NUMFACES 1", "*MESH_NUMFACES 2" + counts);
        object = Replace(object, oneFace, faceLines);
        return Replace(object, "\t\t\t*MESH_TFACE 0\t0\t0\t0\n", "\t\t\t*MESH_TFACE 0\t0\t0\t0\n\t\t\t*MESH_TFACE 1\t0\t0\t0\n");
    };
    const struct {
        std::string object;
        const char* failure;                  // empty: converts
        std::array<int, 4> secondFace;        // its corners and sub-material, when it converts
    } cases[] = {
        {withFaces("*MESH_FACE 0: A: 0 B: 1 C: 2 *MESH_MTLID 1 *MESH_SMOOTHING 1,2\n"
                   "*MESH_FACE 1: A: 1 B: 2 C: 0 *MESH_SMOOTHING 2\n"),
         "", {1, 2, 0, 0}},
        {withFaces("*MESH_FACE0: A: 0 B: 1 C: 2\n*MESH_FACE1: A: 2 B: 0 C: 1 *MESH_MTLID 2\n"), "", {2, 0, 1, 2}},
        // Without an id the scan of a line ends at its end: a second face there is not read.
        {withFaces("*MESH_FACE 0: A: 0 B: 1 C: 2 *MESH_SMOOTHING 1 *MESH_FACE 1: A: 2 B: 1 C: 0\n"
                   "*MESH_FACE 1: A: 1 B: 2 C: 0 *MESH_SMOOTHING 4\n"),
         "", {1, 2, 0, 0}},
        {withFaces("*MESH_FACE 0: A: 0 B: 1 C: 2\n*MESH_FACE 1: A: 0 B: 1 C: 3\n"),
         "object A: face 1 uses vertex 3, outside 0..2", {}},
        {withFaces("*MESH_FACE 0: A: 0 B: 1 C: 2\n"), "object A lists 1 of its 2 faces", {}},
        {withFaces("*MESH_FACE 0: A: 0 B: 1 C: 2\n*MESH_FACE 1: A: 0 B: 1 C: 2 *MESH_MTLID 70000\n"),
         "a sub-material id of object A is 70000", {}},
        {Replace(AseObject("A"), "*MESH_NUMVERTEX 3", "*MESH_NUMVERTEX 4"), "object A lists 3 of its 4 vertices", {}},
    };
    std::string padding = "*HELPEROBJECT {\n";
    while (padding.size() < (std::size_t(160) << 10)) padding += "\t*HELPER_CLASS \"Dummy\"\n";
    padding += "}\n";
    for (const auto& [object, failure, secondFace] : cases) {
        const std::string objects = object + AseObject("B");
        const auto alone = Convert(AseScene(objects));
        const auto followed = Convert(AseScene(objects + padding));
        EXPECT_EQ(alone.ok, *failure == '\0') << failure << alone.message;
        EXPECT_NE(alone.message.find(failure), std::string::npos) << alone.message;
        EXPECT_EQ(followed.ok, alone.ok) << failure;
        EXPECT_EQ(followed.message, alone.message);
        EXPECT_TRUE(followed.bytes == alone.bytes) << failure;
        if (!followed.ok) continue;
        const auto scene = ReadBack(followed.bytes);
        ASSERT_EQ(scene.objects.at(0).faces.size(), 2u);
        const scenefile::Face& face = scene.objects[0].faces[1];
        EXPECT_EQ((std::array<int, 4>{face.a, face.b, face.c, face.subMaterial}), secondFace);
    }
}

TEST(AseObjects, MorphFramesBelongToTheObjectThatHasThem)
{
    const auto scene = ConvertAndRead(
        AseScene(AseObject("Still") + AseObject("Wave", "", MeshAnimation({{0, 0.0f}, {160, 1.0f}, {320, 2.0f}}))));
    ASSERT_EQ(scene.objects.size(), 2u);
    EXPECT_TRUE(scene.objects[0].morphFrames.empty());
    ASSERT_EQ(scene.objects[1].morphFrames.size(), 3u);
    ExpectVec3(scene.objects[1].morphFrames[2][1], 1, 0, 2, "frame 2, vertex 1");
}

// lastframe 100 at 160 ticks per frame: the animation ends at time 16000 with 101 frames.
// Frames without a sample of their own hold the sample before them.
TEST(AseObjects, MorphFramesCoverEveryFrameUpToTheLast)
{
    std::vector<std::pair<int, float>> everyFrame, everyTenth;
    for (int frame = 0; frame <= 100; ++frame) everyFrame.push_back({frame * 160, float(frame)});
    for (int frame = 0; frame <= 100; frame += 10) everyTenth.push_back({frame * 160, float(frame)});
    everyFrame.push_back({16160, 999.0f});   // a sample after the last frame is not used

    auto scene = ConvertAndRead(AseScene(AseObject("Wave", "", MeshAnimation(everyFrame)), 100));
    ASSERT_EQ(scene.objects.at(0).morphFrames.size(), 101u);
    EXPECT_EQ(scene.objects[0].morphFrames[37][0].z, 37.0f);
    EXPECT_EQ(scene.objects[0].morphFrames[100][0].z, 100.0f);

    scene = ConvertAndRead(AseScene(AseObject("Wave", "", MeshAnimation(everyTenth)), 100));
    ASSERT_EQ(scene.objects.at(0).morphFrames.size(), 101u);
    EXPECT_EQ(scene.objects[0].morphFrames[37][0].z, 30.0f);
    EXPECT_EQ(scene.objects[0].morphFrames[100][0].z, 100.0f);
}

// ---- materials ----------------------------------------------------------------------------------

TEST(AseMaterials, BitmapNamesLoseTheirFolders)
{
    const struct {
        const char* path;
        const char* name;
    } cases[] = {
        {"C:\\3dsmax\\maps\\brick.jpg", "brick.jpg"},
        {"/home/artist/maps/brick.jpg", "brick.jpg"},
        {"maps\\mixed/brick.jpg", "brick.jpg"},
        {"brick.jpg", "brick.jpg"},
        {"", ""},
    };
    for (const auto& each : cases) {
        const auto scene = ConvertAndRead(AseScene(MaterialList({AseMaterial(0, "M", Bitmap(each.path))})));
        ASSERT_EQ(scene.materials.size(), 1u) << each.path;
        EXPECT_EQ(scene.materials[0].bitmap, each.name) << each.path;
    }
}

// A material without a bitmap keeps an empty bitmap name; the materials after it keep
// their own names and bitmaps.
TEST(AseMaterials, MaterialWithoutBitmapDoesNotTakeTheNextOne)
{
    const auto scene = ConvertAndRead(
        AseScene(MaterialList({AseMaterial(0, "Bare", ""), AseMaterial(1, "Textured", Bitmap("C:\\maps\\wood.jpg"))})));
    ASSERT_EQ(scene.materials.size(), 2u);
    EXPECT_EQ(scene.materials[0].name, "Bare");
    EXPECT_EQ(scene.materials[0].bitmap, "");
    EXPECT_EQ(scene.materials[1].name, "Textured");
    EXPECT_EQ(scene.materials[1].bitmap, "wood.jpg");
    EXPECT_EQ(scene.materials[1].index, 1u);
}

TEST(AseMaterials, MultiMaterialKeepsUpToTenSubMaterials)
{
    const auto scene = ConvertAndRead(AseScene(MaterialList(
        {AseMaterial(0, "Multi", SubMaterials(10), "Multi/Sub-Object"), AseMaterial(1, "After", Bitmap("after.jpg"))})));
    ASSERT_EQ(scene.materials.size(), 2u);
    const auto& multi = scene.materials[0];
    EXPECT_TRUE(multi.multi);
    ASSERT_EQ(multi.subMaterials.size(), 10u);
    EXPECT_EQ(multi.subMaterials[9].name, "Sub9");
    EXPECT_EQ(multi.subMaterials[9].bitmap, "sub9.jpg");
    EXPECT_FLOAT_EQ(multi.subMaterials[9].shineStrength, 0.02f);   // glossiness 0.10: exponent 2^1, / 100
    EXPECT_EQ(scene.materials[1].bitmap, "after.jpg");
}

// Eleven sub-materials do not fit: the material is written as a plain one, its
// self-illumination and bitmap being the first found in its block (the first sub-material's).
TEST(AseMaterials, MultiMaterialWithElevenSubMaterialsIsWrittenPlain)
{
    const std::string multi = AseMaterial(0, "Big", SubMaterials(11), "Multi/Sub-Object");
    const std::string withoutOwnSelfIllumination = Replace(multi, "\t\t*MATERIAL_SELFILLUM 0.2500\n", "");
    const auto scene = ConvertAndRead(AseScene(MaterialList({withoutOwnSelfIllumination})));
    ASSERT_EQ(scene.materials.size(), 1u);
    const auto& big = scene.materials[0];
    EXPECT_FALSE(big.multi);
    EXPECT_TRUE(big.subMaterials.empty());
    EXPECT_EQ(big.selfIllumination, F("0.7500"));
    EXPECT_EQ(big.bitmap, "sub0.jpg");
    EXPECT_EQ(big.diffuse, (Vec3{0.5f, 0.5f, 0.5f}));
}

TEST(AseMaterials, EmbeddedTexturesFollowTheirBitmapNames)
{
    TempDir folder;
    folder.write("maps/wood.jpg", "WOODBYTES");
    aseimport::ConvertOptions options;
    options.embedTextures = true;
    options.texturePrefix = (folder.path() / "maps").string() + "/";
    options.readable = {folder.path().string()};
    const std::string scene = AseScene(MaterialList({AseMaterial(0, "Wood", Bitmap("C:\\anywhere\\wood.jpg")),
                                                  AseMaterial(1, "Bare", "")}));
    const auto result = Convert(scene, options);
    ASSERT_TRUE(result.ok) << result.message;
    const std::string bytes(result.bytes.begin(), result.bytes.end());
    const std::string nameThenTexture = std::string("\x08\x00wood.jpg\x09\x00\x00\x00WOODBYTES", 23);
    EXPECT_NE(bytes.find(nameThenTexture), std::string::npos);
    // The bare material's empty bitmap name embeds nothing: size 0 ends the file.
    EXPECT_EQ(bytes.substr(bytes.size() - 6), std::string("\x00\x00\x00\x00\x00\x00", 6));

    options.texturePrefix = (folder.path() / "elsewhere").string() + "/";
    const auto missing = Convert(scene, options);
    EXPECT_FALSE(missing.ok);
    EXPECT_TRUE(missing.bytes.empty());
    EXPECT_EQ(missing.caption, "Fatality Error! ;) [K3D Import Console Message]");
    EXPECT_EQ(missing.message, "Texture bitmap : " + options.texturePrefix + "wood.jpg not found!");

    // Only a file inside the folders the conversion may read is embedded: the scene file travels.
    options.texturePrefix = (folder.path() / "maps").string() + "/";
    options.readable = {(folder.path() / "scenes").string()};
    const auto outside = Convert(scene, options);
    EXPECT_FALSE(outside.ok);
    EXPECT_TRUE(outside.bytes.empty());
    EXPECT_EQ(outside.message, "*BITMAP \"wood.jpg\" is not embedded: " + options.texturePrefix +
                                   "wood.jpg leaves the show's folder");
}

// The size limit counts an embedded texture as it is read, after everything written before
// it, its own material's fields included: a texture that would cross the limit ends the
// conversion as too big before a later sub-material's missing texture is looked for; one
// that ends at the limit does not.
TEST(AseMaterials, EmbeddedTexturesCountTowardsTheSizeLimitWhereTheyLand)
{
    TempDir folder;
    const std::string firstTexture = "FIRST-SUB-MATERIAL-TEXTURE";
    folder.write("maps/sub0.jpg", firstTexture);
    aseimport::ConvertOptions options;
    options.embedTextures = true;
    options.texturePrefix = (folder.path() / "maps").string() + "/";
    options.readable = {folder.path().string()};
    const std::string scene = AseScene(MaterialList(
        {AseMaterial(0, "Bare", ""), AseMaterial(1, "Multi", SubMaterials(2), "Multi/Sub-Object")}));

    folder.write("maps/sub1.jpg", "SECOND");
    const auto whole = Convert(scene, options);
    ASSERT_TRUE(whole.ok) << whole.message;
    const std::string bytes(whole.bytes.begin(), whole.bytes.end());
    const std::size_t firstAt = bytes.find(firstTexture);
    ASSERT_NE(firstAt, std::string::npos);
    const std::size_t firstEnd = firstAt + firstTexture.size();

    const struct {
        bool secondPresent;
        std::size_t limit;
        const char* outcome;   // a part of the failure's message; empty: converted
    } cases[] = {
        {true, whole.bytes.size(), ""},
        {true, whole.bytes.size() - 1, "would be larger"},
        {false, firstAt, "would be larger"},
        {false, firstEnd, "sub1.jpg not found"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE("limit " + std::to_string(c.limit) + (c.secondPresent ? "" : ", second texture missing"));
        if (c.secondPresent) folder.write("maps/sub1.jpg", "SECOND");
        else std::filesystem::remove(folder.path() / "maps/sub1.jpg");
        options.maxOutputBytes = c.limit;
        const auto result = Convert(scene, options);
        if (*c.outcome == 0) {
            EXPECT_TRUE(result.ok) << result.message;
            EXPECT_EQ(result.bytes, whole.bytes);
            continue;
        }
        EXPECT_FALSE(result.ok);
        EXPECT_NE(result.message.find(c.outcome), std::string::npos) << result.message;
    }
}

// ---- cameras ------------------------------------------------------------------------------------

TEST(AseCameras, FieldOfViewAnimationGivesOneValuePerFrame)
{
    std::string samples;
    for (int frame = 0; frame <= 100; ++frame)
        samples += CameraSettings(frame * 160, std::to_string(0.5 + frame * 0.001), "80.0000", "\t\t");
    samples += CameraSettings(16160, "3.0", "80.0000", "\t\t");   // past the last frame: unused
    const std::string camera =
        AseCamera("Camera01", CameraSettings(0, "0.5000", "80.0000") + "\t*CAMERA_ANIMATION {\n" + samples + "\t}\n");
    const auto scene = ConvertAndRead(AseScene(camera, 100));
    ASSERT_EQ(scene.cameras.size(), 1u);
    const auto& keys = scene.cameras[0].fovKeys;
    ASSERT_EQ(keys.size(), 101u);
    EXPECT_EQ(keys[0], F(std::to_string(0.5).c_str()));
    EXPECT_EQ(keys[100], F(std::to_string(0.6).c_str()));
}

TEST(AseCameras, FieldOfViewGapsHoldTheValueBefore)
{
    const std::string animation = "\t*CAMERA_ANIMATION {\n" + CameraSettings(0, "0.5", "80.0", "\t\t") +
                                  CameraSettings(320, "0.7", "80.0", "\t\t") + "\t}\n";
    const auto scene = ConvertAndRead(AseScene(AseCamera("C", CameraSettings(0, "0.5", "80.0") + animation), 4));
    const std::vector<float> expected = {F("0.5"), F("0.5"), F("0.7"), F("0.7"), F("0.7")};
    EXPECT_EQ(scene.cameras.at(0).fovKeys, expected);
}

TEST(AseCameras, TargetDistanceThatDiffersMeansNoFieldOfViewKeys)
{
    const std::string animation = "\t*CAMERA_ANIMATION {\n" + CameraSettings(0, "0.5", "90.0", "\t\t") +
                                  CameraSettings(160, "0.7", "90.0", "\t\t") + "\t}\n";
    const auto scene = ConvertAndRead(AseScene(AseCamera("C", CameraSettings(0, "0.5", "80.0") + animation)));
    EXPECT_TRUE(scene.cameras.at(0).fovKeys.empty());
}

TEST(AseCameras, NodeAndTargetKeysComeFromTheirOwnAnimationBlocks)
{
    const std::string keys =
        Animation("Cam.Target", Track("POS", {"0\t7.0\t8.0\t9.0"})) +
        Animation("Cam", Track("ROT", {"0\t1.0\t0.0\t0.0\t0.5", "160\t1.0\t0.0\t0.0\t0.25"}));
    const auto scene = ConvertAndRead(AseScene(AseCamera("Cam", CameraSettings(0, "0.5", "80.0") + keys) +
                                            AseCamera("Still", CameraSettings(0, "0.5", "80.0"))));
    ASSERT_EQ(scene.cameras.size(), 2u);
    const auto& cam = scene.cameras[0];
    ASSERT_TRUE(cam.hasNodeKeys);
    EXPECT_TRUE(cam.positionKeys.empty());   // the file has no position track: 0 keys
    ASSERT_EQ(cam.rotationKeys.size(), 3u);     // one per frame: 0.5, then 0.75 clockwise about x
    EXPECT_NEAR(cam.rotationKeys[1].x, -std::sin(0.375f), 1e-6f);
    EXPECT_NEAR(cam.rotationKeys[1].angle, std::cos(0.375f), 1e-6f);
    ASSERT_TRUE(cam.hasTargetKeys);
    ASSERT_EQ(cam.targetKeys.size(), 3u);
    ExpectVec3(cam.targetKeys[0], 7, 8, 9, "target key");
    ExpectVec3(cam.targetKeys[2], 7, 8, 9, "target key held");
    EXPECT_FALSE(scene.cameras[1].hasNodeKeys || scene.cameras[1].hasTargetKeys);
}

// A free camera has no target node: its target lies along its view, the node's -Z axis.
TEST(AseCameras, FreeCameraLooksAlongItsViewAxis)
{
    const auto scene = ConvertAndRead(AseScene(AseCamera("Free", CameraSettings(0, "0.5", "40.0"), false)));
    ASSERT_EQ(scene.cameras.size(), 1u);
    ExpectVec3(scene.cameras[0].position, 0, -50, 0, "position");
    ExpectVec3(scene.cameras[0].target, 0, -10, 0, "target (third row 0 -1 0, distance 40)");
}

// ---- lights ---------------------------------------------------------------------------------------

TEST(AseLights, KindsAndTheirFields)
{
    const std::string keys = Animation("Spot", Track("POS", {"0\t1.0\t1.0\t1.0"})) +
                             Animation("Spot.Target", Track("POS", {"0\t4.0\t5.0\t6.0", "160\t4.0\t5.0\t7.0"}));
    const auto scene = ConvertAndRead(AseScene(AseLight("Spot", "Target", keys) + AseLight("Bulb", "Omni") +
                                            AseLight("Sun", "Directional") + AseLight("Lamp", "Free\r")));
    ASSERT_EQ(scene.lights.size(), 4u);
    const auto& spot = scene.lights[0];
    EXPECT_EQ(spot.kind, scenefile::LightKind::target);
    ExpectVec3(spot.position, 1, 2, 3, "spot position");
    ExpectVec3(spot.target, 4, 5, 6, "spot target");
    ExpectVec3(spot.colour, F("0.2"), F("0.4"), F("0.6"), "spot colour");
    EXPECT_EQ(spot.intensity, 1.5f);
    EXPECT_EQ(spot.positionKeys.size(), 3u);   // one per frame
    EXPECT_EQ(spot.targetKeys.size(), 3u);
    for (std::size_t i = 1; i < 4; ++i) {
        EXPECT_EQ(scene.lights[i].kind, scenefile::LightKind::omni) << scene.lights[i].name;
        EXPECT_FALSE(scene.lights[i].hasPositionKeys || scene.lights[i].hasTargetKeys) << scene.lights[i].name;
        ExpectVec3(scene.lights[i].position, 1, 2, 3, scene.lights[i].name);
    }
}

// ---- messages -----------------------------------------------------------------------------------

TEST(AseConversion, ConsoleMessagesNameEachObjectAndMaterial)
{
    std::vector<std::string> shown;
    plat::SetMessageHook([](const char* caption, const char* text, void* user) {
        static_cast<std::vector<std::string>*>(user)->push_back(std::string(caption) + "|" + text);
    }, &shown);
    aseimport::ConvertOptions options;
    options.consoleMessages = true;
    const std::string unmapped = Replace(AseObject("Flat"), "*MESH_NUMTVERTEX 1", "*MESH_NUMTVERTEX 0");
    const auto result = Convert(AseScene(MaterialList({AseMaterial(0, "Paint", "")}) + AseObject("Box") + unmapped), options);
    plat::SetMessageHook(nullptr, nullptr);
    ASSERT_TRUE(result.ok) << result.message;
    const std::vector<std::string> expected = {
        "[K3D Import Console Message]|Object : Box Exported Succesful!",
        "[K3D Import Console Message]|Object : Flat Has no Mapped Vertexs!",
        "[K3D Import Console Message]|Object : Flat Exported Succesful!",
        "[K3D Import Console Message]|Material : Paint Exported Succesful!",
    };
    EXPECT_EQ(shown, expected);
}

namespace {
void ExpectNear3(const Vec3& actual, float x, float y, float z, const std::string& what)
{
    EXPECT_NEAR(actual.x, x, 1e-4f) << what;
    EXPECT_NEAR(actual.y, y, 1e-4f) << what;
    EXPECT_NEAR(actual.z, z, 1e-4f) << what;
}

// The one-triangle object with its node turned 90 degrees about x and the given normals
// for its face and vertices; its corners wind about +z in the scene's space.
std::string TurnedTriangle(const std::string& normal)
{
    std::string object = Replace(AseObject("T"), "\t\t*TM_POS",
                                 "\t\t*TM_ROW0 1.0000\t0.0000\t0.0000\n\t\t*TM_ROW1 0.0000\t0.0000\t1.0000\n"
                                 "\t\t*TM_ROW2 0.0000\t-1.0000\t0.0000\n\t\t*TM_ROW3 1.0000\t2.0000\t3.0000\n\t\t*TM_POS");
    std::string normals = "\t\t*MESH_NORMALS {\n\t\t\t*MESH_FACENORMAL 0\t" + normal + "\n";
    for (int v = 0; v < 3; ++v) normals += "\t\t\t\t*MESH_VERTEXNORMAL " + std::to_string(v) + "\t" + normal + "\n";
    return Replace(object, "\t\t*MESH_NUMTVFACES 1", normals + "\t\t}\n\t\t*MESH_NUMTVFACES 1");
}
}  // namespace

// 3ds Max writes normals in the node's own space, Blender's exporter in the scene's: the
// reading that follows the faces' winding is kept, and written in the scene's space.
TEST(AseObjects, NormalsEndInTheScenesSpaceWhicheverSpaceTheFileUses)
{
    const struct {
        const char* what;
        const char* normal;
    } cases[] = {
        {"node space (3ds Max)", "0.0000\t1.0000\t0.0000"},
        {"scene space (other exporters)", "0.0000\t0.0000\t1.0000"},
    };
    for (const auto& each : cases) {
        const auto scene = ConvertAndRead(AseScene(TurnedTriangle(each.normal)));
        ASSERT_EQ(scene.objects.size(), 1u) << each.what;
        ExpectNear3(scene.objects[0].faceNormals[0], 0, 0, 1, each.what);
        for (const auto& normal : scene.objects[0].vertexNormals) ExpectNear3(normal, 0, 0, 1, each.what);
    }
}

// The diffuse map's placement is baked into the texture coordinates, turned over in v for
// the engine (whose v runs down the picture). The triangle's one texture vertex is at
// (0.5, 0.25); the map is turned and tiled about its centre (0.5, 0.5), then moved.
TEST(AseMaterials, MapPlacementIsBakedIntoTextureCoordinates)
{
    const struct {
        const char* what;
        const char* placement;
        float u, v;
    } cases[] = {
        {"none", "", 0.5f, 0.75f},
        {"offset", "*UVW_U_OFFSET 0.1000\n*UVW_V_OFFSET 0.2000\n", 0.4f, 0.95f},
        {"tiling", "*UVW_U_TILING 2.0000\n*UVW_V_TILING 3.0000\n", 0.5f, 1.25f},
        {"quarter turn", "*UVW_ANGLE 1.5708\n", 0.75f, 0.5f},
    };
    for (const auto& each : cases) {
        const std::string map = Replace(Bitmap("grid.png"), "\t\t\t*BITMAP_FILTER", std::string(each.placement) + "\t\t\t*BITMAP_FILTER");
        const auto scene = ConvertAndRead(AseScene(MaterialList({AseMaterial(0, "M", map)}) + AseObject("T")));
        ASSERT_EQ(scene.objects.size(), 1u) << each.what;
        ExpectNear3(scene.objects[0].textureVertices[0], each.u, each.v, 0, each.what);
    }
}

// What a converted scene keeps of its source besides the shapes: vertex colours (glTF's
// COLOR_0, an OBJ's vertex colours), the up axis of a file whose format names none, and
// the meshes of a skin that assimp's check refuses. Every source is written by the test
// itself (a real model only where the test models have it).
#include "DemoRun.h"
#include "DiscreetChunks.h"
#include "GltfBuffer.h"
#include "PngPicture.h"
#include "TempDir.h"
#include "assimp/VEK_AssimpImport.h"
#include "VEK_SceneFile.h"

#include <gtest/gtest.h>
#include <png.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace {
using scenefile::Rgba;

// The colour of each corner of the triangle (0,0,0) (1,0,0) (0,1,0) in the tests below.
const Rgba kCornerColours[3] = {{1, 0, 0, 1}, {0.25f, 0.5f, 1, 1}, {0.5f, 1, 0, 0.5f}};

// The corner a converted vertex (scene file axes, centimetres) stands for.
int CornerOf(const scenefile::Vec3& v) { return v.x > 50 ? 1 : v.z > 50 ? 2 : 0; }

// A triangle or square in glTF, its vertices in the buffer with their COLOR_0 when colours
// are given (one per vertex), and one material of the base colour given, no highlight.
std::string GltfMesh(const std::vector<float>& positions, const std::vector<std::uint16_t>& indices,
                     const std::vector<Rgba>& colours, const Rgba& base)
{
    std::string buffer;
    for (float p : positions) gltftest::Put<float>(buffer, {p});
    const std::size_t colourAt = buffer.size();
    for (const Rgba& c : colours) gltftest::Put<float>(buffer, {c.r, c.g, c.b, c.a});
    const std::size_t indexAt = buffer.size();
    for (std::uint16_t i : indices) gltftest::Put<std::uint16_t>(buffer, {i});
    while (buffer.size() % 4) buffer += '\0';
    const std::string count = std::to_string(positions.size() / 3);
    const std::string attributes =
        colours.empty() ? R"({"POSITION":0})" : R"({"POSITION":0,"COLOR_0":2})";
    std::string accessors = R"([{"bufferView":0,"componentType":5126,"count":)" + count +
                            R"(,"type":"VEC3","min":[0,0,0],"max":[1,1,0]},
{"bufferView":1,"componentType":5123,"count":)" + std::to_string(indices.size()) + R"(,"type":"SCALAR"})";
    std::string views = R"([{"buffer":0,"byteOffset":0,"byteLength":)" + std::to_string(colourAt) +
                        R"(},{"buffer":0,"byteOffset":)" + std::to_string(indexAt) + R"(,"byteLength":)" +
                        std::to_string(indices.size() * 2) + "}";
    if (!colours.empty()) {
        accessors += R"(,{"bufferView":2,"componentType":5126,"count":)" + count + R"(,"type":"VEC4"})";
        views += R"(,{"buffer":0,"byteOffset":)" + std::to_string(colourAt) + R"(,"byteLength":)" +
                 std::to_string(indexAt - colourAt) + "}";
    }
    char baseText[96];
    std::snprintf(baseText, sizeof baseText, "[%g,%g,%g,%g]", double(base.r), double(base.g), double(base.b),
                  double(base.a));
    return std::string(R"({"asset":{"version":"2.0"},"scene":0,"scenes":[{"nodes":[0]}],
"nodes":[{"name":"Painted","mesh":0}],
"meshes":[{"primitives":[{"attributes":)") + attributes + R"(,"indices":1,"material":0}]}],
"materials":[{"name":"Paint","doubleSided":true,"pbrMetallicRoughness":{"baseColorFactor":)" + baseText +
           R"(,"metallicFactor":0,"roughnessFactor":1}}],
"accessors":)" + accessors + R"(],"bufferViews":)" + views + R"(],
"buffers":[{"byteLength":)" + std::to_string(buffer.size()) +
           R"(,"uri":"data:application/octet-stream;base64,)" + gltftest::Base64(buffer) + R"("}]})";
}

std::string GltfTriangle(bool coloured)
{
    return GltfMesh({0, 0, 0, 1, 0, 0, 0, 1, 0}, {0, 1, 2},
                    coloured ? std::vector<Rgba>(std::begin(kCornerColours), std::end(kCornerColours))
                             : std::vector<Rgba>{},
                    {1, 1, 1, 1});
}

// OBJ writes a vertex's colour after its position (r g b, no alpha).
std::string ObjTriangle()
{
    std::string text;
    const float corners[3][3] = {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}};
    for (int i = 0; i < 3; ++i) {
        char line[160];
        std::snprintf(line, sizeof line, "v %g %g %g %g %g %g\n", double(corners[i][0]), double(corners[i][1]),
                      double(corners[i][2]), double(kCornerColours[i].r), double(kCornerColours[i].g),
                      double(kCornerColours[i].b));
        text += line;
    }
    return text + "f 1 2 3\n";
}

// PLY gives each vertex its colour as properties, alpha included.
std::string PlyTriangle()
{
    std::string text =
        "ply\nformat ascii 1.0\nelement vertex 3\nproperty float x\nproperty float y\nproperty float z\n"
        "property float red\nproperty float green\nproperty float blue\nproperty float alpha\n"
        "element face 1\nproperty list uchar int vertex_indices\nend_header\n";
    const float corners[3][3] = {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}};
    for (int i = 0; i < 3; ++i) {
        char line[160];
        const Rgba& c = kCornerColours[i];
        std::snprintf(line, sizeof line, "%g %g %g %g %g %g %g\n", double(corners[i][0]), double(corners[i][1]),
                      double(corners[i][2]), double(c.r), double(c.g), double(c.b), double(c.a));
        text += line;
    }
    return text + "3 0 1 2\n";
}

aseimport::AssimpResult Convert(const fs::path& file, bool zUp = false)
{
    aseimport::AssimpOptions options;
    options.inputPath = file.string();
    options.readable = {file.parent_path().string()};
    options.zUp = zUp;
    aseimport::ImportLog silent;
    return aseimport::ImportWithAssimp(options, silent);
}

// Vertex colours (glTF's COLOR_0, OBJ's and PLY's vertex colours) come through per vertex
// and ask for the file's vertex colour feature; a mesh without them leaves the file as it
// was (no feature, no colours).
TEST(AssimpSurfaces, VertexColoursAreKeptPerVertex)
{
    TempDir dir;
    const struct {
        const char* file;
        std::string text;
        bool colours;
        bool alpha;   // the format carries alpha (OBJ's colours are opaque)
    } cases[] = {{"painted.gltf", GltfTriangle(true), true, true},
                 {"painted.obj", ObjTriangle(), true, false},
                 {"painted.ply", PlyTriangle(), true, true},
                 {"plain.gltf", GltfTriangle(false), false, false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.file);
        dir.write(c.file, c.text);
        const aseimport::AssimpResult result = Convert(dir / c.file);
        ASSERT_TRUE(result.ok) << result.message;
        const scenefile::SceneRecords& records = result.scene.records;
        ASSERT_EQ(records.objects.size(), 1u);
        const scenefile::ObjectRecord& object = records.objects[0];
        EXPECT_EQ(records.header.has(scenefile::feature::kVertexColours), c.colours);
        if (!c.colours) {
            EXPECT_TRUE(object.vertexColours.empty());
            continue;
        }
        ASSERT_EQ(object.vertexColours.size(), object.vertices.size());
        for (std::size_t v = 0; v < object.vertices.size(); ++v) {
            Rgba expected = kCornerColours[CornerOf(object.vertices[v])];
            if (!c.alpha) expected.a = 1;
            EXPECT_EQ(object.vertexColours[v], expected) << "vertex " << v;
        }
        const std::vector<std::uint8_t> bytes = scenefile::WriteScene(records);
        scenefile::SceneRecords back;
        scenefile::ReadError error;
        ASSERT_TRUE(scenefile::ReadScene(bytes.data(), bytes.size(), back, &error, true)) << error.what;
        EXPECT_EQ(back.objects, records.objects);
    }
}

// The centre pixel of the scene file drawn by vekview (through its preview camera).
bool CentreOf(const fs::path& show, const std::string& scene, unsigned char rgb[3])
{
    const std::string bin = VEK_TEST_BIN_DIR;
    const fs::path picture = show / (scene + ".png");
    const std::string command = "SDL_VIDEODRIVER=offscreen '" + bin + "/vekview' '" + (show / scene).string() +
                                "' --size 64x64 --out '" + picture.string() + "' >/dev/null 2>&1";
    if (std::system(command.c_str()) != 0) return false;
    int width = 0, height = 0;
    std::vector<unsigned char> pixels;
    if (!ReadPngRgb(picture, width, height, pixels) || width != 64 || height != 64) return false;
    const std::size_t at = (std::size_t(32) * 64 + 32) * 3;
    for (int i = 0; i < 3; ++i) rgb[i] = pixels[at + i];
    return true;
}

// The same lit square three times: without colours, in white and in one tint. Lighting is
// linear in the material's ambient and diffuse colours (no highlight, no emission), so the
// tinted square is the white one times the tint, channel by channel, and white is the
// square without colours.
TEST(AssimpView, VertexColoursTintThePictureAsColourTimesDiffuse)
{
    TempDir show;
    const Rgba base{0.6f, 0.6f, 0.6f, 1}, tint{1.0f, 0.5f, 0.25f, 1};
    const std::vector<float> square = {0, 0, 0, 1, 0, 0, 1, 1, 0, 0, 1, 0};
    const std::vector<std::uint16_t> triangles = {0, 1, 2, 0, 2, 3};
    const struct {
        const char* name;
        std::vector<Rgba> colours;
    } squares[] = {{"none", {}}, {"white", std::vector<Rgba>(4, Rgba{})}, {"tinted", std::vector<Rgba>(4, tint)}};
    unsigned char centre[3][3] = {};
    for (int i = 0; i < 3; ++i) {
        SCOPED_TRACE(squares[i].name);
        const std::string source = std::string(squares[i].name) + ".gltf", scene = std::string(squares[i].name) + ".vek";
        show.write(source, GltfMesh(square, triangles, squares[i].colours, base));
        const DemoRun run = RunTool(show.path(), "vekimport", source + " " + scene);
        ASSERT_EQ(run.exitCode, 0) << run.output;
        ASSERT_TRUE(CentreOf(show.path(), scene, centre[i]));
    }
    const float channels[3] = {tint.r, tint.g, tint.b};
    for (int c = 0; c < 3; ++c) {
        SCOPED_TRACE("channel " + std::to_string(c));
        EXPECT_GT(centre[1][c], 40) << "the square is lit";
        EXPECT_LT(centre[1][c], 250) << "and not saturated, so the product can be seen";
        EXPECT_NEAR(centre[1][c], centre[0][c], 2);
        EXPECT_NEAR(centre[2][c], centre[1][c] * channels[c], 3);
    }
}

// OBJ has no up axis: Y is up unless the maker says Z (--up z), which turns the scene so
// that a point above the ground on Z stands above it in the engine (+y, the scene file's
// +z); a bad axis is refused.
TEST(AssimpTool, UpZTurnsTheFilesZUp)
{
    TempDir show;
    show.write("mast.obj", "v 0 0 0\nv 1 0 0\nv 0 0 1\nf 1 2 3\n");
    const struct {
        const char* options;
        scenefile::Vec3 top;   // where the source's (0, 0, 1) lands, scene file axes
    } cases[] = {{"", {0, -100, 0}}, {"--up y", {0, -100, 0}}, {"--up z", {0, 0, 100}}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.options);
        fs::remove(show / "mast.vek");
        const DemoRun run = RunTool(show.path(), "vekimport", std::string("mast.obj mast.vek ") + c.options);
        ASSERT_EQ(run.exitCode, 0) << run.output;
        std::vector<std::uint8_t> bytes;
        ASSERT_TRUE(scenefile::ReadWholeFile((show / "mast.vek").string(), bytes));
        scenefile::SceneRecords records;
        scenefile::ReadError error;
        ASSERT_TRUE(scenefile::ReadScene(bytes.data(), bytes.size(), records, &error, true)) << error.what;
        ASSERT_EQ(records.objects.size(), 1u);
        bool found = false;
        for (const scenefile::Vec3& v : records.objects[0].vertices)
            if (std::fabs(v.x) < 1e-3f && (std::fabs(v.y) > 50 || std::fabs(v.z) > 50)) {
                found = true;
                EXPECT_NEAR(v.y, c.top.y, 1e-3f);
                EXPECT_NEAR(v.z, c.top.z, 1e-3f);
            }
        EXPECT_TRUE(found) << "the mast's top is converted";
    }
    for (const char* bad : {"--up x", "--up"})
        EXPECT_EQ(RunTool(show.path(), "vekimport", std::string("mast.obj other.vek ") + bad).exitCode, 2) << bad;
}

// A glTF triangle on a node with a skin. joints is the skin's list of joints (node indices);
// the triangle's vertices are bound to its first joint when it has one.
std::string SkinnedTriangle(const std::string& joints, bool bound)
{
    std::string buffer;
    gltftest::Put<float>(buffer, {0, 0, 0, 1, 0, 0, 0, 1, 0});                    // 0: positions, 36 bytes
    gltftest::Put<std::uint16_t>(buffer, {0, 1, 2, 0});                           // 36: indices (and padding)
    gltftest::Put<float>(buffer, {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1});   // 44: inverse bind matrix
    gltftest::Put<std::uint8_t>(buffer, {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0});      // 108: JOINTS_0
    gltftest::Put<float>(buffer, {1, 0, 0, 0, 1, 0, 0, 0, 1, 0, 0, 0});            // 120: WEIGHTS_0
    const std::string attributes =
        bound ? R"({"POSITION":0,"JOINTS_0":3,"WEIGHTS_0":4})" : R"({"POSITION":0})";
    return R"({"asset":{"version":"2.0"},"scene":0,"scenes":[{"nodes":[0,1]}],
"nodes":[{"name":"Figure","mesh":0,"skin":0},{"name":"Bone"}],
"skins":[{"joints":)" + joints + R"(,"inverseBindMatrices":2}],
"meshes":[{"primitives":[{"attributes":)" + attributes + R"(,"indices":1}]}],
"accessors":[{"bufferView":0,"componentType":5126,"count":3,"type":"VEC3","min":[0,0,0],"max":[1,1,0]},
{"bufferView":1,"componentType":5123,"count":3,"type":"SCALAR"},
{"bufferView":2,"componentType":5126,"count":1,"type":"MAT4"},
{"bufferView":3,"componentType":5121,"count":3,"type":"VEC4"},
{"bufferView":4,"componentType":5126,"count":3,"type":"VEC4"}],
"bufferViews":[{"buffer":0,"byteOffset":0,"byteLength":36},{"buffer":0,"byteOffset":36,"byteLength":6},
{"buffer":0,"byteOffset":44,"byteLength":64},{"buffer":0,"byteOffset":108,"byteLength":12},
{"buffer":0,"byteOffset":120,"byteLength":48}],
"buffers":[{"byteLength":168,"uri":"data:application/octet-stream;base64,)" + gltftest::Base64(buffer) + R"("}]})";
}

// A skin without joints leaves its mesh an empty list of bones, which assimp's check
// refuses: the file converts all the same, the mesh as it stands, and the console says
// that its bones were dropped. A skin with joints keeps its bones and says nothing.
TEST(AssimpTool, ASkinWithoutJointsConvertsWithoutBones)
{
    TempDir show;
    const struct {
        const char* what;
        std::string gltf;
        bool dropped;
    } cases[] = {{"no joints", SkinnedTriangle("[]", false), true}, {"one joint", SkinnedTriangle("[1]", true), false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        show.write("figure.gltf", c.gltf);
        fs::remove(show / "figure.vek");
        const DemoRun run = RunTool(show.path(), "vekimport", "figure.gltf figure.vek");
        ASSERT_EQ(run.exitCode, 0) << run.output;
        EXPECT_EQ(run.output.find("figure.gltf: 1 of its meshes have a skin without joints") != std::string::npos,
                  c.dropped)
            << run.output;
        EXPECT_EQ(run.output.find("converted as they stand, without bones") != std::string::npos, c.dropped)
            << run.output;
        std::vector<std::uint8_t> bytes;
        ASSERT_TRUE(scenefile::ReadWholeFile((show / "figure.vek").string(), bytes));
        scenefile::SceneRecords records;
        ASSERT_TRUE(scenefile::ReadScene(bytes.data(), bytes.size(), records, nullptr, true));
        ASSERT_EQ(records.objects.size(), 1u);
        EXPECT_EQ(records.objects[0].faces.size(), 1u);
    }
}

// The glTF sample RiggedFigure, whose skin assimp's check refuses, where the test models
// have it.
TEST(AssimpTool, RiggedFigureConverts)
{
    const fs::path models = "/usr/share/assimp/models";
    fs::path figure;
    std::error_code error;
    if (fs::is_directory(models, error))
        for (const auto& entry : fs::recursive_directory_iterator(models, error))
            if (entry.path().filename() == "RiggedFigure.gltf") figure = entry.path();
    if (figure.empty()) GTEST_SKIP() << "no RiggedFigure.gltf in " << models << " (Debian package assimp-testmodels)";
    TempDir show;
    const DemoRun run = RunTool(show.path(), "vekimport",
                                "'" + figure.string() + "' figure.vek --allow '" + figure.parent_path().string() + "'");
    EXPECT_EQ(run.exitCode, 0) << run.output;
    EXPECT_TRUE(fs::exists(show / "figure.vek"));
}

// A 16 x 16 PNG in four quadrants: red top left, blue top right, green bottom left, white.
bool WriteQuadrants(const fs::path& path)
{
    std::vector<unsigned char> rgba(16 * 16 * 4);
    for (int y = 0; y < 16; ++y)
        for (int x = 0; x < 16; ++x) {
            unsigned char* p = &rgba[std::size_t(y * 16 + x) * 4];
            const bool right = x >= 8, bottom = y >= 8;
            p[0] = bottom == right ? 255 : 0;   // red top left, and in the white
            p[1] = bottom ? 255 : 0;
            p[2] = right ? 255 : 0;
            p[3] = 255;
        }
    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    image.width = image.height = 16;
    image.format = PNG_FORMAT_RGBA;
    return png_image_write_to_file(&image, path.c_str(), 0, rgba.data(), 0, nullptr) != 0;
}

// Which quadrant of WriteQuadrants a lit pixel shows, by its strong channels.
const char* QuadrantOf(const unsigned char rgb[3])
{
    const bool r = rgb[0] > 60, g = rgb[1] > 60, b = rgb[2] > 60;
    if (r && g && b) return "white";
    if (r && !g && !b) return "red";
    if (!r && !g && b) return "blue";
    if (!r && g && !b) return "green";
    return "mixed";
}

const char* QuadrantAt(float u, float v)
{
    u -= std::floor(u);
    v -= std::floor(v);
    const bool right = u >= 0.5f, bottom = v >= 0.5f;   // glTF: v = 0 is the picture's top row
    return bottom ? (right ? "white" : "green") : (right ? "blue" : "red");
}

// A square in glTF textured with "quadrants.png": the texture's KHR_texture_transform (none
// when empty) and its sampler (JSON, none when empty) as given.
std::string QuadrantSquareGltf(const std::string& transform, const std::string& sampler = "")
{
    std::string buffer;
    gltftest::Put<float>(buffer, {0, 0, 0, 1, 0, 0, 1, 1, 0, 0, 1, 0});   // 0: positions
    gltftest::Put<float>(buffer, {0, 1, 1, 1, 1, 0, 0, 0});               // 48: texture coordinates
    gltftest::Put<std::uint16_t>(buffer, {0, 1, 2, 0, 2, 3});             // 80: indices
    return R"({"asset":{"version":"2.0"},"extensionsUsed":["KHR_texture_transform"],"scene":0,"scenes":[{"nodes":[0]}],
"nodes":[{"name":"Square","mesh":0}],
"meshes":[{"primitives":[{"attributes":{"POSITION":0,"TEXCOORD_0":1},"indices":2,"material":0}]}],
"materials":[{"name":"Quadrants","doubleSided":true,"pbrMetallicRoughness":{"metallicFactor":0,"roughnessFactor":1,
"baseColorTexture":{"index":0)" +
           (transform.empty() ? "" : R"(,"extensions":{"KHR_texture_transform":)" + transform + "}") + R"(}}}],
"textures":[{"source":0)" + (sampler.empty() ? "" : R"(,"sampler":0)") + R"(}],"images":[{"uri":"quadrants.png"}],
"samplers":[)" + sampler + R"(],
"accessors":[{"bufferView":0,"componentType":5126,"count":4,"type":"VEC3","min":[0,0,0],"max":[1,1,0]},
{"bufferView":1,"componentType":5126,"count":4,"type":"VEC2"},
{"bufferView":2,"componentType":5123,"count":6,"type":"SCALAR"}],
"bufferViews":[{"buffer":0,"byteOffset":0,"byteLength":48},{"buffer":0,"byteOffset":48,"byteLength":32},
{"buffer":0,"byteOffset":80,"byteLength":12}],
"buffers":[{"byteLength":92,"uri":"data:application/octet-stream;base64,)" + gltftest::Base64(buffer) + R"("}]})";
}

// KHR_texture_transform is baked into the texture coordinates, as glTF defines it
// (offset + rotation * scale * uv): each corner's coordinates are the transformed ones,
// and the square's centre shows the quadrant of the texture at the transformed centre.
TEST(AssimpView, TextureTransformsMoveTheTexture)
{
    TempDir show;
    ASSERT_TRUE(WriteQuadrants(show / "quadrants.png"));
    const float quarter = 1.5707964f;
    const struct {
        const char* transform;
        float offset[2], rotation, scale[2];
    } cases[] = {
        {R"({"offset":[0.25,0.25]})", {0.25f, 0.25f}, 0, {1, 1}},
        {R"({"scale":[0.5,0.5]})", {0, 0}, 0, {0.5f, 0.5f}},
        {R"({"offset":[0.5,0.5],"rotation":1.5707964,"scale":[0.5,0.5]})", {0.5f, 0.5f}, quarter, {0.5f, 0.5f}},
        {R"({"offset":[-0.5,1.5],"rotation":0.3,"scale":[2,3]})", {-0.5f, 1.5f}, 0.3f, {2, 3}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.transform);
        const auto transformed = [&](float u, float v, float& tu, float& tv) {
            const float su = c.scale[0] * u, sv = c.scale[1] * v;
            tu = c.offset[0] + std::cos(c.rotation) * su + std::sin(c.rotation) * sv;
            tv = c.offset[1] - std::sin(c.rotation) * su + std::cos(c.rotation) * sv;
        };
        show.write("square.gltf", QuadrantSquareGltf(c.transform));
        fs::remove(show / "square.vek");
        const DemoRun run = RunTool(show.path(), "vekimport", "square.gltf square.vek");
        ASSERT_EQ(run.exitCode, 0) << run.output;
        std::vector<std::uint8_t> bytes;
        ASSERT_TRUE(scenefile::ReadWholeFile((show / "square.vek").string(), bytes));
        scenefile::SceneRecords records;
        ASSERT_TRUE(scenefile::ReadScene(bytes.data(), bytes.size(), records, nullptr, true));
        ASSERT_EQ(records.objects.size(), 1u);
        const scenefile::ObjectRecord& square = records.objects[0];
        for (std::size_t f = 0; f < square.faces.size(); ++f) {
            const std::uint16_t corners[3] = {square.faces[f].a, square.faces[f].b, square.faces[f].c};
            const std::uint32_t mapped[3] = {square.textureFaces[f].a, square.textureFaces[f].b, square.textureFaces[f].c};
            for (int k = 0; k < 3; ++k) {
                // The source's coordinates of a corner: u along x, v down from the top (y = 1).
                const scenefile::Vec3& p = square.vertices[corners[k]];
                float tu = 0, tv = 0;
                transformed(p.x > 50 ? 1.0f : 0.0f, p.z > 50 ? 0.0f : 1.0f, tu, tv);
                EXPECT_NEAR(square.textureVertices[mapped[k]].x, tu, 1e-4f);
                EXPECT_NEAR(square.textureVertices[mapped[k]].y, tv, 1e-4f);
            }
        }
        float cu = 0, cv = 0;
        transformed(0.5f, 0.5f, cu, cv);
        unsigned char centre[3] = {};
        ASSERT_TRUE(CentreOf(show.path(), "square.vek", centre));
        EXPECT_STREQ(QuadrantOf(centre), QuadrantAt(cu, cv)) << int(centre[0]) << " " << int(centre[1]) << " "
                                                              << int(centre[2]);
    }
}

// glTF's MIRRORED_REPEAT (33648) on either axis of the base colour texture's sampler is
// kept as the material's mirror flag of that axis, in a file with mirrored tiling; a
// texture that repeats leaves the file without it.
TEST(AssimpSurfaces, MirroredSamplersAreKeptPerAxis)
{
    TempDir dir;
    ASSERT_TRUE(WriteQuadrants(dir / "quadrants.png"));
    const struct {
        const char* sampler;
        unsigned flags;
    } cases[] = {{"", 0},
                 {R"({"wrapS":10497,"wrapT":10497})", 0},
                 {R"({"wrapS":33648})", scenefile::kShineMirrorU},
                 {R"({"wrapT":33648})", scenefile::kShineMirrorV},
                 {R"({"wrapS":33648,"wrapT":33648})", scenefile::kShineMirrorU | scenefile::kShineMirrorV}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.sampler);
        dir.write("square.gltf", QuadrantSquareGltf("", c.sampler));
        const aseimport::AssimpResult result = Convert(dir / "square.gltf");
        ASSERT_TRUE(result.ok) << result.message;
        const scenefile::SceneRecords& records = result.scene.records;
        EXPECT_EQ(records.header.has(scenefile::feature::kMirroredTiling), c.flags != 0);
        ASSERT_FALSE(records.materials.empty());
        const scenefile::MaterialRecord& material = records.materials[0];
        EXPECT_EQ(material.name, "Quadrants");
        const unsigned mirror = scenefile::ShineFlags(material.shine) & (scenefile::kShineMirrorU | scenefile::kShineMirrorV);
        EXPECT_EQ(mirror, c.flags);
        EXPECT_TRUE(scenefile::ShineFlags(material.shine) & scenefile::kShineTwoSided) << "the other flags stay";
    }
}

// A 3DS triangle whose material's diffuse map "quadrants.png" has the tiling flags given.
std::string DiscreetTriangle(std::uint16_t tilingFlags)
{
    using discreettest::Chunk;
    std::string vertices, faces, coordinates, flags;
    gltftest::Put<std::uint16_t>(vertices, {3});
    gltftest::Put<float>(vertices, {0, 0, 0, 1, 0, 0, 0, 1, 0});
    gltftest::Put<std::uint16_t>(faces, {1, 0, 1, 2, 0});
    std::string faceMaterial = std::string("Tiled") + '\0';
    gltftest::Put<std::uint16_t>(faceMaterial, {1, 0});
    gltftest::Put<std::uint16_t>(coordinates, {3});
    gltftest::Put<float>(coordinates, {0, 0, 1, 0, 0, 1});
    gltftest::Put<std::uint16_t>(flags, {tilingFlags});
    const std::string mesh =
        Chunk(0x4000, std::string("Tri") + '\0' +
                          Chunk(0x4100, Chunk(0x4110, vertices) + Chunk(0x4120, faces + Chunk(0x4130, faceMaterial)) +
                                            Chunk(0x4140, coordinates)));
    const std::string material =
        Chunk(0xAFFF, Chunk(0xA000, std::string("Tiled") + '\0') +
                          Chunk(0xA200, Chunk(0xA300, std::string("quadrants.png") + '\0') + Chunk(0xA351, flags)));
    std::string version;
    gltftest::Put<std::uint32_t>(version, {3});
    return Chunk(0x4D4D, Chunk(0x0002, version) + Chunk(0x3D3D, material + mesh));
}

// A 3DS map's mirror flag (2 in its tiling flags, as 3ds Max writes its Mirror boxes)
// mirrors the texture along both axes; a map without it repeats.
TEST(AssimpSurfaces, A3dsMapsMirrorFlagMirrorsBothAxes)
{
    TempDir dir;
    ASSERT_TRUE(WriteQuadrants(dir / "quadrants.png"));
    const struct {
        std::uint16_t tiling;
        unsigned flags;
    } cases[] = {{0, 0}, {2, scenefile::kShineMirrorU | scenefile::kShineMirrorV}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.tiling);
        dir.write("tiled.3ds", DiscreetTriangle(c.tiling));
        const aseimport::AssimpResult result = Convert(dir / "tiled.3ds");
        ASSERT_TRUE(result.ok) << result.message;
        const scenefile::SceneRecords& records = result.scene.records;
        EXPECT_EQ(records.header.has(scenefile::feature::kMirroredTiling), c.flags != 0);
        const auto tiled = std::find_if(records.materials.begin(), records.materials.end(),
                                        [](const scenefile::MaterialRecord& m) { return m.name == "Tiled"; });
        ASSERT_NE(tiled, records.materials.end());
        EXPECT_FALSE(tiled->bitmap.empty());
        EXPECT_EQ(scenefile::ShineFlags(tiled->shine) & (scenefile::kShineMirrorU | scenefile::kShineMirrorV), c.flags);
    }
}
}  // namespace

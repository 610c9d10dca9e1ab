// A show that names scenes of today's formats with import="1", as a maker writes it: an
// animated binary glTF file, an FBX file with its camera and a skinned animation, and an
// FBX file with its texture embedded, all files nobody here wrote (the package
// assimp-testmodels; skipped visibly when it is missing). The player converts them at
// start-up through the plug-in and plays them: each scene is on screen, the animated ones
// move from second to second, the camera-less ones are shown through the preview camera
// with one message each, and the box shows its texture's colours.
#include "../engine/SceneFixtures.h"
#include "../import/GltfBuffer.h"
#include "DemoRun.h"
#include "OneSceneShow.h"
#include "PngPicture.h"
#include "TempDir.h"
#include "VEK_JpegReader.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace {
const fs::path kModels = "/usr/share/assimp/models";
constexpr int kFramesPerSecond = 25;
// The 3D view is the band of 800 x 400 pixels at y = 100 (the script gives v and h).
constexpr int kBandTop = 100, kBandBottom = 500;

void PutU32(std::string& out, std::uint32_t value)
{
    for (int shift = 0; shift < 32; shift += 8) out.push_back(char(value >> shift));
}

// A glTF file and its one buffer in the binary container (.glb): the JSON without the
// buffer's file name, then the buffer, each chunk padded to four bytes. Empty when the
// JSON does not name the buffer file as expected.
std::string PackGlb(std::string json, const std::string& bufferFile, const std::string& buffer)
{
    const std::string uri = "\"uri\": \"" + bufferFile + "\",";
    const std::size_t at = json.find(uri);
    if (at == std::string::npos) return {};
    json.erase(at, uri.size());
    while (json.size() % 4) json.push_back(' ');
    std::string bin = buffer;
    while (bin.size() % 4) bin.push_back('\0');
    std::string glb = "glTF";
    PutU32(glb, 2);
    PutU32(glb, std::uint32_t(12 + 8 + json.size() + 8 + bin.size()));
    PutU32(glb, std::uint32_t(json.size()));
    glb += "JSON";
    glb += json;
    PutU32(glb, std::uint32_t(bin.size()));
    glb += std::string("BIN\0", 4);
    glb += bin;
    return glb;
}

const char kScript[] = R"(<?xml version="1.0" ?>
<demoproject>
    <engineDEMO name="imported" version="1" mp3="1" mp3name="music.ogg" v="0" h="0" loadactions="1" starttime="0">
        <FX type="3d" name="cube" start="0"/>
        <FX type="3d" name="arm" start="4"/>
        <FX type="3d" name="Camera" start="4"/>
        <FX type="3d" name="box" start="8"/>
    </engineDEMO>
    <engine3D>
        <scene name="cube" file="escena/cube.vek" ASE="escena/cube.glb" import="1" showfps="0"/>
        <scene name="arm" file="escena/arm.vek" ASE="escena/arm.fbx" import="1" showfps="0"/>
        <scene name="box" file="escena/box.vek" ASE="escena/box.fbx" import="1" showfps="0"/>
    </engine3D>
</demoproject>
)";

bool Lit(const unsigned char* p) { return std::max({p[0], p[1], p[2]}) > 24; }
// Far from grey: what a white or grey material never gives, a colourful texture does.
bool Colourful(const unsigned char* p) { return std::max({p[0], p[1], p[2]}) - std::min({p[0], p[1], p[2]}) > 60; }

double Share(const Frame& frame, bool (*test)(const unsigned char*), int top, int bottom)
{
    int count = 0;
    for (int y = top; y < bottom; ++y)
        for (int x = 0; x < frame.width; ++x) count += test(frame.at(x, y));
    return double(count) / double(frame.width * (bottom - top));
}

bool ReadJpeg(const fs::path& path, Frame& image)
{
    std::FILE* file = std::fopen(path.c_str(), "rb");
    if (!file) return false;
    JpegReader reader;
    bool ok = reader.ReadHeader(file) && std::fseek(file, 0, SEEK_SET) == 0;
    if (ok) {
        image.width = int(reader.Width()), image.height = int(reader.Height());
        image.rgb.resize(reader.ByteSize());
        ok = reader.Decode(file, image.rgb.data(), image.rgb.size());
    }
    std::fclose(file);
    return ok;
}

Frame FrameAt(const fs::path& show, int second)
{
    char name[32];
    std::snprintf(name, sizeof name, "frame%06d.ppm", second * kFramesPerSecond);
    return ReadPpm(show / "cap" / name);
}

TEST(ImportedShow, PlaysGlbAndFbxScenesWithTheirAnimationCamerasAndTextures)
{
    if (!fs::is_directory(kModels)) GTEST_SKIP() << "no test models at " << kModels << " (package assimp-testmodels)";
    TempDir dir;
    const DemoRun made = RunTool(dir.path(), "vekcontent", "--new show");
    ASSERT_EQ(made.exitCode, 0) << made.output;
    const fs::path show = dir / "show";
    const fs::path morph = kModels / "glTF2/glTF-Sample-Models/AnimatedMorphCube-glTF";
    const std::string glb = PackGlb(TempDir::ReadFile(morph / "AnimatedMorphCube.gltf"), "AnimatedMorphCube.bin",
                                    TempDir::ReadFile(morph / "AnimatedMorphCube.bin"));
    ASSERT_FALSE(glb.empty());
    dir.write("show/escena/cube.glb", glb);
    fs::copy_file(kModels / "FBX/huesitos.fbx", show / "escena/arm.fbx");
    fs::copy_file(kModels / "FBX/embedded_ascii/box.FBX", show / "escena/box.fbx");
    dir.write("show/demotest.xml", kScript);

    const DemoRun run = RunDemo(show, "--no-dialog --batch --fixed-fps " + std::to_string(kFramesPerSecond) +
                                          " --capture cap --capture-every " + std::to_string(kFramesPerSecond));
    ASSERT_EQ(run.exitCode, 0) << run.output;
    const PlayReport report = ReadReport(run.output);
    EXPECT_EQ(report.eventsFired, CountEvents(kScript)) << run.output;
    EXPECT_EQ(report.ending, "music ended") << run.output;
    for (const char* scene : {"escena/cube.vek", "escena/arm.vek", "escena/box.vek", "Data/box_0.jpg"})
        EXPECT_TRUE(fs::exists(show / scene)) << scene;
    // The glTF cube and the box have no camera: one message each, nothing else.
    const std::vector<std::string> expected = {
        "[vek Warning!] Scene 'box' has no camera: it is shown through a preview camera.",
        "[vek Warning!] Scene 'cube' has no camera: it is shown through a preview camera.",
    };
    std::vector<std::string> messages = MessageLines(run.output);
    std::sort(messages.begin(), messages.end());
    EXPECT_EQ(messages, expected) << run.output;

    const struct {
        const char* scene;
        int first, second;   // two seconds of the scene on screen
        bool moves;
    } views[] = {{"cube", 1, 2, true}, {"arm", 5, 6, true}, {"box", 9, 10, false}};
    for (const auto& view : views) {
        SCOPED_TRACE(view.scene);
        const Frame a = FrameAt(show, view.first), b = FrameAt(show, view.second);
        ASSERT_EQ(a.height, 600);
        ASSERT_EQ(b.height, 600);
        EXPECT_GT(Share(a, Lit, kBandTop, kBandBottom), 0.03) << "the model is on screen";
        EXPECT_EQ(Share(a, Lit, 0, kBandTop), 0.0) << "nothing above the band";
        const double changed = double(ChangedPixels(a, b)) / (800.0 * (kBandBottom - kBandTop));
        if (view.moves) EXPECT_GT(changed, 0.002) << "the animation moves";
        else EXPECT_EQ(changed, 0.0) << "a still scene stays still";
    }
    // The box's texture is colourful where its plain material is grey: the lit box shows
    // colourful pixels in at least half the share the texture has them.
    Frame texture;
    ASSERT_TRUE(ReadJpeg(show / "Data/box_0.jpg", texture));
    const double inTexture = Share(texture, Colourful, 0, texture.height);
    ASSERT_GT(inTexture, 0.2) << "the package's box texture is colourful";
    const Frame box = FrameAt(show, 9);
    const double onScreen = Share(box, Colourful, kBandTop, kBandBottom) / Share(box, Lit, kBandTop, kBandBottom);
    EXPECT_GT(onScreen, 0.5 * inTexture) << "colourful share of the lit box " << onScreen << ", of its texture " << inTexture;
}

// The lit pixels' bounding box in rows top to bottom of a picture: its width and height.
struct Extent {
    int width = 0, height = 0;
};
Extent LitExtent(const Frame& frame, int top, int bottom)
{
    int left = frame.width, right = -1, high = bottom, low = -1;
    for (int y = top; y < bottom; ++y)
        for (int x = 0; x < frame.width; ++x)
            if (Lit(frame.at(x, y))) left = std::min(left, x), right = std::max(right, x), high = std::min(high, y), low = std::max(low, y);
    return right < 0 ? Extent{} : Extent{right - left + 1, low - high + 1};
}

// A glTF square, 2 m a side, facing its camera 5 m away whose vertical field of view is
// 0.6 radians at an aspect of 2: its whole horizontal angle h has tan(h/2) = 2 tan(0.3).
// Converted by the show at start and drawn in the band of 800 x 400, and drawn by vekview
// in a picture of the band's size, it is square in both and as wide as the camera gives:
// 800 / (5 tan(h/2)) pixels.
TEST(ImportedShow, AGltfCamerasViewHasTheSameProportionsInTheShowAndInVekview)
{
    TempDir dir;
    const DemoRun made = RunTool(dir.path(), "vekcontent", "--new show");
    ASSERT_EQ(made.exitCode, 0) << made.output;
    const fs::path show = dir / "show";
    std::string buffer;
    gltftest::Put<float>(buffer, {-1, -1, 0, 1, -1, 0, 1, 1, 0, -1, 1, 0});
    gltftest::Put<std::uint16_t>(buffer, {0, 1, 2, 0, 2, 3});
    dir.write("show/escena/square.gltf", R"({"asset":{"version":"2.0"},"scene":0,"scenes":[{"nodes":[0,1]}],
"nodes":[{"name":"Square","mesh":0},{"name":"Camera","camera":0,"translation":[0,0,5]}],
"cameras":[{"type":"perspective","perspective":{"yfov":0.6,"aspectRatio":2.0,"znear":0.1,"zfar":100}}],
"meshes":[{"primitives":[{"attributes":{"POSITION":0},"indices":1}]}],
"buffers":[{"byteLength":60,"uri":"data:application/octet-stream;base64,)" + gltftest::Base64(buffer) + R"("}],
"bufferViews":[{"buffer":0,"byteOffset":0,"byteLength":48},{"buffer":0,"byteOffset":48,"byteLength":12}],
"accessors":[{"bufferView":0,"componentType":5126,"count":4,"type":"VEC3","min":[-1,-1,0],"max":[1,1,0]},
{"bufferView":1,"componentType":5123,"count":6,"type":"SCALAR"}]})");
    dir.write("show/demotest.xml", OneSceneScript("square", "escena/square.gltf"));
    const DemoRun run = RunDemo(show, "--no-dialog --batch --fixed-fps " + std::to_string(kFramesPerSecond) +
                                          " --capture cap --capture-every " + std::to_string(kFramesPerSecond));
    ASSERT_EQ(run.exitCode, 0) << run.output;
    const DemoRun viewed = RunTool(show, "vekview", "escena/square.vek --size 800x400 --out square.png");
    ASSERT_EQ(viewed.exitCode, 0) << viewed.output;
    Frame picture;
    ASSERT_TRUE(ReadPngRgb(show / "square.png", picture.width, picture.height, picture.rgb));

    const double width = 800 / (5 * 2 * std::tan(0.3));
    const Extent inShow = LitExtent(FrameAt(show, 1), kBandTop, kBandBottom), inView = LitExtent(picture, 0, 400);
    EXPECT_NEAR(inShow.width, width, 3);
    EXPECT_NEAR(inShow.height, width, 3);
    EXPECT_NEAR(inView.width, width, 3);
    EXPECT_NEAR(inView.height, width, 3);
}

// A glTF bar 4 m long and 0.4 m high, without a camera, that rests for a second, then rises
// 1.5 m and comes down again over 2 seconds. The show draws it through the preview camera in the band of 800 x
// 400, vekview in a picture of that size: the same silhouette, and in the show the bar stays
// clear of the band's edges all the time it plays (framed for its whole animation, for the
// band's aspect, though the show's first draw of a scene has no view rectangle yet).
TEST(ImportedShow, ACameralessModelIsFramedAlikeInTheShowAndInVekview)
{
    TempDir dir;
    const DemoRun made = RunTool(dir.path(), "vekcontent", "--new show");
    ASSERT_EQ(made.exitCode, 0) << made.output;
    const fs::path show = dir / "show";
    std::string buffer;
    gltftest::Put<float>(buffer, {-2, -0.2f, 0, 2, -0.2f, 0, 2, 0.2f, 0, -2, 0.2f, 0});
    gltftest::Put<std::uint16_t>(buffer, {0, 1, 2, 0, 2, 3});
    gltftest::Put<float>(buffer, {0, 1, 2, 3});
    gltftest::Put<float>(buffer, {0, 0, 0, 0, 0, 0, 0, 1.5f, 0, 0, 0, 0});
    dir.write("show/escena/bar.gltf", R"({"asset":{"version":"2.0"},"scene":0,"scenes":[{"nodes":[0]}],
"nodes":[{"name":"Bar","mesh":0}],
"meshes":[{"primitives":[{"attributes":{"POSITION":0},"indices":1}]}],
"animations":[{"name":"rise","channels":[{"sampler":0,"target":{"node":0,"path":"translation"}}],
"samplers":[{"input":2,"output":3,"interpolation":"LINEAR"}]}],
"buffers":[{"byteLength":124,"uri":"data:application/octet-stream;base64,)" + gltftest::Base64(buffer) + R"("}],
"bufferViews":[{"buffer":0,"byteOffset":0,"byteLength":48},{"buffer":0,"byteOffset":48,"byteLength":12},
{"buffer":0,"byteOffset":60,"byteLength":16},{"buffer":0,"byteOffset":76,"byteLength":48}],
"accessors":[{"bufferView":0,"componentType":5126,"count":4,"type":"VEC3","min":[-2,-0.2,0],"max":[2,0.2,0]},
{"bufferView":1,"componentType":5123,"count":6,"type":"SCALAR"},
{"bufferView":2,"componentType":5126,"count":4,"type":"SCALAR","min":[0],"max":[3]},
{"bufferView":3,"componentType":5126,"count":4,"type":"VEC3"}]})");
    dir.write("show/demotest.xml", OneSceneScript("bar", "escena/bar.gltf"));
    const int perCapture = kFramesPerSecond / 5;   // five pictures a second
    const DemoRun run = RunDemo(show, "--no-dialog --batch --fixed-fps " + std::to_string(kFramesPerSecond) +
                                          " --capture cap --capture-every " + std::to_string(perCapture));
    ASSERT_EQ(run.exitCode, 0) << run.output;
    const DemoRun viewed = RunTool(show, "vekview", "escena/bar.vek --size 800x400 --out bar.png");
    ASSERT_EQ(viewed.exitCode, 0) << viewed.output;
    Frame picture;
    ASSERT_TRUE(ReadPngRgb(show / "bar.png", picture.width, picture.height, picture.rgb));

    // At 0.4 s the show's bar still rests where vekview's first frame has it.
    const Frame early = ReadPpm(show / "cap" / "frame000010.ppm");
    const Extent inView = LitExtent(picture, 0, 400), inShow = LitExtent(early, kBandTop, kBandBottom);
    EXPECT_GT(inView.width, 800 / 2) << "the bar spans much of the picture";
    EXPECT_NEAR(inShow.width, inView.width, 3);
    EXPECT_NEAR(inShow.height, inView.height, 3);

    int frames = 0;
    for (const auto& entry : fs::directory_iterator(show / "cap")) {
        const Frame frame = ReadPpm(entry.path());
        ASSERT_EQ(frame.height, 600) << entry.path();
        ++frames;
        for (int x = 0; x < frame.width; ++x) {
            EXPECT_FALSE(Lit(frame.at(x, kBandTop))) << entry.path() << " top row, x " << x;
            EXPECT_FALSE(Lit(frame.at(x, kBandBottom - 1))) << entry.path() << " bottom row, x " << x;
        }
        for (int y = kBandTop; y < kBandBottom; ++y) {
            EXPECT_FALSE(Lit(frame.at(0, y))) << entry.path() << " left column, y " << y;
            EXPECT_FALSE(Lit(frame.at(frame.width - 1, y))) << entry.path() << " right column, y " << y;
        }
    }
    EXPECT_GE(frames, 15) << "the three seconds of the animation seen";
}
// An omni light straight ahead of a scene's own camera, in a show with the engine's glow
// images: its glow grows by a step each update from half its largest size to the largest
// (four updates) and turns a little each update. vekview drawing the frame the show has
// reached (--frame: that many updates) draws the glow as large, and as turned, as the show.
TEST(ImportedShow, AnOmniLightsGlowIsAsLargeInVekviewAsInTheShow)
{
    TempDir dir;
    const DemoRun made = RunTool(dir.path(), "vekcontent", "--new show");
    ASSERT_EQ(made.exitCode, 0) << made.output;
    const fs::path show = dir / "show";
    ASSERT_TRUE(fs::is_regular_file(show / "Data/raw1.bin") && fs::is_regular_file(show / "Data/raw2.bin"))
        << "a new show has the glow images";
    scenefile::SceneRecords scene;
    // Projected with the band's aspect in the show, as vekview projects with its picture's.
    scene.header.features = scenefile::feature::kTrueView;
    scene.cameras.push_back(fixtures::StillCamera("Camera"));   // 100 units from its target
    scenefile::LightRecord lamp = fixtures::Omni("Lamp");
    lamp.position = scene.cameras.front().target;
    lamp.colour = {1, 1, 1};
    scene.lights.push_back(lamp);
    const std::vector<std::uint8_t> bytes = fixtures::Bytes(scene);
    dir.write("show/escena/lamp.vek", std::string(bytes.begin(), bytes.end()));
    dir.write("show/demotest.xml", OneSceneScript("lamp"));
    // 0.4 s of show time: 14 updates of the scene, at the engine's 35 a second.
    const DemoRun run = RunDemo(show, "--no-dialog --batch --fixed-fps 25 --frames 10 --capture cap --capture-every 10");
    ASSERT_EQ(run.exitCode, 0) << run.output;
    const DemoRun viewed = RunTool(show, "vekview", "escena/lamp.vek --size 800x400 --frame 14 --out lamp.png");
    ASSERT_EQ(viewed.exitCode, 0) << viewed.output;
    Frame picture;
    ASSERT_TRUE(ReadPngRgb(show / "lamp.png", picture.width, picture.height, picture.rgb));

    const Extent inShow = LitExtent(ReadPpm(show / "cap" / "frame000010.ppm"), kBandTop, kBandBottom);
    const Extent inView = LitExtent(picture, 0, 400);
    EXPECT_GT(inShow.width, 20) << "the glow shows";
    EXPECT_LT(inShow.width, 400) << "the glow is a star around the light, not the whole band";
    EXPECT_NEAR(inView.width, inShow.width, 1);
    EXPECT_NEAR(inView.height, inShow.height, 1);
}
}  // namespace

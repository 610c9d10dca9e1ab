// Cameras of small glTF, Collada and 3DS files written here, converted through assimp:
// each looks at the model it was aimed at, stands where the file puts it and keeps the
// file's field of view as the whole horizontal angle (the true view); an orthographic
// camera becomes a perspective one that sees the same width. The 3DS camera chunks are
// also read on their own, whole, cut short and damaged.
#include "DiscreetChunks.h"
#include "GltfBuffer.h"
#include "PngPicture.h"
#include "TempDir.h"
#include "assimp/VEK_AssimpImport.h"
#include "assimp/VEK_DiscreetCameras.h"
#include "VEK_SceneFile.h"

#include <assimp/scene.h>
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <functional>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace {
constexpr float kPi = 3.14159265f;
constexpr float kDegrees = kPi / 180;
// Files without units are taken as metres and written in centimetres.
constexpr float kCentimetres = 100;

struct Vec {
    float x = 0, y = 0, z = 0;
};
Vec Minus(const Vec& a, const Vec& b) { return {a.x - b.x, a.y - b.y, a.z - b.z}; }
float Dot(const Vec& a, const Vec& b) { return a.x * b.x + a.y * b.y + a.z * b.z; }
float Length(const Vec& v) { return std::sqrt(Dot(v, v)); }
Vec Unit(const Vec& v) { return {v.x / Length(v), v.y / Length(v), v.z / Length(v)}; }
Vec Scaled(const Vec& v, float k) { return {v.x * k, v.y * k, v.z * k}; }
Vec Of(const scenefile::Vec3& v) { return {v.x, v.y, v.z}; }

// ---- the files -------------------------------------------------------------------------

// A glTF file: a two-sided triangle across the origin in the YZ plane, and a camera node at
// (5, 0, 0) turned a quarter about +Y, so that it looks down -X at the triangle.
std::string GltfWithCamera(const std::string& camera)
{
    std::string buffer;
    gltftest::Put<float>(buffer, {0, -0.5f, -0.5f, 0, 0.5f, -0.5f, 0, 0, 0.5f});
    gltftest::Put<std::uint16_t>(buffer, {0, 1, 2, 0, 2, 1});
    const float half = std::sqrt(0.5f);
    return R"({"asset":{"version":"2.0"},"scene":0,"scenes":[{"nodes":[0,1]}],
"nodes":[{"mesh":0,"name":"Target"},{"camera":0,"name":"Eye","translation":[5,0,0],"rotation":[0,)" +
           std::to_string(half) + ",0," + std::to_string(half) + R"(]}],
"cameras":[)" + camera + R"(],
"meshes":[{"primitives":[{"attributes":{"POSITION":0},"indices":1}]}],
"buffers":[{"byteLength":48,"uri":"data:application/octet-stream;base64,)" +
           gltftest::Base64(buffer) + R"("}],
"bufferViews":[{"buffer":0,"byteOffset":0,"byteLength":36},{"buffer":0,"byteOffset":36,"byteLength":12}],
"accessors":[{"bufferView":0,"componentType":5126,"count":3,"type":"VEC3","min":[0,-0.5,-0.5],"max":[0,0.5,0.5]},
{"bufferView":1,"componentType":5123,"count":6,"type":"SCALAR"}]})";
}

// The same scene in Collada (Y up): the camera node at (5, 0, 0) turned 90 degrees about +Y.
std::string ColladaWithCamera(const std::string& optics)
{
    return R"(<?xml version="1.0" encoding="utf-8"?>
<COLLADA xmlns="http://www.collada.org/2005/11/COLLADASchema" version="1.4.1">
<asset><up_axis>Y_UP</up_axis></asset>
<library_cameras><camera id="eye" name="eye"><optics><technique_common>)" +
           optics + R"(</technique_common></optics></camera></library_cameras>
<library_geometries><geometry id="tri"><mesh>
<source id="p"><float_array id="pa" count="9">0 -0.5 -0.5 0 0.5 -0.5 0 0 0.5</float_array>
<technique_common><accessor source="#pa" count="3" stride="3"><param name="X" type="float"/><param name="Y" type="float"/><param name="Z" type="float"/></accessor></technique_common></source>
<vertices id="v"><input semantic="POSITION" source="#p"/></vertices>
<triangles count="2"><input semantic="VERTEX" source="#v" offset="0"/><p>0 1 2 0 2 1</p></triangles>
</mesh></geometry></library_geometries>
<library_visual_scenes><visual_scene id="s">
<node id="Target" name="Target"><instance_geometry url="#tri"/></node>
<node id="Eye" name="Eye"><translate>5 0 0</translate><rotate>0 1 0 90</rotate><instance_camera url="#eye"/></node>
</visual_scene></library_visual_scenes>
<scene><instance_visual_scene url="#s"/></scene>
</COLLADA>)";
}

using discreettest::Chunk;

std::string Floats(std::initializer_list<float> values)
{
    std::string out;
    gltftest::Put<float>(out, values);
    return out;
}

// The camera chunk of a 3DS named object: eye, target, bank (degrees) and lens.
std::string DiscreetCameraObject(const std::string& name, const Vec& eye, const Vec& target, float lens)
{
    return Chunk(0x4000, name + '\0' + Chunk(0x4700, Floats({eye.x, eye.y, eye.z, target.x, target.y, target.z, 0, lens})));
}

// A keyframe track of a 3DS node: flags, eight unused bytes, the key count, then per key
// its frame, its spline flags (none) and the values.
std::string Track(std::uint16_t id, const std::vector<std::pair<std::uint32_t, Vec>>& keys)
{
    std::string body;
    gltftest::Put<std::uint16_t>(body, {0, 0, 0, 0, 0});
    gltftest::Put<std::uint32_t>(body, {std::uint32_t(keys.size())});
    for (const auto& [frame, value] : keys) {
        gltftest::Put<std::uint32_t>(body, {frame});
        gltftest::Put<std::uint16_t>(body, {0});
        body += Floats({value.x, value.y, value.z});
    }
    return Chunk(id, body);
}

// A keyframer node: its number, its name and parent (none), then its tracks.
std::string KeyframeNode(std::uint16_t id, std::uint16_t number, const std::string& name, const std::string& tracks)
{
    std::string numberBody, header = name + '\0';
    gltftest::Put<std::uint16_t>(numberBody, {number});
    gltftest::Put<std::uint16_t>(header, {0x4000, 0, 0xFFFF});
    return Chunk(id, Chunk(0xB030, numberBody) + Chunk(0xB010, header) + tracks);
}

// A 3DS file (Z up): a two-sided triangle centred on target, and a camera at eye aimed at
// it. With a second eye the file has keyframes: the camera moves from eye to there over
// frames 0 to 10, and its target to targetTo when it is given (the camera chunk then holds
// that target, as a file saved at frame 10 does).
std::string DiscreetFile(const Vec& eye, const Vec& target, float lens, const Vec* movesTo = nullptr,
                         const Vec* targetTo = nullptr)
{
    const Vec& t = target;
    std::string vertices;
    gltftest::Put<std::uint16_t>(vertices, {3});
    gltftest::Put<float>(vertices, {t.x - 0.5f, t.y, t.z - 0.5f, t.x + 0.5f, t.y, t.z - 0.5f, t.x, t.y, t.z + 0.5f});
    std::string faces;
    gltftest::Put<std::uint16_t>(faces, {2, 0, 1, 2, 0, 0, 2, 1, 0});
    const std::string mesh = Chunk(0x4000, std::string("Target") + '\0' + Chunk(0x4100, Chunk(0x4110, vertices) + Chunk(0x4120, faces)));
    std::string version, frames, unturned;
    gltftest::Put<std::uint32_t>(version, {3});
    gltftest::Put<std::uint32_t>(frames, {0, 10});
    std::string keyframes;
    if (movesTo) {
        gltftest::Put<std::uint16_t>(unturned, {0, 0, 0, 0, 0});
        gltftest::Put<std::uint32_t>(unturned, {1, 0});
        gltftest::Put<std::uint16_t>(unturned, {0});
        unturned += Floats({0, 0, 0, 1});
        const std::string meshTracks = Chunk(0xB013, Floats({0, 0, 0})) + Track(0xB020, {{0, {}}}) + Chunk(0xB021, unturned) +
                                       Track(0xB022, {{0, {1, 1, 1}}});
        keyframes = Chunk(0xB000, Chunk(0xB008, frames) + KeyframeNode(0xB002, 0, "Target", meshTracks) +
                                      KeyframeNode(0xB003, 1, "Eye", Track(0xB020, {{0, eye}, {10, *movesTo}})) +
                                      KeyframeNode(0xB004, 2, "Eye", Track(0xB020, {{0, target}, {10, targetTo ? *targetTo : target}})));
    }
    return Chunk(0x4D4D, Chunk(0x0002, version) +
                             Chunk(0x3D3D, mesh + DiscreetCameraObject("Eye", eye, targetTo ? *targetTo : target, lens)) + keyframes);
}

// ---- conversion ------------------------------------------------------------------------

aseimport::AssimpResult Convert(const TempDir& dir, const std::string& name, const std::string& bytes)
{
    dir.write(name, bytes);
    aseimport::AssimpOptions options;
    options.inputPath = (dir / name).string();
    options.readable = {dir.path().string()};
    aseimport::ImportLog silent;
    return aseimport::ImportWithAssimp(options, silent);
}

// Where the unturned view (down -Z) goes under the camera's turn (an axis and an angle
// turning clockwise, as the engine reads it with orientation keys).
Vec TurnedView(const scenefile::CameraRecord& camera)
{
    const aiQuaternion q(aiVector3D(camera.rotationAxis.x, camera.rotationAxis.y, camera.rotationAxis.z), -camera.rotationAngle);
    const aiVector3D t = q.GetMatrix() * aiVector3D(0, 0, -1);
    return {t.x, t.y, t.z};
}

Vec BoundsCentre(const scenefile::SceneRecords& records)
{
    Vec low{1e30f, 1e30f, 1e30f}, high{-1e30f, -1e30f, -1e30f};
    for (const auto& object : records.objects)
        for (const auto& v : object.vertices) {
            low = {std::min(low.x, v.x), std::min(low.y, v.y), std::min(low.z, v.z)};
            high = {std::max(high.x, v.x), std::max(high.y, v.y), std::max(high.z, v.z)};
        }
    return Scaled({low.x + high.x, low.y + high.y, low.z + high.z}, 0.5f);
}

// Scene file axes (Z up) of a Y-up source point in metres.
Vec FromYUp(float x, float y, float z) { return Scaled({x, -z, y}, kCentimetres); }

struct CameraCase {
    const char* name;
    const char* file;
    std::string bytes;
    Vec eye;                  // scene file axes and units; for an orthographic camera, its node's place
    Vec look;                 // the view's direction, scene file axes
    float horizontalFov;      // radians
    float orthographicWidth;  // scene units, 0: a perspective camera
};

std::vector<CameraCase> CameraCases()
{
    const Vec gltfEye = FromYUp(5, 0, 0), gltfLook{-1, 0, 0};
    const Vec discreetEye{-3, -4, 1.5f}, discreetTarget{1, 2, 0.5f}, discreetLater{-3, -6, 1.5f};
    return {
        {"glTF yfov with an aspect", "eye.gltf",
         GltfWithCamera(R"({"type":"perspective","perspective":{"yfov":0.5,"aspectRatio":2.0,"znear":0.1}})"), gltfEye,
         gltfLook, 2 * std::atan(std::tan(0.25f) * 2), 0},
        {"glTF yfov without an aspect (the picture's, taken as 4:3)", "eye.gltf",
         GltfWithCamera(R"({"type":"perspective","perspective":{"yfov":0.5,"znear":0.1}})"), gltfEye, gltfLook,
         2 * std::atan(std::tan(0.25f) * 4 / 3), 0},
        {"glTF orthographic", "eye.gltf",
         GltfWithCamera(R"({"type":"orthographic","orthographic":{"xmag":3,"ymag":1.5,"znear":0.1,"zfar":100}})"), gltfEye,
         gltfLook, 0, 2 * 3 * kCentimetres},
        {"Collada xfov", "eye.dae", ColladaWithCamera("<perspective><xfov>60</xfov><aspect_ratio>2</aspect_ratio><znear>0.1</znear><zfar>100</zfar></perspective>"),
         gltfEye, gltfLook, 60 * kDegrees, 0},
        {"Collada yfov and aspect", "eye.dae",
         ColladaWithCamera("<perspective><yfov>30</yfov><aspect_ratio>2</aspect_ratio><znear>0.1</znear><zfar>100</zfar></perspective>"),
         gltfEye, gltfLook, 2 * std::atan(std::tan(15 * kDegrees) * 2), 0},
        {"3DS target camera", "eye.3ds", DiscreetFile(discreetEye, discreetTarget, 2400.0f / 50), Scaled(discreetEye, kCentimetres),
         Unit(Minus(discreetTarget, discreetEye)), 50 * kDegrees, 0},
        {"3DS target camera with keyframes", "eye.3ds", DiscreetFile(discreetEye, discreetTarget, 2400.0f / 50, &discreetLater),
         Scaled(discreetEye, kCentimetres), Unit(Minus(discreetTarget, discreetEye)), 50 * kDegrees, 0},
    };
}

// Each camera looks at the model it was aimed at and keeps the file's view: its record's
// target and its turn both point along the file's view, the model's centre lies on that
// line, the eye is where the file puts it, the field of view is the file's horizontal
// angle, and the file asks for the true view (which takes the field of view as horizontal).
// An orthographic camera is drawn by a perspective one that sees its width at the model.
TEST(AssimpCameras, EachFormatsCameraLooksAtItsTargetWithItsFieldOfView)
{
    for (const CameraCase& c : CameraCases()) {
        SCOPED_TRACE(c.name);
        TempDir dir;
        const aseimport::AssimpResult result = Convert(dir, c.file, c.bytes);
        ASSERT_TRUE(result.ok) << result.message;
        const scenefile::SceneRecords& records = result.scene.records;
        EXPECT_TRUE(records.header.has(scenefile::feature::kTrueView));
        ASSERT_EQ(records.cameras.size(), 1u);
        const scenefile::CameraRecord& camera = records.cameras[0];
        const Vec eye = Of(camera.position);
        const Vec toTarget = Unit(Minus(Of(camera.target), eye));
        EXPECT_NEAR(Dot(toTarget, c.look), 1.0f, 1e-4f);
        EXPECT_NEAR(Dot(TurnedView(camera), c.look), 1.0f, 1e-4f);
        const Vec toModel = Minus(BoundsCentre(records), eye);
        EXPECT_NEAR(Dot(Unit(toModel), c.look), 1.0f, 1e-4f) << "the model is on the view's line";
        if (c.orthographicWidth == 0) {
            EXPECT_NEAR(camera.fieldOfView, c.horizontalFov, 1e-4f);
            EXPECT_NEAR(Length(Minus(eye, c.eye)), 0.0f, 1e-2f);
            EXPECT_EQ(result.notice.find("orthographic"), std::string::npos);
            continue;
        }
        // The width seen where the view passes the model's centre is the camera's width.
        EXPECT_NEAR(2 * Dot(toModel, c.look) * std::tan(camera.fieldOfView / 2), c.orthographicWidth, 0.5f);
        EXPECT_NEAR(Length(Minus(Of(camera.target), BoundsCentre(records))), 0.0f, 1e-2f);
        // The eye stays on the camera's own line, never in front of where it stood.
        EXPECT_NEAR(Dot(Unit(Minus(c.eye, eye)), c.look), 1.0f, 1e-4f);
        EXPECT_NE(result.notice.find("Camera Eye of " + (dir / c.file).string() +
                                     " is orthographic: it is shown through a perspective camera of the same width"),
                  std::string::npos)
            << result.notice;
    }
}

// The converted scenes drawn by vekview through their camera show the model in the middle
// of the picture.
TEST(AssimpCameras, VekviewShowsTheModelAtThePicturesCentre)
{
    const std::string bin = VEK_TEST_BIN_DIR;
    for (const CameraCase& c : CameraCases()) {
        SCOPED_TRACE(c.name);
        TempDir dir;
        const aseimport::AssimpResult result = Convert(dir, c.file, c.bytes);
        ASSERT_TRUE(result.ok) << result.message;
        const std::vector<std::uint8_t> bytes = scenefile::WriteScene(result.scene.records);
        dir.write("eye.vek", std::string(bytes.begin(), bytes.end()));
        const std::string command = "SDL_VIDEODRIVER=offscreen '" + bin + "/vekview' '" + (dir / "eye.vek").string() +
                                    "' --size 160x120 --out '" + (dir / "eye.png").string() + "' >/dev/null 2>&1";
        ASSERT_EQ(std::system(command.c_str()), 0);
        int width = 0, height = 0;
        std::vector<unsigned char> rgb;
        ASSERT_TRUE(ReadPngRgb(dir / "eye.png", width, height, rgb));
        auto covered = [&](int x, int y) {
            const unsigned char* p = &rgb[(std::size_t(y) * std::size_t(width) + std::size_t(x)) * 3];
            return p[0] + p[1] + p[2] > 0;
        };
        EXPECT_TRUE(covered(width / 2, height / 2)) << "the model at the centre";
        EXPECT_FALSE(covered(2, 2)) << "and not everywhere";
    }
}

// A 3DS camera that moves keeps looking at its target (assimp keeps its path, not its
// view, nor the target's path): every frame's eye lies on the path, and every frame's
// turn and target key look at the target where its own keys put it at the same point of
// the frames (both move from frame 0 to 10), not where the camera chunk saved it.
TEST(AssimpCameras, AMoving3dsCameraKeepsLookingAtItsTarget)
{
    const Vec eye{-3, -4, 1.5f}, later{-3, -6, 1.5f}, target{1, 2, 0.5f}, targetLater{4, 2, 0.5f};
    TempDir dir;
    const aseimport::AssimpResult result = Convert(dir, "moving.3ds", DiscreetFile(eye, target, 48, &later, &targetLater));
    ASSERT_TRUE(result.ok) << result.message;
    ASSERT_EQ(result.scene.records.cameras.size(), 1u);
    const scenefile::CameraRecord& camera = result.scene.records.cameras[0];
    ASSERT_TRUE(camera.hasNodeKeys);
    ASSERT_GT(camera.positionKeys.size(), 2u);
    ASSERT_EQ(camera.rotationKeys.size(), camera.positionKeys.size());
    ASSERT_EQ(camera.targetKeys.size(), camera.positionKeys.size());
    EXPECT_NEAR(Dot(Unit(Minus(Of(camera.target), Of(camera.position))), Unit(Minus(target, eye))), 1.0f, 1e-4f)
        << "at rest it looks at the target of frame 0";
    for (std::size_t k = 0; k < camera.positionKeys.size(); ++k) {
        SCOPED_TRACE(k);
        const Vec at = Of(camera.positionKeys[k]);
        const float along = (at.y - eye.y * kCentimetres) / ((later.y - eye.y) * kCentimetres);
        EXPECT_NEAR(Length(Minus(at, Scaled(Vec{eye.x, eye.y + (later.y - eye.y) * along, eye.z}, kCentimetres))), 0.0f, 1e-2f);
        const Vec aim = Scaled({target.x + (targetLater.x - target.x) * along, target.y, target.z}, kCentimetres);
        EXPECT_NEAR(Length(Minus(Of(camera.targetKeys[k]), aim)), 0.0f, 1e-2f);
        const scenefile::AxisAngle& q = camera.rotationKeys[k];
        const aiVector3D view = aiQuaternion(q.angle, q.x, q.y, q.z).GetMatrix() * aiVector3D(0, 0, -1);
        EXPECT_NEAR(Dot({view.x, view.y, view.z}, Unit(Minus(aim, at))), 1.0f, 1e-4f);
    }
    EXPECT_NEAR(Length(Minus(Of(camera.positionKeys.back()), Scaled(later, kCentimetres))), 0.0f, 1e-2f);
}

// ---- the 3DS camera chunks on their own --------------------------------------------------

// Target tracks of the keyframer go to the camera their node names; keys with spline
// values (a float for each of the flag's five low bits) are read past them; between keys
// the target moves linearly and holds outside them.
TEST(DiscreetCameras, TargetTracksFollowTheirCamerasName)
{
    std::string track;
    gltftest::Put<std::uint16_t>(track, {0, 0, 0, 0, 0});
    gltftest::Put<std::uint32_t>(track, {2});
    gltftest::Put<std::uint32_t>(track, {10});
    gltftest::Put<std::uint16_t>(track, {0x0005});   // tension and bias follow
    track += Floats({0.5f, 0.25f, 1, 2, 3});
    gltftest::Put<std::uint32_t>(track, {30});
    gltftest::Put<std::uint16_t>(track, {0});
    track += Floats({5, 2, 3});
    const std::string file = Chunk(0x4D4D, Chunk(0x3D3D, DiscreetCameraObject("A", {0, 0, 0}, {9, 9, 9}, 48)) +
                                               Chunk(0xB000, KeyframeNode(0xB004, 1, "A", Chunk(0xB020, track))));
    std::string problem;
    const auto cameras = aseimport::ReadDiscreetCameras(reinterpret_cast<const std::uint8_t*>(file.data()), file.size(), problem);
    EXPECT_EQ(problem, "");
    ASSERT_EQ(cameras.size(), 1u);
    ASSERT_EQ(cameras[0].targetKeys.size(), 2u);
    struct Case {
        double frame;
        float x;
    };
    for (const Case& c : {Case{0, 1}, Case{10, 1}, Case{20, 3}, Case{30, 5}, Case{99, 5}}) {
        float at[3];
        aseimport::DiscreetTargetAt(cameras[0], c.frame, at);
        EXPECT_FLOAT_EQ(at[0], c.x) << c.frame;
        EXPECT_FLOAT_EQ(at[1], 2) << c.frame;
    }
}

TEST(DiscreetCameras, ReadsEveryCameraOfTheEditorSection)
{
    const std::string file = Chunk(0x4D4D, Chunk(0x3D3D, DiscreetCameraObject("A", {1, 2, 3}, {4, 5, 6}, 48) +
                                                            Chunk(0x4000, std::string("Mesh") + '\0' + Chunk(0x4100, "")) +
                                                            DiscreetCameraObject("B", {-1, -2, -3}, {0, 0, 0}, 24)));
    std::string problem;
    const std::vector<aseimport::DiscreetCamera> cameras =
        aseimport::ReadDiscreetCameras(reinterpret_cast<const std::uint8_t*>(file.data()), file.size(), problem);
    EXPECT_EQ(problem, "");
    ASSERT_EQ(cameras.size(), 2u);
    EXPECT_EQ(cameras[0].name, "A");
    EXPECT_EQ(cameras[0].position[2], 3.0f);
    EXPECT_EQ(cameras[0].target[0], 4.0f);
    EXPECT_EQ(cameras[0].lens, 48.0f);
    EXPECT_EQ(cameras[1].name, "B");
    EXPECT_EQ(cameras[1].position[1], -2.0f);
    EXPECT_EQ(cameras[1].lens, 24.0f);
}

// Damaged files: every cut of a whole file, and lengths, names and values that lie. The
// reader keeps the cameras it read before the damage, names it, and reads nothing outside
// the bytes (the sanitizer build checks that; each cut is its own allocation here).
TEST(DiscreetCameras, DamagedFilesKeepWhatCameBeforeAndSayWhy)
{
    const std::string first = DiscreetCameraObject("A", {1, 2, 3}, {4, 5, 6}, 48);
    const std::string whole = Chunk(0x4D4D, Chunk(0x3D3D, first + DiscreetCameraObject("B", {0, 0, 0}, {0, 0, 1}, 48)));
    for (std::size_t size = 0; size < whole.size(); ++size) {
        const std::vector<std::uint8_t> cut(whole.begin(), whole.begin() + std::ptrdiff_t(size));
        std::string problem;
        const auto cameras = aseimport::ReadDiscreetCameras(cut.data(), cut.size(), problem);
        EXPECT_FALSE(problem.empty()) << size;
        EXPECT_LE(cameras.size(), 1u) << size;
    }
    struct Case {
        const char* name;
        std::string bytes;
        std::size_t cameras;
        const char* problem;
    };
    std::string longLength = whole;
    longLength[2] = char(0xFF);   // the main chunk claims more than the file
    std::string shortLength = whole;
    shortLength[8 + 0] = 4;       // the editor chunk's length below its own header
    shortLength[8 + 1] = shortLength[8 + 2] = shortLength[8 + 3] = 0;
    const std::string noName = Chunk(0x4D4D, Chunk(0x3D3D, first + Chunk(0x4000, "Unended")));
    const std::string shortCamera = Chunk(0x4D4D, Chunk(0x3D3D, Chunk(0x4000, std::string("C") + '\0' + Chunk(0x4700, Floats({1, 2, 3})))));
    std::string lyingTrack;
    gltftest::Put<std::uint16_t>(lyingTrack, {0, 0, 0, 0, 0});
    gltftest::Put<std::uint32_t>(lyingTrack, {0x10000000});
    const std::string manyKeys = Chunk(0x4D4D, Chunk(0x3D3D, first) + Chunk(0xB000, KeyframeNode(0xB004, 1, "A", Chunk(0xB020, lyingTrack))));
    const float nan = std::nanf("");
    const std::string notANumber = Chunk(0x4D4D, Chunk(0x3D3D, DiscreetCameraObject("N", {nan, 0, 0}, {0, 0, 0}, 48)));
    for (const Case& c : {Case{"main chunk longer than the file", longLength, 0, "a chunk's length runs past its parent"},
                          Case{"chunk shorter than its header", shortLength, 0, "a chunk's length runs past its parent"},
                          Case{"name without its end", noName, 1, "an object's name has no end"},
                          Case{"camera too short", shortCamera, 0, "a camera chunk is too short for its values"},
                          Case{"a value that is no number", notANumber, 0, "camera N has a value that is no number"},
                          Case{"no 3DS file", "ASCII text, not chunks", 0, "the file does not start with a 3DS main chunk"},
                          Case{"a track claiming more keys than it holds", manyKeys, 1, "a track claims more keys than it holds"}}) {
        SCOPED_TRACE(c.name);
        const std::vector<std::uint8_t> bytes(c.bytes.begin(), c.bytes.end());
        std::string problem;
        const auto cameras = aseimport::ReadDiscreetCameras(bytes.data(), bytes.size(), problem);
        EXPECT_EQ(cameras.size(), c.cameras);
        EXPECT_EQ(problem.rfind(c.problem, 0), 0u) << problem;
    }
}
}  // namespace

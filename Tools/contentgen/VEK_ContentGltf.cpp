// The sample show's glTF scene, "spinner": "escena/spinner.glb", a binary glTF 2.0 file as
// Blender and other tools export it, which the engine imports through the plug-in when
// the show starts. A 1.6 m cube with a checker texture embedded as JPEG turns once every
// four seconds about a slanted axis (rotation keys as quaternions); a camera "Camera01"
// looks at it and a point light "Omni01" lights it (KHR_lights_punctual).
#include "VEK_ContentGen.h"
#include "VEK_JpegWriter.h"
#include "VEK_OutputFile.h"

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

namespace contentgen {
namespace {
namespace fs = std::filesystem;

constexpr float kHalfSide = 0.8f;   // metres
constexpr int kTurnKeys = 9;        // one turn in eight steps of 45 degrees
constexpr float kTurnSeconds = 4;
constexpr int kCheckerSide = 256;

// The binary buffer, with each piece's place for the glTF buffer views.
struct Buffer {
    std::vector<std::uint8_t> bytes;
    std::vector<std::pair<std::size_t, std::size_t>> views;   // offset, length

    template <typename T>
    int add(const std::vector<T>& values)
    {
        while (bytes.size() % 4) bytes.push_back(0);
        const auto* raw = reinterpret_cast<const std::uint8_t*>(values.data());
        views.emplace_back(bytes.size(), values.size() * sizeof(T));
        bytes.insert(bytes.end(), raw, raw + values.size() * sizeof(T));
        return int(views.size()) - 1;
    }
};

struct Cube {
    std::vector<float> positions, normals, uvs;
    std::vector<std::uint16_t> indices;
};

// Four corners per face, so each face has its own normal and the whole texture.
Cube MakeCube()
{
    Cube cube;
    const float axes[6][3][3] = {
        {{1, 0, 0}, {0, 0, -1}, {0, 1, 0}},  {{-1, 0, 0}, {0, 0, 1}, {0, 1, 0}}, {{0, 1, 0}, {1, 0, 0}, {0, 0, -1}},
        {{0, -1, 0}, {1, 0, 0}, {0, 0, 1}},  {{0, 0, 1}, {1, 0, 0}, {0, 1, 0}},  {{0, 0, -1}, {-1, 0, 0}, {0, 1, 0}},
    };   // normal, right, up of each face
    const float corners[4][2] = {{-1, -1}, {1, -1}, {1, 1}, {-1, 1}};
    for (const auto& face : axes) {
        const auto first = std::uint16_t(cube.positions.size() / 3);
        for (const auto& c : corners) {
            for (int i = 0; i < 3; ++i) {
                cube.positions.push_back(kHalfSide * (face[0][i] + c[0] * face[1][i] + c[1] * face[2][i]));
                cube.normals.push_back(face[0][i]);
            }
            cube.uvs.push_back((c[0] + 1) / 2);
            cube.uvs.push_back((1 - c[1]) / 2);   // glTF puts v = 0 at the top of the picture
        }
        for (int i : {0, 1, 2, 0, 2, 3}) cube.indices.push_back(std::uint16_t(first + i));
    }
    return cube;
}

std::vector<std::uint8_t> Checker()
{
    std::vector<unsigned char> rgb(std::size_t(kCheckerSide) * kCheckerSide * 3);
    for (int y = 0; y < kCheckerSide; ++y)
        for (int x = 0; x < kCheckerSide; ++x) {
            const bool light = ((x / 32) + (y / 32)) % 2 == 0;
            unsigned char* p = &rgb[(std::size_t(y) * kCheckerSide + std::size_t(x)) * 3];
            p[0] = light ? 250 : 40, p[1] = light ? 200 : 90, p[2] = light ? 60 : 200;
        }
    const std::vector<unsigned char> jpeg = EncodeJpeg(rgb.data(), kCheckerSide, kCheckerSide);
    return {jpeg.begin(), jpeg.end()};
}

// Key times and quaternions (x, y, z, w) of one turn about the axis (1, 1, 0) / sqrt 2.
void TurnKeys(std::vector<float>& times, std::vector<float>& rotations)
{
    const float s = std::sqrt(0.5f);
    for (int k = 0; k < kTurnKeys; ++k) {
        const float angle = 2 * 3.14159265f * float(k) / float(kTurnKeys - 1);
        times.push_back(kTurnSeconds * float(k) / float(kTurnKeys - 1));
        const float half = std::sin(angle / 2);
        rotations.insert(rotations.end(), {s * half, s * half, 0, std::cos(angle / 2)});
    }
}

std::string Json(const Buffer& buffer, std::size_t vertices, std::size_t indices, std::size_t keys)
{
    std::string views;
    for (const auto& [offset, length] : buffer.views)
        views += (views.empty() ? "" : ",") + std::string("{\"buffer\":0,\"byteOffset\":") + std::to_string(offset) +
                 ",\"byteLength\":" + std::to_string(length) + "}";
    const std::string h = std::to_string(kHalfSide), v = std::to_string(vertices);
    return R"({"asset":{"version":"2.0","generator":"vekcontent"},)"
           R"("extensionsUsed":["KHR_lights_punctual"],)"
           R"("extensions":{"KHR_lights_punctual":{"lights":[{"name":"Omni01","type":"point","color":[1,0.95,0.9],"intensity":20}]}},)"
           R"("scene":0,"scenes":[{"name":"spinner","nodes":[0,1,2]}],)"
           R"("nodes":[{"name":"Spinner","mesh":0},)"
           R"({"name":"Camera01","camera":0,"translation":[0,0.5,4.8],"rotation":[-0.052,0,0,0.9986]},)"
           R"({"name":"Omni01","translation":[2,2.5,3],"extensions":{"KHR_lights_punctual":{"light":0}}}],)"
           R"("cameras":[{"name":"Camera01","type":"perspective","perspective":{"yfov":0.75,"aspectRatio":1.3333,"znear":0.05,"zfar":100}}],)"
           R"("meshes":[{"name":"Spinner","primitives":[{"attributes":{"POSITION":0,"NORMAL":1,"TEXCOORD_0":2},"indices":3,"material":0}]}],)"
           R"("materials":[{"name":"Checker","pbrMetallicRoughness":{"baseColorTexture":{"index":0},"metallicFactor":0,"roughnessFactor":0.5}}],)"
           R"("textures":[{"source":0}],"images":[{"bufferView":6,"mimeType":"image/jpeg"}],)"
           R"("animations":[{"name":"Turn","channels":[{"sampler":0,"target":{"node":0,"path":"rotation"}}],)"
           R"("samplers":[{"input":4,"output":5,"interpolation":"LINEAR"}]}],)"
           R"("accessors":[)"
           R"({"bufferView":0,"componentType":5126,"count":)" + v + R"(,"type":"VEC3","min":[-)" + h + ",-" + h + ",-" + h +
           R"(],"max":[)" + h + "," + h + "," + h + R"(]},)"
           R"({"bufferView":1,"componentType":5126,"count":)" + v + R"(,"type":"VEC3"},)"
           R"({"bufferView":2,"componentType":5126,"count":)" + v + R"(,"type":"VEC2"},)"
           R"({"bufferView":3,"componentType":5123,"count":)" + std::to_string(indices) + R"(,"type":"SCALAR"},)"
           R"({"bufferView":4,"componentType":5126,"count":)" + std::to_string(keys) + R"(,"type":"SCALAR","min":[0],"max":[)" +
           std::to_string(kTurnSeconds) + R"(]},)"
           R"({"bufferView":5,"componentType":5126,"count":)" + std::to_string(keys) + R"(,"type":"VEC4"}],)"
           R"("bufferViews":[)" + views + R"(],"buffers":[{"byteLength":)" + std::to_string(buffer.bytes.size()) + "}]}";
}

void PutU32(std::vector<std::uint8_t>& out, std::uint32_t value)
{
    for (int i = 0; i < 4; ++i) out.push_back(std::uint8_t(value >> (8 * i)));
}

// The .glb container: a 12-byte header, the JSON chunk padded with spaces, the binary
// chunk padded with zeros.
std::vector<std::uint8_t> Glb(std::string json, std::vector<std::uint8_t> bin)
{
    while (json.size() % 4) json += ' ';
    while (bin.size() % 4) bin.push_back(0);
    std::vector<std::uint8_t> out;
    PutU32(out, 0x46546C67);   // "glTF"
    PutU32(out, 2);
    PutU32(out, std::uint32_t(12 + 8 + json.size() + 8 + bin.size()));
    PutU32(out, std::uint32_t(json.size()));
    PutU32(out, 0x4E4F534A);   // "JSON"
    out.insert(out.end(), json.begin(), json.end());
    PutU32(out, std::uint32_t(bin.size()));
    PutU32(out, 0x004E4942);   // "BIN"
    out.insert(out.end(), bin.begin(), bin.end());
    return out;
}

bool MakeGltfScene(const fs::path& show)
{
    const Cube cube = MakeCube();
    std::vector<float> times, rotations;
    TurnKeys(times, rotations);
    const std::vector<std::uint8_t> image = Checker();
    Buffer buffer;
    buffer.add(cube.positions);
    buffer.add(cube.normals);
    buffer.add(cube.uvs);
    buffer.add(cube.indices);
    buffer.add(times);
    buffer.add(rotations);
    buffer.add(image);
    const std::string json = Json(buffer, cube.positions.size() / 3, cube.indices.size(), times.size());
    const std::vector<std::uint8_t> glb = Glb(json, buffer.bytes);
    const fs::path file = show / "escena/spinner.glb";
    std::string error;
    if (outputfile::WriteAtomically(file.string(), glb.data(), glb.size(), error)) return true;
    std::fprintf(stderr, "vekcontent: %s\n", error.c_str());
    return false;
}
}  // namespace

VEK_CONTENT_STEP(36, "glTF scene escena/spinner.glb", MakeGltfScene);

}  // namespace contentgen

// A flat-shaded box converted from ASE, loaded by the scene loader and drawn by the engine:
// each side is lit by its own normal, so the two sides in view differ in brightness right
// up to the edge between them. Expected colours come from the lighting equation.
#include "../render/RenderFixtures.h"
#include "AseMeshText.h"
#include "ase/VEK_AseConverter.h"
#include "scene/VEK_ImportLog.h"

#include "VEK_MeshDraw.h"
#include "VEK_Scene.h"
#include "VEK_Textures.h"

#include <cmath>

namespace {
using namespace render;

const RGBA kLightAmbient{0.2f, 0.2f, 0.2f, 1};
const RGBA kLightDiffuse{0.8f, 0.8f, 0.8f, 1};
const RGBA kAmbient{0.5f, 0.4f, 0.3f, 1};
const RGBA kDiffuse{0.9f, 0.8f, 0.7f, 1};
constexpr float kHalfSide = 0.5f;
constexpr float kTurnDegrees = 30.0f;   // about the engine's y axis: two sides face the viewer

class HardEdges : public RenderTest {};

// Where a point of the box (engine axes) lands on screen after the turn about y.
int ScreenX(float x, float z)
{
    const float turn = kTurnDegrees * float(M_PI) / 180.0f;
    const float turnedX = x * std::cos(turn) + z * std::sin(turn);
    return int(std::lround((turnedX + 1.0f) * 0.5f * float(kWidth)));
}

TEST_F(HardEdges, FlatBoxShowsItsEdge)
{
    asetest::AseMesh box = asetest::Cube();
    for (auto& vertex : box.vertices) vertex = {vertex.x * kHalfSide, vertex.y * kHalfSide, vertex.z * kHalfSide};
    for (std::size_t f = 0; f < box.faces.size(); ++f) {
        const scenefile::Vec3 side = asetest::CubeSideNormal(int(f / 2));
        box.cornerNormals.push_back({side, side, side});
    }
    aseimport::ConvertOptions options;
    options.inputName = "box.ase";
    aseimport::ImportLog log;
    const aseimport::ConvertResult converted = aseimport::ConvertAse(asetest::AseMeshScene(box), options, log);
    ASSERT_TRUE(converted.ok) << converted.message;
    TempDir folder;
    folder.write("box.vek", std::string(converted.bytes.begin(), converted.bytes.end()));
    const auto scene = LoadSceneFile((folder / "box.vek").string(), "box");
    ASSERT_TRUE(scene);
    SceneObject* object = nullptr;
    for (SceneObject* each : scene->objects.each<SceneObject>()) object = each;
    ASSERT_NE(object, nullptr);

    auto material = MakeMaterial("box", kAmbient, kDiffuse);
    FillImage(*material, {1, 1, 1, 1});
    UploadMaterialTexture(*material);
    object->material = material.get();
    object->multiMaterial = false;
    UseLight(kLightAmbient, kLightDiffuse);
    glRotatef(kTurnDegrees, 0, 1, 0);
    DrawObject(*object);

    // The file's -y side faces the engine's +z and the file's -x side the engine's -x;
    // turned by 30 degrees, their normals meet the light (along +z) at cos 30 and sin 30.
    const float turn = kTurnDegrees * float(M_PI) / 180.0f;
    const auto lit = [](float cosine) {
        RGBA c = kAmbient * kLightAmbient + kDiffuse * kLightDiffuse * cosine;
        c.a = 1;
        return Clamp(c);
    };
    const RGBA front = lit(std::cos(turn)), side = lit(std::sin(turn));
    const int edge = ScreenX(-kHalfSide, kHalfSide);
    const struct {
        const char* what;
        int x;
        RGBA expected;
    } samples[] = {
        {"side, middle", (ScreenX(-kHalfSide, -kHalfSide) + edge) / 2, side},
        {"side, beside the edge", edge - 4, side},
        {"front, beside the edge", edge + 4, front},
        {"front, middle", (edge + ScreenX(kHalfSide, kHalfSide)) / 2, front},
    };
    for (const auto& sample : samples)
        EXPECT_TRUE(Near(ReadPixel(sample.x, kHeight / 2), sample.expected)) << sample.what << " at x " << sample.x;
    // The edge shows: the two sides differ by more than the reading's tolerance.
    EXPECT_GT(std::fabs(front.r - side.r) * 255.0f, 10.0f);
}

}  // namespace

// Scenes converted from ASE, loaded by the scene loader and drawn by the engine: a
// flat-shaded box, each side lit by its own normal, so the two sides in view differ in
// brightness right up to the edge between them; a two-sided leaf lit on the side its
// normals face. Expected colours come from the lighting equation.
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

// The first object of a converted scene, loaded by the engine into scene.
SceneObject* ConvertAndLoad(const asetest::AseMesh& mesh, const TempDir& folder, std::unique_ptr<Scene>& scene)
{
    aseimport::ConvertOptions options;
    options.inputName = "mesh.ase";
    aseimport::ImportLog log;
    const aseimport::ConvertResult converted = aseimport::ConvertAse(asetest::AseMeshScene(mesh), options, log);
    EXPECT_TRUE(converted.ok) << converted.message;
    if (!converted.ok) return nullptr;
    folder.write("mesh.vek", std::string(converted.bytes.begin(), converted.bytes.end()));
    scene = LoadSceneFile((folder / "mesh.vek").string(), "mesh");
    SceneObject* object = nullptr;
    if (scene)
        for (SceneObject* each : scene->objects.each<SceneObject>()) object = each;
    EXPECT_NE(object, nullptr);
    return object;
}

RGBA Lit(float cosine)
{
    RGBA c = kAmbient * kLightAmbient + kDiffuse * kLightDiffuse * std::max(cosine, 0.0f);
    c.a = 1;
    return Clamp(c);
}

TEST_F(HardEdges, FlatBoxShowsItsEdge)
{
    asetest::AseMesh box = asetest::Cube();
    for (auto& vertex : box.vertices) vertex = {vertex.x * kHalfSide, vertex.y * kHalfSide, vertex.z * kHalfSide};
    for (std::size_t f = 0; f < box.faces.size(); ++f) {
        const scenefile::Vec3 side = asetest::CubeSideNormal(int(f / 2));
        box.cornerNormals.push_back({side, side, side});
    }
    TempDir folder;
    std::unique_ptr<Scene> scene;
    SceneObject* object = ConvertAndLoad(box, folder, scene);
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
    const RGBA front = Lit(std::cos(turn)), side = Lit(std::sin(turn));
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

// A leaf of a two-sided material whose faces are wound away from the viewer while its
// normals face the viewer and the light: the engine draws both sides, lighting the side in
// view by the normal facing out of it, so the leaf is fully lit, not left in its ambient.
TEST_F(HardEdges, TwoSidedLeafIsLitOnTheSideItsNormalsFace)
{
    asetest::AseMesh leaf = asetest::Leaf(true);
    leaf.materialLines = "\t\t*MATERIAL_TWOSIDED\n";
    TempDir folder;
    std::unique_ptr<Scene> scene;
    SceneObject* object = ConvertAndLoad(leaf, folder, scene);
    ASSERT_NE(object, nullptr);
    const Material* loaded = scene->findMaterial("Surface");
    ASSERT_NE(loaded, nullptr);
    ASSERT_TRUE(loaded->twoside && loaded->trueColours) << "the loader reads the material's two-sided flag";

    // The engine's way of drawing a two-sided material of true colours, with known colours.
    auto material = MakeMaterial("leaf", kAmbient, kDiffuse);
    material->trueColours = true;
    material->twoside = true;
    FillImage(*material, {1, 1, 1, 1});
    UploadMaterialTexture(*material);
    object->material = material.get();
    object->multiMaterial = false;
    UseLight(kLightAmbient, kLightDiffuse);
    DrawObject(*object);
    EXPECT_TRUE(Near(Centre(), Lit(1.0f)));
}

}  // namespace

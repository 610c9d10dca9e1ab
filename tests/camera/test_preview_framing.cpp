// The engine's one framing of a scene (no GL): the box a scene takes up over its whole
// animation, the preview camera that sees that box whole in a picture of any aspect, and
// clipping distances that hold it from wherever the eye stands.
#include "CameraFixtures.h"
#include "TempDir.h"

#include "VEK_AnimController.h"
#include "VEK_Camera.h"
#include "VEK_PreviewCamera.h"
#include "VEK_Scene.h"
#include "VEK_SceneBounds.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <memory>
#include <string>
#include <vector>

using namespace cameratest;

namespace {
constexpr float kPi = 3.14159265f;

// A scene read from no file, to put objects into.
struct EmptyScene {
    EmptyScene() : into(dir.path()), scene("none.vek", "Model") {}
    TempDir dir;
    ScopedChdir into;
    Scene scene;
};

// An object whose vertices are the corners of the box low .. high, turning and scaling
// about origin.
SceneObject* AddBox(Scene& scene, const std::string& name, const Vector3& low, const Vector3& high,
                    const Vector3& origin = Vector3(0, 0, 0))
{
    auto* object = new SceneObject(1, name, "", origin, RotationKey{}, 8, 0);
    for (int corner = 0; corner < 8; ++corner)
        object->vertices[std::size_t(corner)].position =
            Vector3((corner & 1) ? high.x : low.x, (corner & 2) ? high.y : low.y, (corner & 4) ? high.z : low.z);
    scene.objects.insert(object);
    return object;
}

AnimController* Animate(Scene& scene, SceneObject& object, const std::function<void(AnimController&)>& tracks)
{
    auto* controller = new AnimController(object.name + "_anim");
    tracks(*controller);
    scene.controllers.insert(controller);
    object.attachController(controller);
    return controller;
}

struct BoundsCase {
    const char* name;
    std::function<void(Scene&)> build;
    Vector3 low, high;
};

// The unit box about the origin unless a case says otherwise.
const BoundsCase kBoundsCases[] = {
    {"RestPoseOnly", [](Scene& s) { AddBox(s, "Box", Vector3(-1, -2, -3), Vector3(1, 2, 3)); }, Vector3(-1, -2, -3),
     Vector3(1, 2, 3)},
    {"WalksAlongItsPositionKeys",
     [](Scene& s) {
         SceneObject* box = AddBox(s, "Box", Vector3(-1, -1, -1), Vector3(1, 1, 1));
         Animate(s, *box, [](AnimController& c) { c.setPositionKeys({Vector3(0, 0, 0), Vector3(50, 0, 0), Vector3(20, 5, -7)}); });
     },
     Vector3(-1, -1, -8), Vector3(51, 6, 1)},
    {"TurnsAboutItsOriginByOrientationKeys",
     [](Scene& s) {
         SceneObject* bar = AddBox(s, "Bar", Vector3(0, -1, -1), Vector3(10, 1, 1));
         // A quarter turn about y takes the bar's far end from +x to -z.
         Animate(s, *bar, [](AnimController& c) {
             c.setOrientationKeys({vekmath::Quaternion{}, vekmath::FromAxisAngle(0, 1, 0, kPi / 2)});
         });
     },
     Vector3(-1, -1, -10), Vector3(10, 1, 1)},
    {"GrowsByScaleKeysAboutItsOrigin",
     [](Scene& s) {
         SceneObject* box = AddBox(s, "Box", Vector3(1, 1, 1), Vector3(2, 2, 2), Vector3(1, 1, 1));
         Animate(s, *box, [](AnimController& c) { c.setScaleKeys({Vector3(1, 1, 1), Vector3(3, 1, 2)}); });
     },
     Vector3(1, 1, 1), Vector3(4, 2, 3)},
    {"MorphFramesInTheFilesAxes",
     [](Scene& s) {
         SceneObject* box = AddBox(s, "Box", Vector3(-1, -1, -1), Vector3(1, 1, 1));
         // A morph frame replaces the mesh: all at the origin, then one corner moved. File
         // (x, y, z) is drawn at (x, z, -y): file y = 9 reaches z = -9.
         VertexSet stretched(8, scenefile::Vec3{0, 0, 0});
         stretched[0] = {0, 9, 4};
         Animate(s, *box, [&](AnimController& c) { c.setVertexSets({VertexSet(8, scenefile::Vec3{0, 0, 0}), stretched}); });
     },
     Vector3(0, 0, -9), Vector3(0, 4, 0)},
    {"CarriedByItsParentsKeys",
     [](Scene& s) {
         SceneObject* parent = AddBox(s, "Parent", Vector3(-1, -1, -1), Vector3(1, 1, 1));
         Animate(s, *parent, [](AnimController& c) { c.setPositionKeys({Vector3(0, 0, 0), Vector3(0, 30, 0)}); });
         SceneObject* child = AddBox(s, "Child", Vector3(4, -1, -1), Vector3(6, 1, 1));
         child->addAncestor(parent);
     },
     Vector3(-1, -1, -1), Vector3(6, 31, 1)},
    {"AnAxisAndAngleTurnCountsWholeCubeAroundItsOrigin",
     [](Scene& s) {
         SceneObject* bar = AddBox(s, "Bar", Vector3(0, 0, 0), Vector3(3, 4, 0));
         Animate(s, *bar, [](AnimController& c) { c.setRotationKeys({RotationKey{0, 1, 0, 5.0f}}); });
     },
     Vector3(-5, -5, -5), Vector3(5, 5, 5)},
};

class SceneBoundsOverAnimation : public ::testing::TestWithParam<BoundsCase> {};

TEST_P(SceneBoundsOverAnimation, HoldEveryFrameOfEveryObject)
{
    const BoundsCase& c = GetParam();
    EmptyScene made;
    c.build(made.scene);
    const SceneBounds bounds = MeasureScene(made.scene);
    ASSERT_FALSE(bounds.empty);
    EXPECT_TRUE(Near(bounds.low, c.low, 1e-4f));
    EXPECT_TRUE(Near(bounds.high, c.high, 1e-4f));
}

INSTANTIATE_TEST_SUITE_P(Cases, SceneBoundsOverAnimation, ::testing::ValuesIn(kBoundsCases),
                         [](const auto& info) { return std::string(info.param.name); });

// Where gluLookAt and gluPerspective put a point: normalised device x and y, and depth.
struct Projected {
    float x, y, depth;
};
Projected Project(const CameraFraming& framing, float aspect, const Vector3& p)
{
    const Vector3 forward = normalize(subtract(framing.target, framing.eye));
    const Vector3 side = normalize(cross(forward, Vector3(0, 1, 0)));
    const Vector3 up = cross(side, forward);
    const Vector3 d = subtract(p, framing.eye);
    const float depth = dot(d, forward);
    const float focal = 1.0f / std::tan(framing.fovY * kPi / 360.0f);
    return {focal / aspect * dot(d, side) / depth, focal * dot(d, up) / depth, depth};
}

SceneBounds Box(const Vector3& low, const Vector3& high)
{
    SceneBounds bounds;
    bounds.include(low);
    bounds.include(high);
    return bounds;
}

Vector3 Corner(const SceneBounds& b, int corner)
{
    return Vector3((corner & 1) ? b.high.x : b.low.x, (corner & 2) ? b.high.y : b.low.y, (corner & 4) ? b.high.z : b.low.z);
}

// Every corner of boxes long in each direction lies inside 90 % of a picture of each
// aspect, and the box fills that share along one axis: seen whole, and no farther back.
TEST(FrameBounds, FitsTheWholeBoxInsideTheMarginOfAPictureOfAnyAspect)
{
    const SceneBounds boxes[] = {Box(Vector3(-1, -1, -1), Vector3(1, 1, 1)), Box(Vector3(-50, 0, -1), Vector3(50, 4, 1)),
                                 Box(Vector3(-1, -80, -1), Vector3(1, 80, 1)), Box(Vector3(0, 0, 0), Vector3(3, 2, 200)),
                                 Box(Vector3(1e5f, 1e5f, 1e5f), Vector3(1.2e5f, 1.01e5f, 1.05e5f))};
    for (const SceneBounds& bounds : boxes)
        for (float aspect : {2.0f, 4.0f / 3.0f, 1.0f, 0.5f}) {
            SCOPED_TRACE(::testing::Message() << "box " << bounds.size().x << " x " << bounds.size().y << " x "
                                              << bounds.size().z << ", aspect " << aspect);
            const CameraFraming framing = FrameBounds(bounds, aspect);
            EXPECT_TRUE(Near(framing.target, bounds.centre(), 1e-3f * magnitude(bounds.size())));
            float widest = 0;
            for (int corner = 0; corner < 8; ++corner) {
                const Projected p = Project(framing, aspect, Corner(bounds, corner));
                EXPECT_GT(p.depth, 0.0f);
                EXPECT_LE(std::abs(p.x), 0.9f + 1e-3f);
                EXPECT_LE(std::abs(p.y), 0.9f + 1e-3f);
                widest = std::max({widest, std::abs(p.x), std::abs(p.y)});
            }
            EXPECT_GT(widest, 0.9f - 1e-3f) << "framed no farther back than it must be";
        }
}

// A long box is seen along its length (from +x when deeper than wide), from a little above.
TEST(FrameBounds, LooksAtALongModelFromItsLongSide)
{
    const CameraFraming deep = FrameBounds(Box(Vector3(-1, 0, -40), Vector3(1, 2, 40)), 2.0f);
    const Vector3 fromDeep = normalize(subtract(deep.eye, deep.target));
    EXPECT_GT(fromDeep.x, 0.8f);
    EXPECT_NEAR(fromDeep.z, 0.0f, 1e-5f);
    const CameraFraming wide = FrameBounds(Box(Vector3(-40, 0, -1), Vector3(40, 2, 1)), 2.0f);
    const Vector3 fromWide = normalize(subtract(wide.eye, wide.target));
    EXPECT_GT(fromWide.z, 0.8f);
    EXPECT_GT(fromWide.y, 0.0f);
}

// Near and far hold the whole box from the eye however it turns; near is as far out as
// that allows, and never closer than far / 10000.
TEST(ClipRangeFor, HoldsTheBoxFromTheEyeAndKeepsDepthPrecision)
{
    const SceneBounds model = Box(Vector3(-500, -200, -300), Vector3(500, 200, 300));
    const struct {
        const char* name;
        Vector3 eye;
    } eyes[] = {{"far away", Vector3(0, 0, 160000)}, {"close by", Vector3(0, 0, 900)}, {"inside", Vector3(10, 0, 0)}};
    for (const auto& e : eyes) {
        SCOPED_TRACE(e.name);
        const ClipRange range = ClipRangeFor(model, e.eye);
        float nearest = 1e30f, farthest = 0;
        for (int corner = 0; corner < 8; ++corner) farthest = std::max(farthest, distance(e.eye, Corner(model, corner)));
        const Vector3 closest(std::clamp(e.eye.x, -500.0f, 500.0f), std::clamp(e.eye.y, -200.0f, 200.0f),
                              std::clamp(e.eye.z, -300.0f, 300.0f));
        nearest = distance(e.eye, closest);
        EXPECT_GE(range.farDistance, farthest);
        EXPECT_LE(range.nearDistance, std::max(nearest, range.farDistance / 10000.0f) + 1e-3f);
        EXPECT_LE(range.farDistance / range.nearDistance, 10000.0f * 1.0001f);
        if (nearest > 0) {
            EXPECT_GE(range.nearDistance, nearest * 0.25f) << "depth precision is kept";
        }
    }
}

// The preview camera frames the animation's bounds for the picture's aspect, and is framed
// again when the view rectangle's aspect changes (the first frame a show draws before it
// has a view rectangle); its clipping distances hold the model unless the script gave them.
TEST(PreviewCamera, FollowsTheAspectOfTheViewItIsShownIn)
{
    EmptyScene made;
    Scene& scene = made.scene;
    SceneObject* box = AddBox(scene, "Box", Vector3(-1, -1, -1), Vector3(1, 1, 1));
    Animate(scene, *box, [](AnimController& c) { c.setPositionKeys({Vector3(0, 0, 0), Vector3(300, 0, 0)}); });
    const SceneBounds bounds = MeasureScene(scene);

    Camera* camera = AddPreviewCamera(scene, 4.0f / 3.0f);
    EXPECT_FLOAT_EQ(PreviewAspect(*camera), 4.0f / 3.0f);
    scene.activeCamera = camera;
    scene.defineViewRect(0, 100, 800, 400, 2.0f);
    const CameraFraming band = FrameBounds(bounds, 2.0f);
    EXPECT_FLOAT_EQ(PreviewAspect(*camera), 2.0f);
    EXPECT_TRUE(Near(camera->eye, band.eye, 1e-3f));
    EXPECT_TRUE(Near(camera->target, band.target, 1e-3f));
    const ClipRange range = ClipRangeFor(bounds, band.eye);
    EXPECT_FLOAT_EQ(scene.near, range.nearDistance);
    EXPECT_FLOAT_EQ(scene.far, range.farDistance);

    // A scene whose script gave near and far keeps them; a file's own camera is not moved.
    EmptyScene scripted;
    AddBox(scripted.scene, "Box", Vector3(-1, -1, -1), Vector3(1, 1, 1));
    scripted.scene.clipFromScript = true;
    scripted.scene.near = 5.0f;
    scripted.scene.far = 60.0f;
    AddPreviewCamera(scripted.scene, 2.0f);
    EXPECT_EQ(scripted.scene.near, 5.0f);
    EXPECT_EQ(scripted.scene.far, 60.0f);
    auto own = MakeCamera(Vector3(0, 0, 10), Vector3(0, 0, 0));
    const Vector3 ownEye = own->eye;
    ReframePreviewCamera(scripted.scene, *own, 0.5f);
    EXPECT_TRUE(Near(own->eye, ownEye));
    EXPECT_EQ(PreviewAspect(*own), 0.0f);
}

}  // namespace

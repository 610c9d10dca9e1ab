// The preview camera and the clipping in the engine's render cycle: a long model that moves
// is kept whole inside the show's 2:1 band at every frame, where its box projects; and a
// model 160,000 units from its own camera still draws.
#include "CameraFixtures.h"
#include "GLTestSupport.h"
#include "TempDir.h"

#include "VEK_AnimController.h"
#include "VEK_Camera.h"
#include "VEK_GLDefaults.h"
#include "VEK_PreviewCamera.h"
#include "VEK_Scene.h"
#include "VEK_SceneDraw.h"

#include <GL/gl.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <vector>

using namespace cameratest;

namespace {
constexpr int kWidth = 800, kHeight = 600;
// The show's band: 800 x 400 pixels, 100 pixels above the window's bottom.
constexpr int kBandX = 0, kBandY = 100, kBandWidth = 800, kBandHeight = 400;
constexpr float kPi = 3.14159265f;

// A closed box mesh: 8 corners, 12 triangles wound counter-clockwise seen from outside.
SceneObject* AddBox(Scene& scene, const std::string& name, const Vector3& low, const Vector3& high)
{
    auto* object = new SceneObject(1, name, "", Vector3(0, 0, 0), RotationKey{}, 8, 12);
    const Vector3 centre = scale(add(low, high), 0.5f);
    for (int corner = 0; corner < 8; ++corner) {
        MeshVertex& vertex = object->vertices[std::size_t(corner)];
        vertex.position = Vector3((corner & 1) ? high.x : low.x, (corner & 2) ? high.y : low.y, (corner & 4) ? high.z : low.z);
        vertex.normal = normalize(subtract(vertex.position, centre));
    }
    // One texture vertex at (0, 0) for every corner: the box is untextured.
    for (auto& corners : object->textureFaces) corners.assign(12, 0);
    for (auto& coordinates : object->textureVertices) coordinates.assign(1, 0.0f);
    object->textureVertexCount = 1;
    // Per side, its four corners in a ring.
    const int sides[6][4] = {{0, 2, 6, 4}, {1, 3, 7, 5}, {0, 1, 5, 4}, {2, 3, 7, 6}, {0, 1, 3, 2}, {4, 5, 7, 6}};
    for (int side = 0; side < 6; ++side) {
        const int* ring = sides[side];
        for (int half = 0; half < 2; ++half) {
            MeshFace& face = object->faces[std::size_t(side * 2 + half)];
            face.a = std::uint32_t(ring[0]);
            face.b = std::uint32_t(ring[half + 1]);
            face.c = std::uint32_t(ring[half + 2]);
            const Vector3& a = object->vertices[face.a].position;
            const Vector3 n = cross(subtract(object->vertices[face.b].position, a), subtract(object->vertices[face.c].position, a));
            const Vector3 outward = subtract(scale(add(a, object->vertices[face.c].position), 0.5f), centre);
            if (dot(n, outward) < 0) std::swap(face.b, face.c);
            face.normal = normalize(dot(n, outward) < 0 ? scale(n, -1.0f) : n);
        }
    }
    scene.objects.insert(object);
    return object;
}

// The lit pixels' box in a rectangle of the window (x, y from the lower left).
struct LitBox {
    int left = 1 << 30, right = -1, bottom = 1 << 30, top = -1;
    bool empty() const { return right < 0; }
};

LitBox FindLit(int x, int y, int width, int height)
{
    std::vector<unsigned char> rgb(std::size_t(width) * std::size_t(height) * 3);
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glReadPixels(x, y, width, height, GL_RGB, GL_UNSIGNED_BYTE, rgb.data());
    LitBox box;
    for (int row = 0; row < height; ++row)
        for (int column = 0; column < width; ++column) {
            const unsigned char* p = &rgb[(std::size_t(row) * std::size_t(width) + std::size_t(column)) * 3];
            if (p[0] + p[1] + p[2] == 0) continue;
            box.left = std::min(box.left, column), box.right = std::max(box.right, column);
            box.bottom = std::min(box.bottom, row), box.top = std::max(box.top, row);
        }
    return box;
}

// Window pixel (from the band's lower left) where the camera's view puts a point, for a
// vertical field of view and an aspect.
void ProjectIntoBand(const Camera& camera, float fovY, float aspect, const Vector3& p, float& x, float& y)
{
    const Vector3 forward = normalize(subtract(camera.target, camera.eye));
    const Vector3 side = normalize(cross(forward, Vector3(0, 1, 0)));
    const Vector3 up = cross(side, forward);
    const Vector3 d = subtract(p, camera.eye);
    const float focal = 1.0f / std::tan(fovY * kPi / 360.0f);
    const float depth = dot(d, forward);
    x = (focal / aspect * dot(d, side) / depth + 1.0f) * 0.5f * kBandWidth;
    y = (focal * dot(d, up) / depth + 1.0f) * 0.5f * kBandHeight;
}

class PreviewView : public gltest::WindowTest {
public:
    static void SetUpTestSuite() { OpenWindow("preview view tests", kWidth, kHeight); }
    static void TearDownTestSuite() { CloseWindow(); }

protected:
    PreviewView() : into(dir.path()), scene("none.vek", "Model") {}

    void SetUp() override
    {
        gltest::WindowTest::SetUp();
        ApplyDefaultGLState();
        InstallRendererHooks();
    }

    // One frame as the show draws it: the band as the view rectangle, then the render cycle.
    void DrawInBand()
    {
        glViewport(0, 0, kWidth, kHeight);
        Clear();
        scene.defineViewRect(kBandX, kBandY, kBandWidth, kBandHeight, float(kBandWidth) / float(kBandHeight));
        scene.render();
        glFinish();
    }

    TempDir dir;
    ScopedChdir into;
    Scene scene;
};

}  // namespace

// A bar 40 units long and 2 high that rises 15 units along its position keys: at every
// frame it is drawn inside the band, clear of its edges, though framed before the first
// frame (as a show's first draw is, without a view rectangle, for 4:3).
TEST_F(PreviewView, AMovingLongModelStaysInsideTheBandAtEveryFrame)
{
    SceneObject* bar = AddBox(scene, "Bar", Vector3(-20, -1, -1), Vector3(20, 1, 1));
    auto* controller = new AnimController("Bar_anim");
    std::vector<Vector3> keys;
    for (int frame = 0; frame < 16; ++frame) keys.emplace_back(0.0f, float(frame), 0.0f);
    controller->setPositionKeys(keys);
    scene.controllers.insert(controller);
    bar->attachController(controller);
    scene.activeCamera = AddPreviewCamera(scene, 4.0f / 3.0f);

    for (int frame = 0; frame < 16; ++frame) {
        SCOPED_TRACE(::testing::Message() << "frame " << frame);
        DrawInBand();
        const LitBox lit = FindLit(kBandX, kBandY, kBandWidth, kBandHeight);
        ASSERT_FALSE(lit.empty()) << "the bar is drawn";
        EXPECT_GT(lit.left, 0);
        EXPECT_LT(lit.right, kBandWidth - 1);
        EXPECT_GT(lit.bottom, 0);
        EXPECT_LT(lit.top, kBandHeight - 1);
        scene.stepFrames(1);
    }
}

// A still long model fills the band where its box's corners project, for the band's aspect.
TEST_F(PreviewView, ALongModelFillsTheBandWhereItsBoxProjects)
{
    const Vector3 low(-30, -2, -3), high(30, 6, 3);
    AddBox(scene, "Bar", low, high);
    scene.activeCamera = AddPreviewCamera(scene, 4.0f / 3.0f);
    DrawInBand();
    const Camera& camera = *scene.activeCamera;
    float left = 1e9f, right = -1e9f, bottom = 1e9f, top = -1e9f;
    for (int corner = 0; corner < 8; ++corner) {
        float x = 0, y = 0;
        ProjectIntoBand(camera, camera.fov, 2.0f,
                        Vector3((corner & 1) ? high.x : low.x, (corner & 2) ? high.y : low.y, (corner & 4) ? high.z : low.z), x, y);
        left = std::min(left, x), right = std::max(right, x), bottom = std::min(bottom, y), top = std::max(top, y);
    }
    const LitBox lit = FindLit(kBandX, kBandY, kBandWidth, kBandHeight);
    ASSERT_FALSE(lit.empty());
    EXPECT_NEAR(lit.left, left, 2.0f);
    EXPECT_NEAR(lit.right, right, 2.0f);
    EXPECT_NEAR(lit.bottom, bottom, 2.0f);
    EXPECT_NEAR(lit.top, top, 2.0f);
    // Framed with a margin of a tenth of the band on the long side.
    EXPECT_NEAR(lit.right - lit.left, 0.9f * kBandWidth, 4.0f);
}

// A camera of the file 160,000 units from a model: the default far plane does not hold it,
// so the render cycle widens the clipping to the scene seen from the camera and the model
// draws; a script that gave the planes keeps them (and the model is cut off, as it asked);
// a scene the default planes hold keeps them.
TEST_F(PreviewView, AModelFarFromItsCameraDrawsUnlessTheScriptSetTheClipping)
{
    AddBox(scene, "Tower", Vector3(-10000, -10000, -10000), Vector3(10000, 10000, 10000));
    auto camera = MakeCamera(Vector3(0, 0, 160000), Vector3(0, 0, 0));
    Camera* own = camera.get();
    scene.cameras.insert(camera.release());
    scene.activeCamera = own;
    const ClipRange fitted = ClipRangeFor(MeasureScene(scene), own->eye);

    scene.clipFromScript = true;
    DrawInBand();
    EXPECT_TRUE(FindLit(kBandX, kBandY, kBandWidth, kBandHeight).empty()) << "cut off by the script's far plane";
    EXPECT_EQ(scene.far, 67535.0f);

    scene.clipFromScript = false;
    scene.clipCamera = nullptr;
    DrawInBand();
    const LitBox lit = FindLit(kBandX, kBandY, kBandWidth, kBandHeight);
    ASSERT_FALSE(lit.empty());
    EXPECT_LE(lit.left, kBandWidth / 2);
    EXPECT_GE(lit.right, kBandWidth / 2);
    EXPECT_FLOAT_EQ(scene.far, fitted.farDistance);
    EXPECT_FLOAT_EQ(scene.near, fitted.nearDistance);

    TempDir otherDir;
    ScopedChdir intoOther(otherDir.path());
    Scene near("none.vek", "Near");
    AddBox(near, "Crate", Vector3(-10, -10, -10), Vector3(10, 10, 10));
    auto closeBy = MakeCamera(Vector3(0, 0, 100), Vector3(0, 0, 0));
    near.activeCamera = closeBy.get();
    near.cameras.insert(closeBy.release());
    near.render();
    EXPECT_EQ(near.near, 2.75f);
    EXPECT_EQ(near.far, 67535.0f);
}

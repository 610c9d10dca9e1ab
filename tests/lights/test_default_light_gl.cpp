// The default light: a scene without an omni light is lit by one white light over the
// camera's shoulder, and the picture is what the lighting equation gives for that light;
// a scene with an omni light is lit by its own lights alone.
#include "../render/RenderFixtures.h"
#include "LightFixtures.h"

#include "VEK_DefaultLight.h"
#include "VEK_Lights.h"
#include "VEK_Scene.h"

#include <algorithm>
#include <array>
#include <cmath>

using namespace lights;

namespace {
constexpr float kMaterialAmbient = 0.15f, kMaterialDiffuse = 0.7f;

// The lighting equation for a white light (ambient and diffuse 1, no attenuation) at
// light, on a surface point with normal +z; no global ambient, no specular.
float Lit(const Vector3& light, const Vector3& at)
{
    const Vector3 toLight = subtract(light, at);
    const float lambert = std::max(0.0f, toLight.z / magnitude(toLight));
    return std::min(1.0f, kMaterialAmbient + kMaterialDiffuse * lambert);
}

// GL lights at the corners and interpolates between them: the quads are small, so that
// the colour at their centre is the equation's at that point within a step of 1/255.
constexpr float kHalf = 0.05f;

// The quad of side 2 * kHalf around (0, 0, z) facing +z, with the test's material and no
// vertex colour.
void DrawQuadAt(float z)
{
    const float ambient[4] = {kMaterialAmbient, kMaterialAmbient, kMaterialAmbient, 1};
    const float diffuse[4] = {kMaterialDiffuse, kMaterialDiffuse, kMaterialDiffuse, 1};
    const float none[4] = {0, 0, 0, 1};
    glDisable(GL_COLOR_MATERIAL);
    glDisable(GL_TEXTURE_2D);
    glMaterialfv(GL_FRONT_AND_BACK, GL_AMBIENT, ambient);
    glMaterialfv(GL_FRONT_AND_BACK, GL_DIFFUSE, diffuse);
    glMaterialfv(GL_FRONT_AND_BACK, GL_SPECULAR, none);
    glMaterialfv(GL_FRONT_AND_BACK, GL_EMISSION, none);
    glNormal3f(0, 0, 1);
    glBegin(GL_QUADS);
    glVertex3f(-kHalf, -kHalf, z);
    glVertex3f(kHalf, -kHalf, z);
    glVertex3f(kHalf, kHalf, z);
    glVertex3f(-kHalf, kHalf, z);
    glEnd();
}

Camera MakeCamera(const Vector3& eye, const Vector3& target) { return Camera("Camera01", eye, target, RotationKey{}, 60); }

class DefaultLightGL : public GLTest {
protected:
    void SetUp() override
    {
        GLTest::SetUp();
        glLightf(GL_LIGHT0, GL_CONSTANT_ATTENUATION, 1);
        glLightf(GL_LIGHT0, GL_LINEAR_ATTENUATION, 0);
        glLightf(GL_LIGHT0, GL_QUADRATIC_ATTENUATION, 0);
    }
};
}  // namespace

TEST_F(DefaultLightGL, StandsOverTheCamerasShoulderByHalfItsReach)
{
    struct Case {
        const char* what;
        Vector3 eye, target;
        Vector3 point;
    };
    const Case cases[] = {
        {"looking down -z from 6 units", {0, 0, 6}, {0, 0, 0}, {3, 3, 6}},
        {"eye off the axis", {1, -2, 3}, {1, -2, -5}, {5, 2, 3}},
        {"target closer than a unit: half a unit", {0, 0, 2}, {0, 0, 1.8f}, {0.5f, 0.5f, 2}},
        {"target on the eye", {2, 2, 2}, {2, 2, 2}, {2.5f, 2.5f, 2}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const Vector3 point = DefaultLightPoint(c.eye, c.target);
        EXPECT_NEAR(point.x, c.point.x, 1e-5f);
        EXPECT_NEAR(point.y, c.point.y, 1e-5f);
        EXPECT_NEAR(point.z, c.point.z, 1e-5f);
        EXPECT_FLOAT_EQ(point.w, 1.0f);
    }
}

TEST_F(DefaultLightGL, LightsAQuadAsTheLightingEquationSays)
{
    struct Case {
        const char* what;
        Vector3 eye, target;
        float quadZ;
    };
    // The centre pixel shows the point of the quad on the line of sight.
    const Case cases[] = {
        {"quad 5 units ahead", {0, 0, 0}, {0, 0, -1}, -5},
        {"quad 2 units ahead, target at the quad", {0, 0, 0}, {0, 0, -2}, -2},
        {"camera far back, target at the quad", {0, 0, 8}, {0, 0, -1}, -1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Clear();
        LookAt(c.eye, c.target);
        const Camera camera = MakeCamera(c.eye, c.target);
        SetDefaultLight(camera);
        EXPECT_TRUE(glIsEnabled(GL_LIGHTING));
        EXPECT_TRUE(glIsEnabled(GL_LIGHT0));
        DrawQuadAt(c.quadZ);
        const Vector3 seen{c.eye.x, c.eye.y, c.quadZ};
        const float expected = Lit(DefaultLightPoint(c.eye, c.target), seen);
        EXPECT_TRUE(Near(ReadPixel(kSide / 2, kSide / 2), expected, expected, expected));
    }
}

TEST_F(DefaultLightGL, DisabledCameraSetsNoLight)
{
    Camera camera = MakeCamera({0, 0, 0}, {0, 0, -1});
    camera.enabled = false;
    SetDefaultLight(camera);
    EXPECT_FALSE(glIsEnabled(GL_LIGHT0));
    EXPECT_FALSE(glIsEnabled(GL_LIGHTING));
}

// A whole frame of a scene drawn by its render cycle: a quad facing the camera with a
// white texture and true material colours (no vertex colour stands in), and the lights the
// scene has. Only a scene without an omni light gets the default light.
TEST_F(DefaultLightGL, RenderCycleAddsTheLightOnlyToASceneWithoutOmniLight)
{
    enum class Lights { none, targetOnly, blackOmni };
    struct Case {
        const char* what;
        Lights lights;
        bool defaultLight;
    };
    const Case cases[] = {
        {"no light", Lights::none, true},
        {"a target light only (it sets no GL light)", Lights::targetOnly, true},
        {"an omni light of colour 0: the scene's own light, dark", Lights::blackOmni, false},
    };
    const Vector3 eye{0, 0, 5}, target{0, 0, 0};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Clear();
        auto scene = std::make_unique<Scene>("no-such-scene.vek", "scene");
        auto material = render::MakeMaterial("plain", {kMaterialAmbient, kMaterialAmbient, kMaterialAmbient, 1},
                                             {kMaterialDiffuse, kMaterialDiffuse, kMaterialDiffuse, 1});
        material->trueColours = true;
        render::FillImage(*material, {1, 1, 1, 1});
        scene->objects.insert(render::MakeQuads("quad", {{-kHalf, -kHalf, kHalf, kHalf, 0}}, material.get()).release());
        scene->materials.insert(material.release());
        scene->cameras.insert(new Camera("Camera01", eye, target, RotationKey{}, 45));
        const float black[3] = {0, 0, 0}, white[3] = {1, 1, 1};
        Vector3 far;
        far.setPoint(0, 0, 3);
        if (c.lights == Lights::targetOnly)
            scene->targetLights.insert(new TargetLight("Spot01", white, 0, target, far, GL_LIGHT1));
        if (c.lights == Lights::blackOmni) {
            scene->omniLights.insert(new OmniLight("Omni01", black, 0, far, GL_LIGHT0));
            scene->findOmniLight("Omni01")->glowEnabled = false;
        }
        scene->prepare();
        scene->defineViewRect(0, 0, kSide, kSide, 1.0f);
        scene->render(1.0);
        const float expected = c.defaultLight ? Lit(DefaultLightPoint(eye, target), target) : 0.0f;
        EXPECT_TRUE(Near(ReadPixel(kSide / 2, kSide / 2), expected, expected, expected));
        EXPECT_EQ(UsesDefaultLight(*scene), c.defaultLight);
        glDisable(GL_LIGHT0);
        glDisable(GL_LIGHTING);
    }
}

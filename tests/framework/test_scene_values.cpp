// Values of a loaded scene set by name while the show plays: each reaches its field on the
// thing of its kind, and a name of another kind, an unknown value or a number that is not
// finite changes nothing.
#include "../engine/SceneFixtures.h"
#include "TempDir.h"
#include "VEK_Scene.h"
#include "VEK_SceneValues.h"
#include "vekEngineFW.h"

#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <functional>
#include <limits>

namespace {
// The full scene with a still camera, an omni light, and "Root" made an emitter (as a
// script's particle element makes it).
std::unique_ptr<Scene> Loaded(const TempDir& dir)
{
    scenefile::SceneRecords records = fixtures::FullScene();
    records.cameras.push_back(fixtures::StillCamera("Camera02"));
    records.lights.push_back(fixtures::Omni("Omni01"));
    const auto bytes = fixtures::Bytes(records);
    std::ofstream(dir / "s.vek", std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()), bytes.size());
    std::unique_ptr<Scene> scene = LoadSceneFile((dir / "s.vek").string(), "S");
    if (scene) scene->findObject("Root")->isEmitter = true;
    return scene;
}

TEST(SceneValues, EachValueReachesItsField)
{
    TempDir dir;
    ScopedChdir in(dir.path());
    const std::string material = fixtures::FullScene().materials.front().name;
    const struct {
        const char* thing;
        int value;
        std::function<float(Scene&)> field;
    } cases[] = {
        {"Camera02", VEK_VALUE_CAMERA_FOV, [](Scene& s) { return s.findCamera("Camera02")->fov; }},
        {"Camera02", VEK_VALUE_FOG_START, [](Scene& s) { return s.findCamera("Camera02")->fogStart; }},
        {"Camera02", VEK_VALUE_FOG_END, [](Scene& s) { return s.findCamera("Camera02")->fogEnd; }},
        {"Camera02", VEK_VALUE_FOG_DENSITY, [](Scene& s) { return s.findCamera("Camera02")->fogDensity; }},
        {"Camera02", VEK_VALUE_FOG_RED, [](Scene& s) { return s.findCamera("Camera02")->fogColour[0]; }},
        {"Camera02", VEK_VALUE_FOG_GREEN, [](Scene& s) { return s.findCamera("Camera02")->fogColour[1]; }},
        {"Camera02", VEK_VALUE_FOG_BLUE, [](Scene& s) { return s.findCamera("Camera02")->fogColour[2]; }},
        {"Omni01", VEK_VALUE_LIGHT_RED, [](Scene& s) { return s.findOmniLight("Omni01")->colours.ambient[0]; }},
        {"Omni01", VEK_VALUE_LIGHT_GREEN, [](Scene& s) { return s.findOmniLight("Omni01")->colours.ambient[1]; }},
        {"Omni01", VEK_VALUE_LIGHT_BLUE, [](Scene& s) { return s.findOmniLight("Omni01")->colours.ambient[2]; }},
        {material.c_str(), VEK_VALUE_MATERIAL_RED,
         [&](Scene& s) { return s.findMaterial(material)->colours.diffuse[0]; }},
        {material.c_str(), VEK_VALUE_MATERIAL_GREEN,
         [&](Scene& s) { return s.findMaterial(material)->colours.diffuse[1]; }},
        {material.c_str(), VEK_VALUE_MATERIAL_BLUE,
         [&](Scene& s) { return s.findMaterial(material)->colours.diffuse[2]; }},
        {material.c_str(), VEK_VALUE_MATERIAL_ALPHA, [&](Scene& s) { return s.findMaterial(material)->opacity; }},
        {"Camera02", VEK_VALUE_CAMERA_EYE_X, [](Scene& s) { return s.findCamera("Camera02")->eye.x; }},
        {"Camera02", VEK_VALUE_CAMERA_EYE_Y, [](Scene& s) { return s.findCamera("Camera02")->eye.y; }},
        {"Camera02", VEK_VALUE_CAMERA_EYE_Z, [](Scene& s) { return s.findCamera("Camera02")->eye.z; }},
        {"Camera02", VEK_VALUE_CAMERA_TARGET_X, [](Scene& s) { return s.findCamera("Camera02")->target.x; }},
        {"Camera02", VEK_VALUE_CAMERA_TARGET_Y, [](Scene& s) { return s.findCamera("Camera02")->target.y; }},
        {"Camera02", VEK_VALUE_CAMERA_TARGET_Z, [](Scene& s) { return s.findCamera("Camera02")->target.z; }},
        {"Root", VEK_VALUE_EMITTER_GX, [](Scene& s) { return s.findObject("Root")->emitter.Acceleration(0); }},
        {"Root", VEK_VALUE_EMITTER_GY, [](Scene& s) { return s.findObject("Root")->emitter.Acceleration(1); }},
        {"Root", VEK_VALUE_EMITTER_GZ, [](Scene& s) { return s.findObject("Root")->emitter.Acceleration(2); }},
    };
    for (const auto& c : cases) {
        std::unique_ptr<Scene> scene = Loaded(dir);
        ASSERT_TRUE(scene);
        const float before = c.field(*scene);
        const float number = before + 0.375f;
        EXPECT_TRUE(SetSceneValue(*scene, c.thing, c.value, number)) << c.thing << " " << c.value;
        EXPECT_EQ(c.field(*scene), number) << c.thing << " " << c.value;
        // Not finite: refused, the field keeps its number.
        EXPECT_FALSE(SetSceneValue(*scene, c.thing, c.value, std::numeric_limits<float>::quiet_NaN()));
        EXPECT_FALSE(SetSceneValue(*scene, c.thing, c.value, std::numeric_limits<float>::infinity()));
        EXPECT_EQ(c.field(*scene), number);
    }
    // A camera's eye and target move its view's points with them: the free camera's next
    // step starts from where the value put it.
    std::unique_ptr<Scene> scene = Loaded(dir);
    Camera& camera = *scene->findCamera("Camera02");
    ASSERT_TRUE(SetSceneValue(*scene, "Camera02", VEK_VALUE_CAMERA_EYE_Y, 42.0f));
    ASSERT_TRUE(SetSceneValue(*scene, "Camera02", VEK_VALUE_CAMERA_TARGET_Z, -7.0f));
    EXPECT_EQ(camera.viewEye.y, 42.0f);
    EXPECT_EQ(camera.viewTarget.z, -7.0f);
}

TEST(SceneValues, ANameOfAnotherKindOrAnUnknownValueChangesNothing)
{
    TempDir dir;
    ScopedChdir in(dir.path());
    std::unique_ptr<Scene> scene = Loaded(dir);
    ASSERT_TRUE(scene);
    const float fov = scene->findCamera("Camera02")->fov;
    const struct {
        const char* thing;
        int value;
    } cases[] = {
        {"Omni01", VEK_VALUE_CAMERA_FOV},   // a light has no field of view
        {"Camera02", VEK_VALUE_LIGHT_RED},  // a camera has no light colour
        {"Camera02", VEK_VALUE_MATERIAL_ALPHA},
        {"Nobody", VEK_VALUE_FOG_END},
        {"Camera02", -1},
        {"Camera02", 24},
        {"Child", VEK_VALUE_EMITTER_GX},   // an object that is no emitter
        {"Camera02", VEK_VALUE_EMITTER_GY},
        {"Omni01", VEK_VALUE_CAMERA_EYE_X},
        {"Camera02", 1 << 30},
    };
    for (const auto& c : cases) EXPECT_FALSE(SetSceneValue(*scene, c.thing, c.value, 12.5f)) << c.thing << " " << c.value;
    EXPECT_EQ(scene->findCamera("Camera02")->fov, fov);
}

// The animation speed is whole frames per update: rounded, kept between 0 and 1000, and
// applied only when it changes, since each change is a step of the history that cameras
// made active later replay.
TEST(SceneValues, FrameSpeedIsRoundedKeptInRangeAndAppliedOnlyWhenItChanges)
{
    TempDir dir;
    ScopedChdir in(dir.path());
    std::unique_ptr<Scene> scene = Loaded(dir);
    ASSERT_TRUE(scene);
    const struct {
        float number;
        int frames;
    } cases[] = {{2.4f, 2}, {2.6f, 3}, {0.0f, 0}, {-5.0f, 0}, {4000.0f, 1000}, {1.0f, 1}};
    for (const auto& c : cases) {
        EXPECT_TRUE(SetSceneValue(*scene, "S", VEK_VALUE_FRAME_SPEED, c.number)) << c.number;
        EXPECT_EQ(scene->frameStep, c.frames) << c.number;
    }
    const std::size_t entries = scene->controllerSchedule.historyEntries();
    for (int frame = 0; frame < 5; ++frame) SetSceneValue(*scene, "S", VEK_VALUE_FRAME_SPEED, 1.2f);
    EXPECT_EQ(scene->controllerSchedule.historyEntries(), entries);
    SetSceneValue(*scene, "S", VEK_VALUE_FRAME_SPEED, 3.0f);
    EXPECT_GT(scene->controllerSchedule.historyEntries(), entries);
    EXPECT_FALSE(SetSceneValue(*scene, "S", VEK_VALUE_FRAME_SPEED, std::numeric_limits<float>::quiet_NaN()));
    EXPECT_EQ(scene->frameStep, 3);
}

}  // namespace

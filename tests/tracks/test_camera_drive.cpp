// A camera driven by values and tracks: the orbit's eye worked out by hand around its point,
// and the values a drive sets at a show time, eye and target point by point.
#include "show/VEK_CameraDrive.h"
#include "vekEngineFW.h"

#include <gtest/gtest.h>
#include <tinyxml.h>

#include <map>

namespace {

TEST(CameraDrive, TheOrbitCirclesItsPoint)
{
    const std::array<float, 3> centre = {10.0f, 5.0f, -20.0f};
    const struct {
        float angle, distance, height;
        std::array<float, 3> eye;
    } cases[] = {
        {0.0f, 100.0f, 0.0f, {10.0f, 5.0f, 80.0f}},     // on +z of the point
        {90.0f, 100.0f, 30.0f, {110.0f, 35.0f, -20.0f}},  // on +x, 30 above
        {180.0f, 50.0f, -5.0f, {10.0f, 0.0f, -70.0f}},
        {270.0f, 10.0f, 0.0f, {0.0f, 5.0f, -20.0f}},
        {-90.0f, 10.0f, 0.0f, {0.0f, 5.0f, -20.0f}},
        {30.0f, 2.0f, 0.0f, {11.0f, 5.0f, -20.0f + 1.7320508f}},   // sin 30 = 0.5, cos 30 = 0.866
        {45.0f, 0.0f, 7.0f, {10.0f, 12.0f, -20.0f}},   // no distance: above the point
    };
    for (const auto& c : cases) {
        const CameraPose pose = OrbitPose(centre, c.angle, c.distance, c.height);
        for (int axis = 0; axis < 3; ++axis) EXPECT_NEAR(pose.eye[std::size_t(axis)], c.eye[std::size_t(axis)], 1e-4f) << c.angle << " axis " << axis;
        EXPECT_EQ(pose.target, centre);
    }
}

// What a drive element sets at a show time, by VekValue.
std::map<int, float> Values(const char* element, const tracks::TrackStore& store, double seconds)
{
    TiXmlDocument document;
    document.Parse(element);
    CameraDrive drive;
    drive.Read(*document.RootElement(), [&](std::string_view name) { return store.TrackIndex(name); });
    std::map<int, float> values;
    drive.ForEachValue(store, seconds, [&](int value, float number) { values[value] = number; });
    return values;
}

TEST(CameraDrive, SetsWhatItGivesAtTheShowTime)
{
    tracks::TrackStore store;   // 16 rows a second
    const int angle = store.AddTrack("cam.angle");
    store.SetKey(angle, 0, 0.0f, tracks::Interpolation::linear);
    store.SetKey(angle, 32, 180.0f, tracks::Interpolation::step);   // 90 degrees at 1 s
    const int z = store.AddTrack("cam.z");
    store.SetKey(z, 16, -4.0f, tracks::Interpolation::step);
    using Set = std::map<int, float>;
    const struct {
        const char* element;
        double seconds;
        Set expected;
    } cases[] = {
        {R"(<drive x="1" y="2" z="3" angle="@cam.angle" distance="10" height="4"/>)", 1.0,
         Set{{VEK_VALUE_CAMERA_EYE_X, 11.0f}, {VEK_VALUE_CAMERA_EYE_Y, 6.0f}, {VEK_VALUE_CAMERA_EYE_Z, 3.0f},
             {VEK_VALUE_CAMERA_TARGET_X, 1.0f}, {VEK_VALUE_CAMERA_TARGET_Y, 2.0f}, {VEK_VALUE_CAMERA_TARGET_Z, 3.0f}}},
        {R"(<drive angle="@cam.angle" distance="10"/>)", 2.5,   // after the last key: 180
         Set{{VEK_VALUE_CAMERA_EYE_X, 0.0f}, {VEK_VALUE_CAMERA_EYE_Y, 0.0f}, {VEK_VALUE_CAMERA_EYE_Z, -10.0f},
             {VEK_VALUE_CAMERA_TARGET_X, 0.0f}, {VEK_VALUE_CAMERA_TARGET_Y, 0.0f}, {VEK_VALUE_CAMERA_TARGET_Z, 0.0f}}},
        // Point by point: only what is given.
        {R"(<drive eyez="@cam.z" targety="7.5"/>)", 3.0,
         Set{{VEK_VALUE_CAMERA_EYE_Z, -4.0f}, {VEK_VALUE_CAMERA_TARGET_Y, 7.5f}}},
        // A track the store lacks reads 0, as its text does.
        {R"(<drive eyex="@nobody" eyey="2"/>)", 0.0, Set{{VEK_VALUE_CAMERA_EYE_X, 0.0f}, {VEK_VALUE_CAMERA_EYE_Y, 2.0f}}},
        {R"(<drive/>)", 0.0, Set{}},
    };
    for (const auto& c : cases) {
        const Set values = Values(c.element, store, c.seconds);
        ASSERT_EQ(values.size(), c.expected.size()) << c.element;
        for (const auto& [value, number] : c.expected) {
            ASSERT_TRUE(values.count(value)) << c.element << " value " << value;
            EXPECT_NEAR(values.at(value), number, 1e-4f) << c.element << " value " << value;
        }
    }
}

}  // namespace

/*
 * Reads a camera drive element into driven values, each a fixed number or a value track, and turns
 * them at a given show time into engine camera values handed to a callback. Read fills every
 * value; ForEachValue then picks orbit mode or point mode through Orbits and evaluates each value
 * in the track store at that time.
 */
#include "VEK_CameraDrive.h"

#include "VEK_ScriptNumber.h"
#include "vekEngineFW.h"

#include <tinyxml.h>

#include <cmath>

namespace {
constexpr double kRadians = 3.14159265358979323846 / 180.0;

// A missing attribute leaves the value not given; otherwise the number is read, and when the text
// names a track its index replaces it, unless trackOf gives kNoTrack and the number stays.
DrivenValue ReadValue(const TiXmlElement& drive, const char* attribute,
                      const std::function<int(std::string_view)>& trackOf)
{
    DrivenValue value;
    const char* text = drive.Attribute(attribute);
    if (!text) return value;
    value.given = true;
    value.fixed = ScriptFloat(text);
    if (const std::string_view name = ScriptTrackName(text); !name.empty()) value.track = trackOf(name);
    return value;
}
}  // namespace

float DrivenValue::At(const tracks::TrackStore& store, double seconds) const
{
    return track == tracks::TrackStore::kNoTrack ? fixed : store.Value(track, seconds);
}

CameraPose OrbitPose(const std::array<float, 3>& centre, float angleDegrees, float distance, float height)
{
    // Centre (0, 10, 0), angle 90, distance 100 and height 30 give an eye at about (100, 40, 0):
    // sine 1 and cosine 0.
    const double angle = double(angleDegrees) * kRadians;
    CameraPose pose;
    pose.eye = {float(centre[0] + distance * std::sin(angle)), centre[1] + height,
                float(centre[2] + distance * std::cos(angle))};
    pose.target = centre;
    return pose;
}

void CameraDrive::Read(const TiXmlElement& drive, const std::function<int(std::string_view)>& trackOf)
{
    const char* eyeNames[3] = {"eyex", "eyey", "eyez"};
    const char* targetNames[3] = {"targetx", "targety", "targetz"};
    const char* centreNames[3] = {"x", "y", "z"};
    // Every point and orbit attribute is read whatever the mode.
    for (int axis = 0; axis < 3; ++axis) {
        eye[std::size_t(axis)] = ReadValue(drive, eyeNames[axis], trackOf);
        target[std::size_t(axis)] = ReadValue(drive, targetNames[axis], trackOf);
        centre[std::size_t(axis)] = ReadValue(drive, centreNames[axis], trackOf);
    }
    angle = ReadValue(drive, "angle", trackOf);
    distance = ReadValue(drive, "distance", trackOf);
    height = ReadValue(drive, "height", trackOf);
}

void CameraDrive::ForEachValue(const tracks::TrackStore& store, double seconds,
                               const std::function<void(int value, float number)>& set) const
{
    // In orbit mode all three eye and target axes are set, an absent centre axis counting as 0.
    if (Orbits()) {
        const std::array<float, 3> point = {centre[0].At(store, seconds), centre[1].At(store, seconds),
                                            centre[2].At(store, seconds)};
        const CameraPose pose =
            OrbitPose(point, angle.At(store, seconds), distance.At(store, seconds), height.At(store, seconds));
        for (int axis = 0; axis < 3; ++axis) {
            set(VEK_VALUE_CAMERA_EYE_X + axis, pose.eye[std::size_t(axis)]);
            set(VEK_VALUE_CAMERA_TARGET_X + axis, pose.target[std::size_t(axis)]);
        }
        return;
    }
    // In point mode only the given axes are set; the others keep what the engine already has.
    for (int axis = 0; axis < 3; ++axis) {
        if (eye[std::size_t(axis)].given) set(VEK_VALUE_CAMERA_EYE_X + axis, eye[std::size_t(axis)].At(store, seconds));
        if (target[std::size_t(axis)].given)
            set(VEK_VALUE_CAMERA_TARGET_X + axis, target[std::size_t(axis)].At(store, seconds));
    }
}

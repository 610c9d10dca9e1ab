/*
 * Sets one field of a scene record from a numeric value code and the record's name. SetSceneValue
 * refuses non-finite numbers and picks the record kind from the range the code falls in. It then
 * finds the record by name and passes it to that kind's setter; a missing record or a code outside
 * every range gives false. Frame speed is scene-wide and ignores the name.
 */
#include "VEK_SceneValues.h"

#include "vekEngineFW.h"

#include <algorithm>
#include <cmath>
#include <cstdint>

namespace {

// The view is taken from eye and target; the free camera's moves start from viewEye and
// viewTarget, so both pairs stay one.
void SetCameraPoint(Camera& camera, int value, float number)
{
    // Any code up to EYE_Z counts as the eye, and the axis is the distance from the first code of
    // its trio: TARGET_Y - TARGET_X = 1 selects y. Only codes from EYE_X to TARGET_Z reach here.
    const bool eye = value <= VEK_VALUE_CAMERA_EYE_Z;
    const int axis = value - (eye ? VEK_VALUE_CAMERA_EYE_X : VEK_VALUE_CAMERA_TARGET_X);
    Vector3& point = eye ? camera.eye : camera.target;
    Vector3& view = eye ? camera.viewEye : camera.viewTarget;
    (axis == 0 ? point.x : axis == 1 ? point.y : point.z) = number;
    (axis == 0 ? view.x : axis == 1 ? view.y : view.z) = number;
}

bool SetCameraValue(Camera& camera, int value, float number)
{
    if (value >= VEK_VALUE_CAMERA_EYE_X && value <= VEK_VALUE_CAMERA_TARGET_Z) {
        SetCameraPoint(camera, value, number);
        return true;
    }
    switch (value) {
    case VEK_VALUE_CAMERA_FOV: camera.fov = number; return true;
    case VEK_VALUE_FOG_START: camera.fogStart = number; return true;
    case VEK_VALUE_FOG_END: camera.fogEnd = number; return true;
    case VEK_VALUE_FOG_DENSITY: camera.fogDensity = number; return true;
    case VEK_VALUE_FOG_RED: camera.fogColour[0] = number; return true;
    case VEK_VALUE_FOG_GREEN: camera.fogColour[1] = number; return true;
    case VEK_VALUE_FOG_BLUE: camera.fogColour[2] = number; return true;
    default: return false;
    }
}

// The engine lights with a light's ambient colour (as GL's ambient and diffuse).
bool SetLightValue(OmniLight& light, int value, float number)
{
    if (value < VEK_VALUE_LIGHT_RED || value > VEK_VALUE_LIGHT_BLUE) return false;
    // The code's offset from LIGHT_RED indexes the colour (red 0, green 1, blue 2). Only the
    // ambient colour changes.
    light.colours.ambient[std::size_t(value - VEK_VALUE_LIGHT_RED)] = number;
    return true;
}

bool SetMaterialValue(Material& material, int value, float number)
{
    // Alpha is tested first because SetSceneValue passes the whole range from MATERIAL_RED to
    // MATERIAL_ALPHA. Red, green and blue set only the diffuse colour.
    if (value == VEK_VALUE_MATERIAL_ALPHA) {
        material.opacity = number;
        return true;
    }
    if (value < VEK_VALUE_MATERIAL_RED || value > VEK_VALUE_MATERIAL_BLUE) return false;
    material.colours.diffuse[std::size_t(value - VEK_VALUE_MATERIAL_RED)] = number;
    return true;
}
bool SetEmitterValue(SceneObject& object, int value, float number)
{
    // An object that is not an emitter gives false even though it was found.
    if (!object.isEmitter || value < VEK_VALUE_EMITTER_GX || value > VEK_VALUE_EMITTER_GZ) return false;
    object.emitter.SetAccelerationAxis(value - VEK_VALUE_EMITTER_GX, number);
    return true;
}

// Set at every drawn frame, the speed is applied only when it changes: each change is a step
// of the history that cameras made active later replay.
bool SetFrameSpeed(Scene& scene, float number)
{
    constexpr float kMostFramesPerUpdate = 1000.0f;
    // The number is clamped and rounded: 2.6 gives 3, -5 gives 0, 5000 gives 1000.
    const auto frames = std::int32_t(std::lround(std::clamp(number, 0.0f, kMostFramesPerUpdate)));
    if (frames != scene.frameStep) scene.setFrameSpeed(frames);
    return true;
}
}  // namespace

bool SetSceneValue(Scene& scene, const std::string& thing, int value, float number)
{
    // NaN and infinities are refused before any lookup.
    if (!std::isfinite(number)) return false;
    // Camera codes fall in two separate ranges: the fov and fog values, and the eye and target
    // coordinates.
    const bool cameraValue = (value >= VEK_VALUE_CAMERA_FOV && value <= VEK_VALUE_FOG_BLUE) ||
                             (value >= VEK_VALUE_CAMERA_EYE_X && value <= VEK_VALUE_CAMERA_TARGET_Z);
    if (cameraValue) {
        Camera* camera = scene.findCamera(thing);
        return camera && SetCameraValue(*camera, value, number);
    }
    if (value >= VEK_VALUE_LIGHT_RED && value <= VEK_VALUE_LIGHT_BLUE) {
        OmniLight* light = scene.findOmniLight(thing);
        return light && SetLightValue(*light, value, number);
    }
    if (value >= VEK_VALUE_EMITTER_GX && value <= VEK_VALUE_EMITTER_GZ) {
        SceneObject* object = scene.findObject(thing);
        return object && SetEmitterValue(*object, value, number);
    }
    // thing is not used; the speed applies to the whole scene.
    if (value == VEK_VALUE_FRAME_SPEED) return SetFrameSpeed(scene, number);
    // Only the material range is left; any other code is unknown.
    if (value < VEK_VALUE_MATERIAL_RED || value > VEK_VALUE_MATERIAL_ALPHA) return false;
    Material* material = scene.findMaterial(thing);
    return material && SetMaterialValue(*material, value, number);
}

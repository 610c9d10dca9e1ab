#include "VEK_SceneValues.h"

#include "vekEngineFW.h"

#include <cmath>

namespace {

bool SetCameraValue(Camera& camera, int value, float number)
{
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
    light.colours.ambient[std::size_t(value - VEK_VALUE_LIGHT_RED)] = number;
    return true;
}

bool SetMaterialValue(Material& material, int value, float number)
{
    if (value == VEK_VALUE_MATERIAL_ALPHA) {
        material.opacity = number;
        return true;
    }
    if (value < VEK_VALUE_MATERIAL_RED || value > VEK_VALUE_MATERIAL_BLUE) return false;
    material.colours.diffuse[std::size_t(value - VEK_VALUE_MATERIAL_RED)] = number;
    return true;
}
}  // namespace

bool SetSceneValue(Scene& scene, const std::string& thing, int value, float number)
{
    if (!std::isfinite(number)) return false;
    if (value >= VEK_VALUE_CAMERA_FOV && value <= VEK_VALUE_FOG_BLUE) {
        Camera* camera = scene.findCamera(thing);
        return camera && SetCameraValue(*camera, value, number);
    }
    if (value >= VEK_VALUE_LIGHT_RED && value <= VEK_VALUE_LIGHT_BLUE) {
        OmniLight* light = scene.findOmniLight(thing);
        return light && SetLightValue(*light, value, number);
    }
    Material* material = scene.findMaterial(thing);
    return material && SetMaterialValue(*material, value, number);
}

// Single values of a scene and of its cameras, lights, materials and emitters set by name
// while the show plays (the player's value tracks drive them, one call a value a frame).
#pragma once

#include "VEK_Scene.h"

#include <string>

// Sets the value (a VekValue of vekEngineFW.h) of the camera, omni light, material or emitter
// named thing, or the scene's own frame speed (thing not used); false when the scene has none
// of that kind and name, the value is unknown or the number is not finite.
bool SetSceneValue(Scene& scene, const std::string& thing, int value, float number);

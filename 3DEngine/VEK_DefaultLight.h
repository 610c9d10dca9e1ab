// The light of a scene that has no omni light of its own. Only omni lights light a scene
// (target lights are kept as records but set no GL light), so a scene without one would
// show its objects in OpenGL's faint global ambient alone. Such a scene is lit instead by
// one white light over the shoulder of the camera it is drawn from; a scene with an omni
// light is drawn by its own lights alone, as its maker set them.
#pragma once

#include "VEK_SceneRecords.h"

class Scene;

// Whether the scene is drawn with the default light: it has no omni light.
bool UsesDefaultLight(const Scene& scene);

// Where the default light stands for a view from eye to target (engine axes, w = 1): up
// and to the right of the eye by half the distance from the eye to the target (at least
// half a unit), so that faces towards the viewer are lit with some shape.
Vector3 DefaultLightPoint(const Vector3& eye, const Vector3& target);

// Sets the default light for the camera's view as GL_LIGHT0: an omni light of colour
// white (1, 1, 1) at DefaultLightPoint, without attenuation, spot or glow. Called after
// the view is set and before the objects are drawn (the point is transformed by the
// current modelview matrix). A disabled camera sets no light, as it sets no view.
void SetDefaultLight(const Camera& camera);

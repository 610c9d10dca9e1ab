/*
 * Lights a scene that has no omni light with one white GL light, placed from its camera's eye and
 * target.
 */
#include "VEK_DefaultLight.h"

#include "VEK_Lights.h"
#include "VEK_Scene.h"

#include <GL/gl.h>

#include <algorithm>

namespace {
constexpr char kDefaultLightName[] = "default light";
}  // namespace

bool UsesDefaultLight(const Scene& scene) { return scene.omniLights.empty(); }

Vector3 DefaultLightPoint(const Vector3& eye, const Vector3& target)
{
    // Example: eye (0,0,10) and target (0,0,0) give reach 10 and a light at (5,5,10). An eye on
    // the target still gets reach 1, so the light sits 0.5 up and 0.5 right.
    const float reach = std::max(magnitude(subtract(eye, target)), 1.0f);
    Vector3 point;
    point.setPoint(eye.x + reach * 0.5f, eye.y + reach * 0.5f, eye.z);
    return point;
}

void SetDefaultLight(const Camera& camera)
{
    if (!camera.enabled) return;
    const float white[3] = {1.0f, 1.0f, 1.0f};
    OmniLight light(kDefaultLightName, white, 0.0f, DefaultLightPoint(camera.eye, camera.target), GL_LIGHT0);
    light.glowEnabled = false;
    setGLLight(light);
}

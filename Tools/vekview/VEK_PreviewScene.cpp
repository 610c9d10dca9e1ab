#include "VEK_PreviewScene.h"

#include "VEK_PreviewCamera.h"
#include "VEK_Scene.h"

#include <GL/gl.h>

#include <algorithm>

namespace {
constexpr char kDefaultLight[] = "vekview light";
}  // namespace

Camera* ChooseCamera(Scene& scene, const std::string& name, float aspect, std::string& error)
{
    Camera* camera = nullptr;
    if (!name.empty()) {
        camera = scene.findCamera(name);
        if (!camera) error = "the scene has no camera named \"" + name + "\"";
    } else {
        // The file's first camera: the loader puts each camera at the front of the list, so
        // it is the last one there (the engine itself starts with the front one).
        camera = scene.cameras.empty() ? AddPreviewCamera(scene, aspect)
                                       : scene.cameras.atAs<Camera>(scene.cameras.count() - 1);
    }
    if (camera) scene.activeCamera = camera;
    return camera;
}

void AddDefaultLight(Scene& scene, const Camera& camera)
{
    if (scene.omniLights.count() > 0 || scene.targetLights.count() > 0) return;
    const float white[3] = {1.0f, 1.0f, 1.0f};
    // Up and to the right of the eye, so faces towards the viewer are lit with some shape.
    const Vector3 offset = subtract(camera.eye, camera.target);
    const float reach = std::max(magnitude(offset), 1.0f);
    Vector3 point = add(camera.eye, Vector3(reach * 0.5f, reach * 0.5f, 0));
    point.w = 1.0f;
    auto* light = new OmniLight(kDefaultLight, white, 0.0f, point, GL_LIGHT0);
    light->glowEnabled = false;
    scene.omniLights.insert(light);
}

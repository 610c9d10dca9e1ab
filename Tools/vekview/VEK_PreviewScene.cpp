#include "VEK_PreviewScene.h"

#include "VEK_PreviewCamera.h"
#include "VEK_Scene.h"

Camera* ChooseCamera(Scene& scene, const std::string& name, float aspect, std::string& error)
{
    Camera* camera = nullptr;
    if (!name.empty()) {
        camera = scene.findCamera(name);
        if (!camera) error = "the scene has no camera named \"" + name + "\"";
    } else {
        // The engine's choice: the front of the camera list.
        camera = scene.cameras.empty() ? AddPreviewCamera(scene, aspect) : scene.cameras.atAs<Camera>(0);
    }
    if (camera) scene.activeCamera = camera;
    return camera;
}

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
        // The file's first camera: the loader puts each camera at the front of the list, so
        // it is the last one there (the engine itself starts with the front one).
        camera = scene.cameras.empty() ? AddPreviewCamera(scene, aspect)
                                       : scene.cameras.atAs<Camera>(scene.cameras.count() - 1);
    }
    if (camera) scene.activeCamera = camera;
    return camera;
}

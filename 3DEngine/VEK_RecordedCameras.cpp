#include "VEK_RecordedCameras.h"

#include "VEK_CameraFile.h"
#include "VEK_Scene.h"
#include "vekPlatform.h"

namespace {
constexpr const char* kCaption = "K3D Loading ERROR";
}

void AddCameraFile(Scene& scene, const std::string& path)
{
    scene.cameraFile = path;
    scenefile::SceneRecords records;
    std::string problem;
    if (!camerafile::ReadCameraFile(path, records, problem)) {
        const std::string text = "vek engine: camera file " + path + " of scene '" + scene.name + "' " +
                                 (problem == "does not exist" ? problem : "cannot be read (" + problem + ")") +
                                 "; the scene plays without its cameras.";
        plat::ShowMessage(kCaption, text.c_str());
        return;
    }
    // The file read whole above, so the loader takes every record of it; only its cameras
    // (and their controllers) go to the scene.
    SceneLoader loader;
    ThingList objects, objectControllers, materials;
    loader.open(path);
    if (loader.failed || !loader.readObjects(objects, objectControllers) || !loader.readMaterials(materials) ||
        !loader.readCameras(scene.cameras, scene.controllers))
        return;
    loader.close();
    for (const auto& record : records.cameras) {
        Camera* camera = scene.findCamera(record.name);
        if (!camera) continue;
        camera->wallTest = false;
        // A flight ends where it was stopped: the camera stays there instead of starting over.
        for (AnimController* controller : {camera->nodeController, camera->targetController})
            if (controller) controller->holdsLastKey = true;
    }
}

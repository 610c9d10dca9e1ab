#include "VEK_RecordedCameras.h"

#include "VEK_CameraFile.h"
#include "VEK_Scene.h"
#include "vekPlatform.h"

namespace {
constexpr const char* kCaption = "K3D Loading ERROR";

// The cameras of a file that cannot be flown (a key that is not a number, say, would
// draw nothing but a black band), said in one message however many there are.
struct LeftOut {
    std::string firstName, firstReason;
    std::size_t count = 0;
    bool take(const scenefile::CameraRecord& record)
    {
        std::string reason = camerafile::UnsoundValue(record);
        if (reason.empty()) return false;
        if (count++ == 0) firstName = record.name, firstReason = std::move(reason);
        return true;
    }
    std::string text(const Scene& scene, const std::string& path) const
    {
        std::string text = "vek engine: camera file " + path + " of scene '" + scene.name + "': camera '" + firstName +
                           "' is left out, " + firstReason;
        if (count == 2) text += "; 1 more camera is left out for such values";
        if (count > 2) text += "; " + std::to_string(count - 1) + " more cameras are left out for such values";
        return text + ".";
    }
};

// The cameras just read are the first count of the list (each is put at its front), so
// they are marked in one pass: a look-up by name for each would take time in the square
// of their number.
void MarkRecorded(ThingList& cameras, std::uint32_t count)
{
    std::uint32_t marked = 0;
    for (Camera* camera : cameras.each<Camera>()) {
        if (marked++ == count) break;
        camera->wallTest = false;
        // A flight ends where it was stopped: the camera stays there instead of starting over.
        for (AnimController* controller : {camera->nodeController, camera->targetController})
            if (controller) controller->holdsLastKey = true;
    }
}
}  // namespace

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
    LeftOut leftOut;
    const std::uint32_t before = scene.cameras.count();
    loader.open(path);
    if (loader.failed || !loader.readObjects(objects, objectControllers) || !loader.readMaterials(materials) ||
        !loader.readCameras(scene.cameras, scene.controllers,
                            [&](const scenefile::CameraRecord& record) { return leftOut.take(record); }))
        return;
    loader.close();
    MarkRecorded(scene.cameras, scene.cameras.count() - before);
    scene.controllerSchedule.sort(scene.controllers, scene.cameras);
    if (leftOut.count > 0) plat::ShowMessage(kCaption, leftOut.text(scene, path).c_str());
}

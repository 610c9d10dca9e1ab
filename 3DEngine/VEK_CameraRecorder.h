// The camera recorder: F8 starts and stops recording the flight of the current scene's
// free camera. Every engine update of the scene adds the eye and target the camera is
// drawn from at that update, at the scene's animation frame, so a camera made from the
// recording and animated by the scene like any other plays the flight back exactly: the
// same eye and target at every update of the same show time. Stopping saves it as a new
// camera ("Rec01", "Rec02", …) in the scene's camera file (see VEK_CameraFile.h).
#pragma once

#include "VEK_CameraFile.h"

#include <string>

class Camera;
class Scene;

namespace camerakeys {
inline constexpr int kRecord = 0x77;   // F8
}

// One scene's recording; off while camera is null.
struct CameraRecording {
    Camera* camera = nullptr;   // the free camera being recorded, a record of the scene
    std::string name;           // the name it will be saved under
    camerafile::RecordedFlight flight;
    bool keyHeld = false;       // F8 was down at the last look: one toggle per press
};

// Every update call of the scene (every frame, so that a press as short as one frame is
// seen): a new press of F8 starts a recording of the active camera when it is a free
// camera (one line on standard error says when it is not), or stops the one running and
// saves it.
void ReadRecordKey(Scene& scene);

// At the end of every engine update of the scene: the recorded camera's eye and target
// at the scene's animation frame.
void SampleRecording(Scene& scene);

// Saves the scene's recording (when it holds a sample) and switches it off: the camera
// goes into the scene's camera file, which the project script is made to name when it did
// not (scene.scriptPath); a flight the file holds already is not saved twice. One line on
// standard error says what was saved where; a failure is one message, and the files are
// left as they were.
void SaveRecording(Scene& scene);

// While set, SaveRecording has the namer add the camera file's line to the script instead
// of writing the script itself (see vekSetCameraFileNamer).
using CameraFileNamer = bool (*)(const char* sceneName, const char* cameraFile, char* error, int errorSize, void* user);
void SetCameraFileNamer(CameraFileNamer namer, void* user);

// The field of view a scene file stores (radians) for a camera field of view of degrees,
// chosen so that the loader's conversion gives degrees back as closely as a float allows.
float StoredFieldOfView(float degrees);

/*
 * Records the flight of a scene's free active camera into its camera file. ReadRecordKey watches
 * the record key and, on each new press, either starts a recording (Start) or ends it
 * (SaveRecording). While a camera is held in scene.recording, SampleRecording adds one eye and
 * target sample per scene frame, turned into the file's axes. Saving hands the flight to
 * camerafile::AddCamera and then makes the project script name the camera file, either by editing
 * the script file or through the namer set with SetCameraFileNamer. Progress goes to stderr and
 * failures to a message box.
 */
#include "VEK_CameraRecorder.h"

#include "VEK_OutputFile.h"
#include "VEK_Scene.h"
#include "VEK_ScriptCameraFile.h"
#include "VEK_ShowFiles.h"
#include "vekPlatform.h"

#include <cmath>
#include <cstdio>
#include <vector>

namespace {
constexpr const char* kCaption = "Camera recorder";

// The scene file keeps the source's Z-up axes; the loader turns (x, y, z) into (x, z, -y).
scenefile::Vec3 FileAxes(const Vector3& point) { return {point.x, -point.z, point.y}; }

// Uses the same test that lets UpdateCamera read the mouse: neither node keys nor target keys
// drive the camera.
bool IsFree(const Camera& camera)
{
    return !(camera.hasNodeKeys && camera.nodeController) && !(camera.hasTargetKeys && camera.targetController);
}

void Report(const std::string& text) { std::fprintf(stderr, "vek engine: %s\n", text.c_str()); }

void Fail(const std::string& text)
{
    // Failures go to a message box; progress lines go through Report to stderr.
    const std::string message = "vek engine: " + text;
    plat::ShowMessage(kCaption, message.c_str());
}

// The names a new recording must not take: the scene's cameras and those in its camera
// file (recorded earlier in this run, which the scene loads only when read again).
std::vector<std::string> TakenNames(const Scene& scene, const std::string& cameraFile)
{
    std::vector<std::string> taken;
    for (const Camera* camera : scene.cameras.each<Camera>()) taken.push_back(camera->name);
    scenefile::SceneRecords records;
    std::string ignored;
    // A camera file that cannot be read leaves only the scene's own camera names, and the reader's
    // error text is dropped.
    if (camerafile::ReadCameraFile(cameraFile, records, ignored))
        for (const auto& camera : records.cameras) taken.push_back(camera.name);
    return taken;
}

std::string CameraFileOf(const Scene& scene)
{
    // A file named in the script wins; otherwise the name is derived from the scene file's path.
    return scene.cameraFile.empty() ? camerafile::CameraFileFor(scene.filePath) : scene.cameraFile;
}

void Start(Scene& scene)
{
    Camera* camera = scene.activeCamera;
    // Only a free camera can be recorded. The flight starts empty, and the name avoids every taken
    // name.
    if (!camera || !IsFree(*camera)) {
        Report("scene '" + scene.name + "' shows no free camera: nothing to record (F8 records a camera without keys)");
        return;
    }
    scene.recording.camera = camera;
    scene.recording.name = camerafile::NextRecordingName(TakenNames(scene, CameraFileOf(scene)));
    scene.recording.flight = {};
    Report("recording the flight of camera " + camera->name + " in scene '" + scene.name + "' as " +
           scene.recording.name + " (F8 stops)");
}

// Set by SetCameraFileNamer and shared by every scene.
CameraFileNamer cameraFileNamer = nullptr;
void* cameraFileNamerUser = nullptr;

// Through the namer when one is set (the editor's unsaved edit), else in the script file.
bool AddToScript(const Scene& scene, const std::string& cameraFile, std::string& error)
{
    if (!cameraFileNamer) return scriptcamerafile::AddCameraFileToScript(scene.scriptPath, scene.name, cameraFile, error);
    // The namer gets the buffer and its size and writes its reason into why; a false return turns
    // that text into the error.
    char why[512] = "";
    if (cameraFileNamer(scene.name.c_str(), cameraFile.c_str(), why, int(sizeof why), cameraFileNamerUser)) return true;
    error = why;
    return false;
}

// Names the camera file in the script when the scene element does not yet.
std::string NameInScript(Scene& scene, const std::string& cameraFile)
{
    // A scene that already names a camera file needs no edit, and the empty result adds nothing to
    // the report.
    if (!scene.cameraFile.empty()) return {};
    std::string error;
    if (!AddToScript(scene, cameraFile, error)) {
        Fail("the project script could not be made to name " + cameraFile + " (" + error +
             "); add <camerafile file=\"" + cameraFile + "\"/> to the scene element of '" + scene.name + "'.");
        return {};
    }
    // Remembering the file keeps later saves from editing the script again.
    scene.cameraFile = cameraFile;
    if (cameraFileNamer) return "; the edited " + scene.scriptPath + " names it now (unsaved)";
    return "; " + scene.scriptPath + " names it now (previous script kept as " +
           outputfile::BackupName(scene.scriptPath) + ")";
}
}  // namespace

void SetCameraFileNamer(CameraFileNamer namer, void* user)
{
    cameraFileNamer = namer;
    // The user pointer is dropped together with the namer, so it is only ever passed alongside a
    // namer.
    cameraFileNamerUser = namer ? user : nullptr;
}

float StoredFieldOfView(float degrees)
{
    // The conversion spreads neighbouring floats apart, so not every angle is reachable:
    // the float next to the plain inverse that comes back closest is taken.
    const auto error = [degrees](float radians) { return std::fabs(radians * 45.0f / 0.7854f - degrees); };
    // The loader turns the stored radians back by 45 / 0.7854. Starting from the plain inverse,
    // four floats on each side are tried, and the one whose round trip lands nearest to degrees is
    // kept; on a tie the earlier one stays.
    float best = degrees * 0.7854f / 45.0f;
    float below = best, above = best;
    for (int step = 0; step < 4; ++step) {
        below = std::nextafter(below, -INFINITY);
        above = std::nextafter(above, INFINITY);
        for (float candidate : {below, above})
            if (error(candidate) < error(best)) best = candidate;
    }
    return best;
}

void ReadRecordKey(Scene& scene)
{
    const bool down = plat::KeyTable()[camerakeys::kRecord] != 0;
    // keyHeld is updated before the early return, so a key held down counts as one press; each
    // press toggles between starting and saving.
    const bool pressed = down && !scene.recording.keyHeld;
    scene.recording.keyHeld = down;
    if (!pressed) return;
    if (scene.recording.camera)
        SaveRecording(scene);
    else
        Start(scene);
}

void SampleRecording(Scene& scene)
{
    const Camera* camera = scene.recording.camera;
    // A sample the flight does not take ends the recording only once the scene frame has reached
    // camerafile::kMaxFrames; before that, the sample is just left out.
    if (camera && !scene.recording.flight.add(scene.animationFrame, FileAxes(camera->eye), FileAxes(camera->target)) &&
        scene.animationFrame >= camerafile::kMaxFrames) {
        Report("the recording reached its longest flight; it is saved now");
        SaveRecording(scene);
    }
}

void SaveRecording(Scene& scene)
{
    // The state is moved out and reset first, so every return below leaves the scene not
    // recording. keyHeld is carried over, so a key still held does not start a new recording at
    // the next read.
    CameraRecording recording = std::move(scene.recording);
    scene.recording = {};
    scene.recording.keyHeld = recording.keyHeld;
    if (!recording.camera) return;
    if (recording.flight.empty()) {
        Report("the recording of " + recording.name + " ended before the scene updated: nothing is saved");
        return;
    }
    const std::string cameraFile = CameraFileOf(scene);
    // A non-empty refusal means the file may not be written, and the refusal is shown as the
    // reason.
    if (const std::string refusal = showfiles::WriteRefusal(cameraFile); !refusal.empty()) {
        Fail("camera " + recording.name + " is not saved: its camera file " + cameraFile + " " + refusal + ".");
        return;
    }
    // The field of view is stored in the form that reads back nearest to the camera's degrees.
    const scenefile::CameraRecord record = recording.flight.record(recording.name, StoredFieldOfView(recording.camera->fov));
    std::string error, sameFlight;
    bool keptBackup = false;
    if (!camerafile::AddCamera(cameraFile, record, error, keptBackup, &sameFlight)) {
        Fail("camera " + recording.name + " is not saved: " + error + ".");
        return;
    }
    // A flight identical to one already in the file is not added again, but the script is still
    // made to name the file.
    if (!sameFlight.empty()) {
        Report("the flight recorded is camera " + sameFlight + " of " + cameraFile + " already: not saved again" +
               NameInScript(scene, cameraFile));
        return;
    }
    const std::string backup = keptBackup ? "; previous file kept as " + outputfile::BackupName(cameraFile) : "";
    const std::string script = NameInScript(scene, cameraFile);
    Report("camera " + recording.name + " recorded (" + std::to_string(record.positionKeys.size()) + " keys) into " +
           cameraFile + backup + script);
}

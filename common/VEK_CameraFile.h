// Recorded camera flights and the camera files that keep them. A camera file is a scene
// file that holds cameras only; the project script adds its cameras to a scene
// (<camerafile file="…"/> in the scene element), so a recording never touches the scene
// file itself, which a conversion may write again at any time.
#pragma once

#include "VEK_SceneFile.h"

#include <cstdint>
#include <string>
#include <vector>

namespace camerafile {

// Recorded cameras are named "Rec01", "Rec02", … (three digits from Rec100 on).
constexpr const char* kNamePrefix = "Rec";
// The longest flight kept: a million animation frames (about eight hours at 35 updates a
// second), so a forgotten recording cannot fill the memory.
constexpr std::uint32_t kMaxFrames = 1000000;
// No coordinate of a flight lies further from the origin: far past any scene, and small
// enough that the view's arithmetic stays finite and a float still tells units apart.
constexpr float kMaxCoordinate = 1e7f;

// The first of Rec01, Rec02, … that is not in taken.
std::string NextRecordingName(const std::vector<std::string>& taken);

// The camera file a scene file's recordings go to when its script names none:
// "escena/garden.vek" gives "escena/garden.cameras.vek".
std::string CameraFileFor(const std::string& sceneFile);

// A flight as animation frames: the eye and target (file axes) the camera had at each
// frame of its scene. Keys are kept for every frame from 0, so the camera plays the flight
// at the frames it was flown at: before the first sample it stands where the flight
// starts, and frames the scene skipped (a frame speed above 1) hold the sample after them.
class RecordedFlight {
public:
    // The camera's eye and target at a frame; false (and nothing kept) for a frame before
    // the last one added or past kMaxFrames.
    bool add(std::uint32_t frame, const scenefile::Vec3& eye, const scenefile::Vec3& target);
    bool empty() const { return samples_ == 0; }
    std::uint32_t samples() const { return samples_; }
    // The camera record: eye and target of the first sample as its own, the field of view
    // (radians), and node (position only) and target keys for frames 0 to the last sample.
    scenefile::CameraRecord record(const std::string& name, float fieldOfView) const;

private:
    std::vector<scenefile::Vec3> eyes_, targets_;
    std::uint32_t samples_ = 0;
    std::uint32_t first_ = 0;
};

// Why a camera cannot be flown ("its target key 12 is inf"): a value of its eye, target,
// turn or their keys that is not finite or lies beyond kMaxCoordinate, or a field of view
// (or key of it) that is not above 0 and below pi radians. Empty when it can.
std::string UnsoundValue(const scenefile::CameraRecord& camera);

// Reads a camera file as the engine loads it. False with the reason ("does not exist",
// "byte N: …") when it cannot.
bool ReadCameraFile(const std::string& path, scenefile::SceneRecords& records, std::string& problem);

// Adds camera to the camera file at path (made when there is none), keeping the file's
// previous bytes as path~. A camera of the file with the same field of view and keys is
// the same flight (a show run again from its start presses a key track's F8 again): it is
// not added twice, and sameFlight names it. False with the reason when the file is
// damaged or cannot be written: the file then stays as it was.
bool AddCamera(const std::string& path, const scenefile::CameraRecord& camera, std::string& error,
               bool& keptBackup, std::string* sameFlight = nullptr);

}  // namespace camerafile

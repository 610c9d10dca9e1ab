/*
 * Builds, checks and stores recorded camera flights. RecordedFlight gathers one eye and target per
 * animation frame into vectors that cover every frame from 0, then turns them into a camera record
 * whose keys are those vectors. UnsoundValue checks such a record before it is flown.
 * ReadCameraFile and AddCamera load a camera file through the scene-file reader and append a
 * camera to it, unless an equal flight is already there. They write through the output helper,
 * which keeps the previous bytes as a backup.
 */
#include "VEK_CameraFile.h"

#include "VEK_OutputFile.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <numbers>

namespace camerafile {

// Counts up from 1; %02u pads to two digits, so 100 gives Rec100. With Rec01 and Rec03 taken, the
// result is Rec02.
std::string NextRecordingName(const std::vector<std::string>& taken)
{
    for (unsigned number = 1;; ++number) {
        char name[16];
        std::snprintf(name, sizeof name, "%s%02u", kNamePrefix, number);
        if (std::find(taken.begin(), taken.end(), name) == taken.end()) return name;
    }
}

std::string CameraFileFor(const std::string& sceneFile)
{
    // stem drops only the last extension, so "a/garden.vek" gives "a/garden.cameras.vek".
    std::filesystem::path path(sceneFile);
    return (path.parent_path() / (path.stem().string() + ".cameras.vek")).string();
}

bool RecordedFlight::add(std::uint32_t frame, const scenefile::Vec3& eye, const scenefile::Vec3& target)
{
    // Once a sample exists, eyes_.size() is the last frame plus one, so a repeated or earlier
    // frame is refused. After a sample at frame 5, add(5) fails and add(6) succeeds.
    if (frame >= kMaxFrames || (samples_ > 0 && frame < eyes_.size())) return false;
    // first_ keeps the frame of the flight's first sample.
    if (samples_ == 0) first_ = frame;
    // Every frame up to this one that has no sample yet shows this one.
    eyes_.resize(std::size_t(frame) + 1, eye);
    targets_.resize(std::size_t(frame) + 1, target);
    ++samples_;
    return true;
}

scenefile::CameraRecord RecordedFlight::record(const std::string& name, float fieldOfView) const
{
    scenefile::CameraRecord camera;
    camera.name = name;
    camera.fieldOfView = fieldOfView;
    // An empty flight gives a record with only its name and field of view set.
    if (empty()) return camera;
    camera.position = eyes_[first_];
    camera.target = targets_[first_];
    camera.hasNodeKeys = camera.hasTargetKeys = true;
    camera.positionKeys = eyes_;
    camera.targetKeys = targets_;
    return camera;
}

namespace {
// %g writes, for example, 1e+08, inf or nan.
std::string Shown(float value)
{
    char text[32];
    std::snprintf(text, sizeof text, "%g", double(value));
    return text;
}

// "its WHAT is VALUE" for the first value of values that fails sound; "KEY N" names a key.
template <typename Values, typename Sound>
std::string FirstUnsound(const char* what, const Values& values, Sound sound, bool keys)
{
    for (std::size_t i = 0; i < values.size(); ++i)
        if (const std::string bad = sound(values[i]); !bad.empty())
            return std::string("its ") + what + (keys ? " key " + std::to_string(i) : std::string()) + " is " + bad;
    return {};
}

std::string BadCoordinate(float value)
{
    // NaN and infinities fail the isfinite test; finite values fail past 1e7 either side of 0.
    return std::isfinite(value) && std::fabs(value) <= kMaxCoordinate ? std::string() : Shown(value);
}

std::string BadPoint(const scenefile::Vec3& point)
{
    for (float value : {point.x, point.y, point.z})
        if (std::string bad = BadCoordinate(value); !bad.empty()) return bad;
    return {};
}

std::string BadTurn(const scenefile::AxisAngle& turn)
{
    // A turn is checked only for finite values, with no limit on its size.
    for (float value : {turn.x, turn.y, turn.z, turn.angle})
        if (!std::isfinite(value)) return Shown(value);
    return {};
}

std::string BadFieldOfView(float radians)
{
    // The open range (0, pi) refuses 0, pi itself and NaN, since every comparison with NaN is
    // false.
    return radians > 0 && radians < std::numbers::pi_v<float> ? std::string() : Shown(radians) + " radians";
}
}  // namespace

std::string UnsoundValue(const scenefile::CameraRecord& camera)
{
    using Points = std::vector<scenefile::Vec3>;
    // All eight checks run, and the first problem in this order wins, so a bad single value is
    // named before a bad key.
    const std::string found[] = {
        FirstUnsound("eye", Points{camera.position}, BadPoint, false),
        FirstUnsound("target", Points{camera.target}, BadPoint, false),
        FirstUnsound("turn", std::vector<scenefile::AxisAngle>{{camera.rotationAxis.x, camera.rotationAxis.y,
                                                                camera.rotationAxis.z, camera.rotationAngle}},
                     BadTurn, false),
        FirstUnsound("field of view", std::vector<float>{camera.fieldOfView}, BadFieldOfView, false),
        FirstUnsound("position", camera.positionKeys, BadPoint, true),
        FirstUnsound("target", camera.targetKeys, BadPoint, true),
        FirstUnsound("turn", camera.rotationKeys, BadTurn, true),
        FirstUnsound("field of view", camera.fovKeys, BadFieldOfView, true),
    };
    for (const std::string& problem : found)
        if (!problem.empty()) return problem;
    return {};
}

bool ReadCameraFile(const std::string& path, scenefile::SceneRecords& records, std::string& problem)
{
    std::error_code ignored;
    // The comma expression sets the reason and returns false in one statement; the error_code
    // keeps exists from throwing.
    if (!std::filesystem::exists(path, ignored)) return problem = "does not exist", false;
    scenefile::FileBytes bytes;
    if (!bytes.open(path, &problem)) return false;
    scenefile::ReadError error;
    if (scenefile::ReadScene(bytes.data(), bytes.size(), records, &error)) return true;
    // The reader's offset and message become the reason, as in "byte N: …".
    problem = "byte " + std::to_string(error.offset) + ": " + error.what;
    return false;
}

bool AddCamera(const std::string& path, const scenefile::CameraRecord& camera, std::string& error, bool& keptBackup,
               std::string* sameFlight)
{
    // Cleared first, so every early return reports that no backup was kept.
    keptBackup = false;
    scenefile::SceneRecords records;
    std::error_code ignored;
    // A missing file starts from empty records, so the file is made. A file that exists but cannot
    // be read is refused, with the reader's reason wrapped into the message.
    if (std::filesystem::exists(path, ignored) && !ReadCameraFile(path, records, error)) {
        error = path + " cannot be read (" + error + "); it is left as it is";
        return false;
    }
    for (const scenefile::CameraRecord& kept : records.cameras) {
        // The copy takes the kept camera's name, so only the name is left out of the comparison. A
        // match returns true without writing anything.
        scenefile::CameraRecord renamed = camera;
        renamed.name = kept.name;
        if (renamed == kept) {
            if (sameFlight) *sameFlight = kept.name;
            return true;
        }
    }
    records.cameras.push_back(camera);
    // Checked before any bytes are written, so a record that cannot be written leaves the file
    // unchanged.
    if (std::string problem = scenefile::ProblemForWriting(records); !problem.empty())
        return error = "the camera cannot be written into " + path + ": " + problem, false;
    const std::vector<std::uint8_t> bytes = scenefile::WriteScene(records);
    return outputfile::ReplaceKeepingBackup(path, bytes.data(), bytes.size(), error, &keptBackup);
}

}  // namespace camerafile

// A camera of a scene that the show's value tracks drive, as sync-tracker users drive their
// cameras: its eye and target point by point, or an orbit, an angle, a distance and a height
// around a point. Read from a <drive> element inside the script's <camera>; every value is a
// number or a track ("@NAME"), in the engine's axes (y up).
//
//   <camera name="Camera01"><drive eyex="@cam.x" eyey="40" eyez="@cam.z" targetx="0" targety="10" targetz="0"/></camera>
//   <camera name="Camera01"><drive x="0" y="10" z="0" angle="@cam.angle" distance="@cam.distance" height="30"/></camera>
#pragma once

#include "tracks/VEK_TrackStore.h"

#include <array>
#include <functional>
#include <string>
#include <string_view>

class TiXmlElement;

// A value of the drive: absent, a number, or a track's value at the show time.
struct DrivenValue {
    bool given = false;
    int track = tracks::TrackStore::kNoTrack;   // kNoTrack: the number
    float fixed = 0.0f;

    float At(const tracks::TrackStore& store, double seconds) const;
};

struct CameraPose {
    std::array<float, 3> eye{};
    std::array<float, 3> target{};
};

// On the circle of radius distance around centre, height above it: angle 0 puts the eye on
// +z of the centre, 90 degrees on +x. The eye looks at the centre.
CameraPose OrbitPose(const std::array<float, 3>& centre, float angleDegrees, float distance, float height);

struct CameraDrive {
    std::string scene, camera;
    std::array<DrivenValue, 3> eye, target;   // eyex.., targetx..
    std::array<DrivenValue, 3> centre;        // x, y, z of the orbit
    DrivenValue angle, distance, height;

    // An orbit when any of angle, distance and height is given; eye and target otherwise.
    bool Orbits() const { return angle.given || distance.given || height.given; }
    // Reads the drive element; trackOf gives the index of a named track (kNoTrack when the
    // store has none: the value is then 0).
    void Read(const TiXmlElement& drive, const std::function<int(std::string_view)>& trackOf);
    // The values to set at the show time: (VekValue, number) for each the drive gives.
    void ForEachValue(const tracks::TrackStore& store, double seconds,
                      const std::function<void(int value, float number)>& set) const;
};

// The cameras of a 3D Studio (.3ds) file, read from the file's own chunks. Assimp's 3DS
// reader keeps where such a camera stands and how it moves, but not where it looks (with
// keyframes it points every one along the file's up axis), so the converter takes the
// target and its keys from here.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace aseimport {

// A key of a keyframe track: its frame and value (the file's axes and units).
struct DiscreetKey {
    std::uint32_t frame = 0;
    float value[3] = {0, 0, 0};
};

struct DiscreetCamera {
    std::string name;
    float position[3] = {0, 0, 0};   // the file's axes (Z up) and units
    float target[3] = {0, 0, 0};     // as the file was saved (at whatever frame it showed)
    // The keyframer's target track (chunk 0xB004's position track), in frame order; empty
    // when the file has none.
    std::vector<DiscreetKey> targetKeys;
    float bankDegrees = 0;           // the roll about the view
    float lens = 0;                  // 2400 / the horizontal field of view in degrees
};

// The cameras of the editor section (main chunk 0x4D4D, editor 0x3D3D, named object
// 0x4000, camera 0x4700), in file order, with the target tracks of the keyframer section
// (0xB000) that name them. Reads nothing outside the bytes: a chunk whose length runs
// past its parent, a name without its end, a camera chunk or track too short for its
// values or a value that is no number ends the reading, with why in problem (empty when
// the file was whole); what was read before it is kept.
std::vector<DiscreetCamera> ReadDiscreetCameras(const std::uint8_t* data, std::size_t size, std::string& problem);

// The camera's target at a frame: its track's keys linear between them and held before
// the first and after the last; the saved target without keys.
void DiscreetTargetAt(const DiscreetCamera& camera, double frame, float out[3]);

}  // namespace aseimport

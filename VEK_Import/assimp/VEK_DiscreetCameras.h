// The cameras of a 3D Studio (.3ds) file, read from the file's own chunks. Assimp's 3DS
// reader keeps where such a camera stands but not where it looks (it points every one
// along the file's up axis), so the converter takes the target from here.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace aseimport {

struct DiscreetCamera {
    std::string name;
    float position[3] = {0, 0, 0};   // the file's axes (Z up) and units
    float target[3] = {0, 0, 0};
    float bankDegrees = 0;           // the roll about the view
    float lens = 0;                  // 2400 / the horizontal field of view in degrees
};

// The cameras of the editor section (main chunk 0x4D4D, editor 0x3D3D, named object
// 0x4000, camera 0x4700), in file order. Reads nothing outside the bytes: a chunk whose
// length runs past its parent, a name without its end or a camera chunk too short for its
// values ends the reading, with why in problem (empty when the file was whole); the
// cameras read before it are kept.
std::vector<DiscreetCamera> ReadDiscreetCameras(const std::uint8_t* data, std::size_t size, std::string& problem);

}  // namespace aseimport

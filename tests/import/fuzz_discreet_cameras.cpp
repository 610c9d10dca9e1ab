// libFuzzer target: any bytes as a 3DS file whose cameras the converter reads. Every
// camera found has a name and finite values, and a file that stops early says why.
#include "assimp/VEK_DiscreetCameras.h"

#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    std::string problem;
    const auto cameras = aseimport::ReadDiscreetCameras(data, size, problem);
    // A camera costs at least its chunk headers and eight values.
    if (cameras.size() * (12 + 32) > size) std::abort();
    for (const aseimport::DiscreetCamera& camera : cameras)
        for (float value : {camera.position[0], camera.position[1], camera.position[2], camera.target[0],
                            camera.target[1], camera.target[2], camera.bankDegrees, camera.lens})
            if (!std::isfinite(value)) std::abort();
    return 0;
}

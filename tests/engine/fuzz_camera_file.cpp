// Fuzz target: bytes as a scene's camera file, read as the engine and the checker read one
// from a file as a show ships it, and every camera read judged for flying.
#include "VEK_CameraFile.h"
#include "VEK_SceneFile.h"

#include <cstdint>
#include <cstdio>
#include <string>
#include <unistd.h>

namespace {
// One file of this process, written anew for every input.
const std::string& InputFile()
{
    static const std::string path = [] {
        char pattern[] = "/tmp/fuzz-camera-XXXXXX";
        const int descriptor = mkstemp(pattern);
        if (descriptor >= 0) close(descriptor);
        return std::string(pattern);
    }();
    return path;
}
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    std::FILE* file = std::fopen(InputFile().c_str(), "wb");
    if (!file) return 0;
    const bool written = std::fwrite(data, 1, size, file) == size;
    std::fclose(file);
    if (!written) return 0;
    scenefile::SceneRecords records;
    std::string problem;
    if (!camerafile::ReadCameraFile(InputFile(), records, problem)) return 0;
    // Every camera is judged, as the engine judges what it may fly and the checker reports.
    for (const scenefile::CameraRecord& camera : records.cameras) camerafile::UnsoundValue(camera);
    return 0;
}

// libFuzzer target of vekframe's PPM reader, fed through an in-memory file: any bytes are
// read or refused with a reason, and a picture read holds exactly its pixels.
#include "VEK_FramePicture.h"

#include <cstdint>
#include <string>
#include <sys/mman.h>
#include <unistd.h>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const int descriptor = memfd_create("fuzz.ppm", 0);
    if (descriptor < 0) return 0;
    if (size == 0 || write(descriptor, data, size) == ssize_t(size)) {
        FramePicture picture;
        std::string error;
        const bool read = ReadPpmPicture("/proc/self/fd/" + std::to_string(descriptor), picture, error);
        if (!read && error.empty()) __builtin_trap();
        if (read && picture.rgb.size() != std::size_t(picture.width) * std::size_t(picture.height) * 3)
            __builtin_trap();
    }
    close(descriptor);
    return 0;
}

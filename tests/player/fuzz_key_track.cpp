// libFuzzer target of the key track reader: any bytes are read or refused with a line
// named, never past the text.
#include "show/VEK_KeyTrack.h"

#include <cstdint>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    KeyTrack track;
    std::string error;
    if (!track.Parse(std::string(reinterpret_cast<const char*>(data), size), "fuzz.txt", error) && error.empty())
        __builtin_trap();   // a refused track always says why
    return 0;
}

// libFuzzer target: PngReader on any bytes.
#include "FuzzPictureReader.h"
#include "VEK_PngReader.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    return FuzzPictureReader<PngReader>(data, size);
}

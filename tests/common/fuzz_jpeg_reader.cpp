// libFuzzer target: JpegReader on any bytes.
#include "FuzzPictureReader.h"
#include "VEK_JpegReader.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    return FuzzPictureReader<JpegReader>(data, size);
}

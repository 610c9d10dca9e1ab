// libFuzzer target: any bytes as a picture file to convert at import. The size is read
// from the header within the bytes; a picture is decoded only when its header gave a size
// the engine takes, and then it is that many pixels of RGBA, never more than the engine's
// side.
#include "scene/VEK_PictureSize.h"
#include "scene/VEK_TextureImport.h"
#include "VEK_K2DImages.h"

#include <cstdint>
#include <cstdlib>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    for (const char* name : {"fuzz.png", "fuzz.tga"}) {
        aseimport::PictureSize claimed;
        const bool sized = aseimport::ReadPictureSize(data, size, name, claimed);
        std::uint32_t width = 0, height = 0;
        std::string rgba, error;
        bool tooLarge = false;
        const bool decoded = aseimport::DecodePicture(data, size, name, width, height, rgba, error, &tooLarge);
        const auto side = std::uint32_t(k2d::kMaxImageSide);
        if (decoded && (!sized || tooLarge || width > side || height > side ||
                        rgba.size() != std::size_t(width) * height * 4))
            std::abort();
        if (!decoded && error.empty()) std::abort();
        if (tooLarge != (sized && (claimed.width > side || claimed.height > side))) std::abort();
    }
    return 0;
}

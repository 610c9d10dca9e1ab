// The size a picture file's header claims, read before a byte of the picture is decoded:
// a file of a few hundred kilobytes can claim a picture of gigabytes.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

namespace aseimport {

struct PictureSize {
    std::uint32_t width = 0, height = 0;
};

// The size in the header of a picture file's bytes: PNG, JPEG, GIF (the larger of its
// screen and its first image), BMP, TIFF and PCX known by their signatures, and TGA, which
// has none, by its name's ".tga". False when the bytes are none of these or end before
// the size.
bool ReadPictureSize(const std::uint8_t* data, std::size_t size, const std::string& name, PictureSize& out);

}  // namespace aseimport

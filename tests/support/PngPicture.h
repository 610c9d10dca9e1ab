// Reading a PNG picture written by vekview or the player as 8-bit RGB, for pixel checks.
#pragma once

#include <png.h>

#include <filesystem>
#include <vector>

// rgb gets height rows of width pixels, top row first. False when the file is no PNG.
inline bool ReadPngRgb(const std::filesystem::path& path, int& width, int& height, std::vector<unsigned char>& rgb)
{
    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    if (!png_image_begin_read_from_file(&image, path.c_str())) return false;
    image.format = PNG_FORMAT_RGB;
    width = int(image.width);
    height = int(image.height);
    rgb.resize(PNG_IMAGE_SIZE(image));
    return png_image_finish_read(&image, nullptr, rgb.data(), 0, nullptr) != 0;
}

// A decoded texture image as records own it: the file it comes from and its pixels.
#pragma once

#include "VEK_ImageBudget.h"

#include <cstdint>
#include <string>
#include <vector>

struct TextureImage {
    std::string fileName;               // as the scene file names it, without directories
    std::vector<std::uint8_t> pixels;   // RGB (RGBA after the alpha merge or with hasAlpha), top row first
    std::uint32_t height = 0;
    std::uint32_t width = 0;
    bool loaded = false;                // a decode completed
    bool wantAlpha = false;             // the material cuts by the picture's alpha: a PNG keeps it
    bool hasAlpha = false;              // pixels are RGBA, decoded from a PNG
    k2d::ImageMemory memory;            // the pixels' share of the process's image memory
};

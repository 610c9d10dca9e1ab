// Writes pictures as 8-bit PNG files, atomically: a picture read back from GL (RGB), and
// a texture with alpha (RGBA).
#pragma once

#include <string>

// rgb holds height rows of width pixels, bottom row first (as glReadPixels returns them).
// False with the reason in error when the file could not be written. `fast` trades file
// size for speed (for many pictures in a row).
bool WriteBottomUpPng(const std::string& path, const unsigned char* rgb, int width, int height, std::string& error,
                      bool fast = false);

// rgba holds height rows of width pixels, top row first.
bool WriteTopDownRgbaPng(const std::string& path, const unsigned char* rgba, int width, int height, std::string& error);

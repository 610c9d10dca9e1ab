// Textures of imported scenes in the one form the engine reads: JPEG files.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace aseimport {

// Largest texture side taken from a source scene (bigger pictures are refused).
constexpr std::uint32_t kMaxTextureSide = 8192;

// The bytes of an image file (JPEG is kept as it is, PNG is decoded and encoded as JPEG,
// its alpha dropped) as a JPEG file. False with the reason when the data is no readable
// JPEG or PNG image.
bool ImageFileAsJpeg(const std::uint8_t* data, std::size_t size, std::vector<std::uint8_t>& jpeg, std::string& error);

// width x height pixels of RGB, top row first, as a JPEG file (empty on failure).
std::vector<std::uint8_t> RgbAsJpeg(const std::vector<std::uint8_t>& rgb, std::uint32_t width, std::uint32_t height);

}  // namespace aseimport

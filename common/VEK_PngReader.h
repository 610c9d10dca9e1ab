// PngReader: turns a PNG, read from an open stream, into tightly packed 8-bit RGBA.
//
// Pixel buffers are width x height x 4 bytes: rows from the top of the image down, pixels
// left to right, red, green, blue, alpha, no row padding. As with JPEG, the caller asks
// for the size (ReadHeader), checks and allocates, seeks back to the start and calls
// Decode, so a file that claims a huge picture costs nothing before it is refused.
//
// Every PNG comes out as RGBA: palettes and greyscale are expanded, 16-bit channels cut to
// 8, a transparent colour (tRNS) becomes alpha, and pictures without alpha get 255.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string>

class PngReader {
public:
    // True when the stream, at its position, starts with the PNG signature. The stream is
    // moved past what was read.
    static bool HasSignature(std::FILE* stream);

    // Reads the header of the PNG that starts at the stream's position and keeps its size.
    // False when the data is not a readable PNG header.
    bool ReadHeader(std::FILE* stream);

    // Decodes the PNG that starts at the stream's position into pixels, which holds
    // capacity bytes. False, with nothing promised about the buffer, when the picture is
    // damaged or cut short, or when it needs more than capacity bytes.
    bool Decode(std::FILE* stream, unsigned char* pixels, std::size_t capacity);

    std::uint32_t Width() const { return width_; }
    std::uint32_t Height() const { return height_; }
    std::size_t ByteSize() const { return std::size_t(width_) * height_ * 4; }
    // libpng's text for the last error; "" when there was none. The library prints nothing.
    const char* LastMessage() const { return message_.c_str(); }

private:
    std::uint32_t width_ = 0;
    std::uint32_t height_ = 0;
    std::string message_;
};

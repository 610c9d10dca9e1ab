/*
 * Turns a JPEG or PNG file into a GL texture for a shader channel. Load opens the file with a size
 * cap and passes it to Decode. Decode tells the two formats apart by the PNG signature, reads the
 * header, checks the side limit, reserves the pixel and upload bytes against the image budget kept
 * in memory_, and decodes into RGBA rows from the top. FlipRows then reverses the rows before the
 * upload. Release frees both the texture and the budget share, and Load calls it first, so a
 * reload never holds two of either.
 */
#include "VEK_ShaderPicture.h"

#include "VEK_JpegReader.h"
#include "VEK_PngReader.h"
#include "VEK_ShowFiles.h"

#include <cstring>
#include <memory>
#include <vector>

namespace shaderfx {
namespace {
// The largest width or height accepted; it is checked before any reservation or allocation, so a
// header claiming huge sides is refused at no cost.
constexpr std::uint32_t kMaxSide = 8192;

struct FileCloser {
    void operator()(std::FILE* file) const { std::fclose(file); }
};
using File = std::unique_ptr<std::FILE, FileCloser>;

// RGBA rows from the top, as either reader gives them; false with why.
bool Decode(std::FILE* file, const std::string& path, std::vector<unsigned char>& rgba, std::uint32_t& width,
            std::uint32_t& height, k2d::ImageMemory& memory, std::string& why)
{
    // The signature check moves the file position, so the rewind puts whichever reader is chosen
    // back at the first byte.
    const bool png = PngReader::HasSignature(file);
    std::rewind(file);
    PngReader pngReader;
    JpegReader jpegReader;
    const bool header = png ? pngReader.ReadHeader(file) : jpegReader.ReadHeader(file);
    width = png ? pngReader.Width() : jpegReader.Width();
    height = png ? pngReader.Height() : jpegReader.Height();
    if (!header || width == 0 || height == 0) {
        why = path + " is not a JPEG or PNG picture that can be read";
        return false;
    }
    if (width > kMaxSide || height > kMaxSide) {
        why = path + " is larger than " + std::to_string(kMaxSide) + " pixels a side";
        return false;
    }
    // Reserves the decoded RGBA bytes plus what k2d::UploadedBytes reckons for the texture; for
    // example, 1024 x 512 asks for 2,097,152 bytes plus that amount, and with both sides at most
    // 8192 the product fits in size_t.
    if (!memory.Reserve(std::size_t(width) * height * 4 + k2d::UploadedBytes(width, height, true))) {
        why = path + " does not fit in the memory the show's pictures may take";
        return false;
    }
    // Reading the header moved the file position, so decoding starts again from the first byte.
    std::rewind(file);
    const std::size_t pixels = std::size_t(width) * height;
    if (png) {
        rgba.resize(pixels * 4);
        if (pngReader.Decode(file, rgba.data(), rgba.size())) return true;
    } else {
        // The JPEG reader gives 3 bytes a pixel; each pixel is copied into 4 bytes with an opaque
        // alpha of 255, so both formats leave the same layout.
        std::vector<unsigned char> rgb(pixels * 3);
        if (jpegReader.Decode(file, rgb.data(), rgb.size())) {
            rgba.resize(pixels * 4);
            for (std::size_t i = 0; i < pixels; ++i) {
                std::memcpy(&rgba[i * 4], &rgb[i * 3], 3);
                rgba[i * 4 + 3] = 255;
            }
            return true;
        }
    }
    // Reached when a decoder fails after its header was accepted; the reservation is still held
    // here and the caller resets it.
    why = path + " is damaged: its picture does not decode";
    return false;
}

// Swaps rows in pairs from the outside in; with an odd height the middle row stays put, and a
// height of 1 runs no swap. Decode has already refused a height of 0.
void FlipRows(std::vector<unsigned char>& rgba, std::uint32_t width, std::uint32_t height)
{
    const std::size_t row = std::size_t(width) * 4;
    std::vector<unsigned char> swap(row);
    for (std::uint32_t top = 0, bottom = height - 1; top < bottom; ++top, --bottom) {
        std::memcpy(swap.data(), &rgba[top * row], row);
        std::memcpy(&rgba[top * row], &rgba[bottom * row], row);
        std::memcpy(&rgba[bottom * row], swap.data(), row);
    }
}
}  // namespace

bool ChannelPicture::Load(const std::string& path, const PictureSampling& sampling, std::string& why)
{
    // Frees any earlier texture and budget share, so a failed load leaves the object empty rather
    // than holding the previous picture.
    Release();
    const File file(showfiles::OpenRegularFile(path, showfiles::kMaxImageFileBytes, &why));
    if (!file) return false;
    std::vector<unsigned char> rgba;
    std::uint32_t width = 0, height = 0;
    if (!Decode(file.get(), path, rgba, width, height, memory_, why)) {
        // Gives back whatever share of the budget Decode reserved before it failed.
        memory_.Reset();
        return false;
    }
    FlipRows(rgba, width, height);
    glGenTextures(1, &texture_);
    glBindTexture(GL_TEXTURE_2D, texture_);
    // RGBA8 rows are packed without padding, so the unpack alignment of 1 matches the vector's
    // layout.
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    const GLint wrap = sampling.repeat ? GL_REPEAT : GL_CLAMP_TO_EDGE;
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, wrap);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, wrap);
    // Mipmapping implies linear magnification; only when both linear and mipmap are off does
    // sampling use the nearest texel.
    const GLint magnify = sampling.linear || sampling.mipmap ? GL_LINEAR : GL_NEAREST;
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, magnify);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, sampling.mipmap ? GL_LINEAR_MIPMAP_LINEAR : magnify);
    // The driver makes the smaller levels from the picture as it is uploaded (GL 1.4).
    if (sampling.mipmap) glTexParameteri(GL_TEXTURE_2D, GL_GENERATE_MIPMAP, GL_TRUE);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, GLsizei(width), GLsizei(height), 0, GL_RGBA, GL_UNSIGNED_BYTE, rgba.data());
    // The sizes are set only after a successful upload; every failure path leaves the zeros that
    // Release wrote.
    width_ = int(width);
    height_ = int(height);
    return true;
}

void ChannelPicture::Release()
{
    if (texture_) glDeleteTextures(1, &texture_);
    texture_ = 0;
    width_ = height_ = 0;
    memory_.Reset();
}

}  // namespace shaderfx

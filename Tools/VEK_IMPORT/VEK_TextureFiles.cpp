// Texture conversion with libjpeg (through our JPEG writer) and libpng's simplified API.
#include "VEK_TextureFiles.h"

#include "VEK_JpegWriter.h"

#include <png.h>

#include <cstring>

namespace aseimport {
namespace {
// The eight-byte signature at the start of every PNG file; IsPng compares all eight bytes.
constexpr std::uint8_t kPngSignature[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
constexpr int kJpegQuality = 92;

bool IsJpeg(const std::uint8_t* data, std::size_t size)
{
    // A JPEG file opens with the 0xFF 0xD8 start-of-image marker, followed by the 0xFF of the next
    // marker. The size test keeps the three reads inside the buffer.
    return size >= 3 && data[0] == 0xFF && data[1] == 0xD8 && data[2] == 0xFF;
}

bool IsPng(const std::uint8_t* data, std::size_t size)
{
    return size >= sizeof kPngSignature && std::memcmp(data, kPngSignature, sizeof kPngSignature) == 0;
}

bool PngAsJpeg(const std::uint8_t* data, std::size_t size, std::vector<std::uint8_t>& jpeg, std::string& error)
{
    png_image image;
    // libpng's simplified API needs a zeroed png_image with only its version set before
    // png_image_begin_read_from_memory.
    std::memset(&image, 0, sizeof image);
    image.version = PNG_IMAGE_VERSION;
    if (!png_image_begin_read_from_memory(&image, data, size)) {
        error = std::string("PNG: ") + image.message;
        return false;
    }
    // The size is checked from the header, before any pixel buffer is allocated. At the 8192
    // limit, the RGB buffer below is 8192 * 8192 * 3 = 201,326,592 bytes.
    if (image.width == 0 || image.height == 0 || image.width > kMaxTextureSide || image.height > kMaxTextureSide) {
        png_image_free(&image);
        error = "PNG of " + std::to_string(image.width) + " x " + std::to_string(image.height) +
                " pixels (at most " + std::to_string(kMaxTextureSide) + " a side)";
        return false;
    }
    image.format = PNG_FORMAT_RGB;   // alpha is composed onto black
    // PNG_IMAGE_SIZE is computed for the RGB format just set, at 3 bytes a pixel (256 x 256 gives
    // 196,608). A row stride of 0 in finish_read packs rows tightly, top row first, which is the
    // layout RgbAsJpeg takes.
    std::vector<std::uint8_t> rgb(PNG_IMAGE_SIZE(image));
    if (!png_image_finish_read(&image, nullptr, rgb.data(), 0, nullptr)) {
        error = std::string("PNG: ") + image.message;
        png_image_free(&image);
        return false;
    }
    jpeg = RgbAsJpeg(rgb, image.width, image.height);
    // An empty result is the encoder's only sign of failure.
    if (jpeg.empty()) error = "the picture could not be encoded as JPEG";
    return !jpeg.empty();
}
}  // namespace

std::vector<std::uint8_t> RgbAsJpeg(const std::vector<std::uint8_t>& rgb, std::uint32_t width, std::uint32_t height)
{
    JpegWriteOptions options;
    options.quality = kJpegQuality;
    const std::vector<unsigned char> encoded = EncodeJpeg(rgb.data(), width, height, options);
    // Converts the encoder's bytes to the uint8_t vector this module returns; an empty result
    // stays empty.
    return {encoded.begin(), encoded.end()};
}

bool ImageFileAsJpeg(const std::uint8_t* data, std::size_t size, std::vector<std::uint8_t>& jpeg, std::string& error)
{
    // JPEG data is passed through untouched and is not decoded. Only its first three bytes are
    // checked, so a damaged body is not caught here.
    if (IsJpeg(data, size)) {
        jpeg.assign(data, data + size);
        return true;
    }
    if (IsPng(data, size)) return PngAsJpeg(data, size, jpeg, error);
    error = "not a JPEG or PNG image (the engine reads JPEG; PNG is converted)";
    return false;
}

}  // namespace aseimport

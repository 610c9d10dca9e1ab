/*
 * Reads the width and height a picture file's header claims, without decoding any pixels.
 * ReadPictureSize picks a format by its leading bytes, or for TGA by the name's ending, and passes
 * a Bytes view to one reader per format. Each reader calls has before every read and returns false
 * when the bytes end before the size. A reader only fills out when it succeeds, apart from TIFF,
 * which may set one side before failing.
 */
#include "VEK_PictureSize.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>

namespace aseimport {
namespace {

// Reads numbers from the bytes at an offset; every read past the end fails.
class Bytes {
public:
    Bytes(const std::uint8_t* data, std::size_t size) : data_(data), size_(size) {}
    // The check is written as count <= size_ - at, after at <= size_, so that at + count can never
    // overflow. For size 10, at 8 and count 4 it gives 4 <= 2, which is false.
    bool has(std::size_t at, std::size_t count) const { return at <= size_ && count <= size_ - at; }
    bool starts(const char* signature, std::size_t length) const
    {
        return has(0, length) && std::memcmp(data_, signature, length) == 0;
    }
    // u8, little and big do no bounds checks of their own, so callers must have checked the range
    // with has first; count must be at most 4 to fit the result.
    std::uint8_t u8(std::size_t at) const { return data_[at]; }
    std::uint32_t little(std::size_t at, int count) const
    {
        std::uint32_t value = 0;
        // The bytes are taken from the highest offset down, so 0x10 0x02 at at gives 0x0210, which
        // is 528.
        for (int i = count - 1; i >= 0; --i) value = (value << 8) | data_[at + std::size_t(i)];
        return value;
    }
    std::uint32_t big(std::size_t at, int count) const
    {
        std::uint32_t value = 0;
        for (int i = 0; i < count; ++i) value = (value << 8) | data_[at + std::size_t(i)];
        return value;
    }
    std::size_t size() const { return size_; }

private:
    const std::uint8_t* data_;
    std::size_t size_;
};

bool Png(const Bytes& in, PictureSize& out)
{
    if (!in.has(16, 8)) return false;
    // After the 8-byte signature come the chunk length and type of IHDR (4 bytes each), then its
    // big-endian width at 16 and height at 20.
    out = {in.big(16, 4), in.big(20, 4)};
    return true;
}

// Walks the markers to the first frame header (SOF0 to SOF15, less DHT, JPG and DAC).
bool Jpeg(const Bytes& in, PictureSize& out)
{
    // The scan starts past the FF D8 start-of-image marker.
    std::size_t at = 2;
    // Four bytes are needed: FF, the marker code and a two-byte length.
    while (in.has(at, 4)) {
        if (in.u8(at) != 0xFF) return false;
        const std::uint8_t marker = in.u8(at + 1);
        if (marker == 0xFF) {
            // The next FF becomes the marker prefix in the next pass.
            ++at;   // fill byte
            continue;
        }
        if (marker == 0x01 || (marker >= 0xD0 && marker <= 0xD8)) {
            at += 2;   // markers without a length
            continue;
        }
        // The frame header holds its length (2 bytes), the precision (1 byte), then the height at
        // at+5 and the width at at+7; has(at+5, 4) covers both.
        const bool frame = marker >= 0xC0 && marker <= 0xCF && marker != 0xC4 && marker != 0xC8 && marker != 0xCC;
        if (frame) {
            if (!in.has(at + 5, 4)) return false;
            out = {in.big(at + 7, 2), in.big(at + 5, 2)};
            return true;
        }
        // The segment length counts itself but not the two marker bytes.
        at += 2 + in.big(at + 2, 2);
    }
    return false;
}

// The logical screen, and the first image's descriptor, which may be larger.
bool Gif(const Bytes& in, PictureSize& out)
{
    // The logical screen's width and height sit at 6 and 8, and the packed flags at 10; bytes 6 to
    // 12 must exist.
    if (!in.has(6, 7)) return false;
    out = {in.little(6, 2), in.little(8, 2)};
    std::size_t at = 13;
    // The table holds 3 << (N+1) bytes, where N is the low three bits; for N = 7 that is 768
    // bytes.
    if (in.u8(10) & 0x80) at += 3u << ((in.u8(10) & 7) + 1);   // the global colour table
    while (in.has(at, 1)) {
        const std::uint8_t block = in.u8(at);
        // In the image descriptor, left and top come first, then width at +5 and height at +7.
        if (block == 0x2C) {
            if (!in.has(at + 5, 4)) return false;
            out.width = std::max(out.width, in.little(at + 5, 2));
            out.height = std::max(out.height, in.little(at + 7, 2));
            return true;
        }
        // Any block other than an extension, the 0x3B trailer among them, ends the search without
        // an image size.
        if (block != 0x21 || !in.has(at, 2)) return false;
        at += 2;   // an extension: its sub-blocks follow, up to an empty one
        while (in.has(at, 1) && in.u8(at) != 0) at += 1 + in.u8(at);
        // This skips the empty sub-block that ends the extension.
        ++at;
    }
    return false;
}

bool Bmp(const Bytes& in, PictureSize& out)
{
    if (!in.has(14, 4)) return false;
    // The 4-byte header size field follows the 14-byte file header.
    if (in.little(14, 4) == 12) {   // the OS/2 header: 16-bit sizes
        if (!in.has(18, 4)) return false;
        out = {in.little(18, 2), in.little(20, 2)};
        return true;
    }
    if (!in.has(18, 8)) return false;
    // A negative height is a picture stored top row first.
    const auto height = std::int32_t(in.little(22, 4));
    const auto width = std::int32_t(in.little(18, 4));
    // Going through int64 lets INT32_MIN, -2147483648, become 2147483648 without overflowing
    // std::abs.
    out = {std::uint32_t(std::abs(std::int64_t(width))), std::uint32_t(std::abs(std::int64_t(height)))};
    return true;
}

// The first directory's ImageWidth (256) and ImageLength (257) entries.
bool Tiff(const Bytes& in, PictureSize& out)
{
    // The caller has already matched "II*\0" or "MM\0*", so byte 0 tells the byte order.
    const bool little = in.u8(0) == 'I';
    const auto number = [&](std::size_t at, int count) { return little ? in.little(at, count) : in.big(at, count); };
    if (!in.has(4, 4)) return false;
    const std::size_t directory = number(4, 4);
    if (!in.has(directory, 2)) return false;
    const std::size_t entries = number(directory, 2);
    bool width = false, height = false;
    // Each entry is 12 bytes long after the 2-byte count; the loop stops at the first entry that
    // runs past the end.
    for (std::size_t i = 0; i < entries && in.has(directory + 2 + i * 12, 12); ++i) {
        const std::size_t entry = directory + 2 + i * 12;
        const std::uint32_t tag = number(entry, 2), type = number(entry + 2, 2);
        if (tag != 256 && tag != 257) continue;
        // A SHORT is left-justified in the 4-byte value field, so reading 2 bytes at +8 is correct
        // in both byte orders.
        const std::uint32_t value = type == 3 ? number(entry + 8, 2) : number(entry + 8, 4);   // SHORT or LONG
        (tag == 256 ? out.width : out.height) = value;
        (tag == 256 ? width : height) = true;
    }
    // Both tags are required; a repeated tag overwrites the earlier value.
    return width && height;
}

bool Pcx(const Bytes& in, PictureSize& out)
{
    if (!in.has(4, 8)) return false;
    const std::uint32_t left = in.little(4, 2), top = in.little(6, 2), right = in.little(8, 2), bottom = in.little(10, 2);
    if (right < left || bottom < top) return false;
    // The bounds are inclusive: 0, 0, 639, 479 gives 640 x 480.
    out = {right - left + 1, bottom - top + 1};
    return true;
}

bool Tga(const Bytes& in, PictureSize& out)
{
    if (!in.has(12, 4)) return false;
    // A TGA stores its width at 12 and height at 14, little-endian, after the 12-byte header
    // start.
    out = {in.little(12, 2), in.little(14, 2)};
    return true;
}

bool NamedTga(const std::string& name)
{
    if (name.size() < 4) return false;
    std::string extension = name.substr(name.size() - 4);
    // Only the ASCII letters A to Z are lowered, so "A.TGA" matches.
    std::transform(extension.begin(), extension.end(), extension.begin(),
                   [](unsigned char c) { return char(c >= 'A' && c <= 'Z' ? c + 32 : c); });
    return extension == ".tga";
}
}  // namespace

bool ReadPictureSize(const std::uint8_t* data, std::size_t size, const std::string& name, PictureSize& out)
{
    const Bytes in(data, size);
    if (in.starts("\x89PNG\r\n\x1a\n", 8)) return Png(in, out);
    if (in.starts("\xFF\xD8", 2)) return Jpeg(in, out);
    if (in.starts("GIF87a", 6) || in.starts("GIF89a", 6)) return Gif(in, out);
    if (in.starts("BM", 2)) return Bmp(in, out);
    if (in.starts("II*\0", 4) || in.starts("MM\0*", 4)) return Tiff(in, out);
    // The name test comes before PCX, so a ".tga" file whose first byte is 0x0A is read as a TGA.
    if (NamedTga(name)) return Tga(in, out);
    // A PCX is accepted only when byte 0 is 0x0A, the full 128-byte header is present and byte 2
    // is 1.
    if (in.starts("\x0A", 1) && in.has(0, 128) && in.u8(2) == 1) return Pcx(in, out);   // manufacturer, RLE
    return false;
}

}  // namespace aseimport

// PngReader: every kind of PNG comes out as RGBA rows top first, and damaged, cut or
// oversized files are refused without touching memory past the buffer.
#include "VEK_PngReader.h"

#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace {
using Bytes = std::vector<unsigned char>;
using Rgba = std::array<unsigned char, 4>;

const std::string kCorpus = VEK_PNG_CORPUS_DIR;

Bytes ReadFile(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return Bytes(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// An in-memory stream over bytes, closed at the end of the scope.
struct Stream {
    explicit Stream(Bytes& bytes) : file(fmemopen(bytes.data(), bytes.size(), "rb")) {}
    ~Stream()
    {
        if (file) std::fclose(file);
    }
    std::FILE* file;
};

// Header, then a decode into a buffer of exactly the announced size.
bool Decode(Bytes bytes, PngReader& reader, Bytes& pixels)
{
    Stream stream(bytes);
    if (!stream.file || !reader.ReadHeader(stream.file)) return false;
    pixels.assign(reader.ByteSize(), 0);
    std::rewind(stream.file);
    return reader.Decode(stream.file, pixels.data(), pixels.size());
}

Rgba PixelAt(const Bytes& pixels, std::uint32_t width, std::uint32_t x, std::uint32_t y)
{
    const unsigned char* p = &pixels[(std::size_t(y) * width + x) * 4];
    return {p[0], p[1], p[2], p[3]};
}

TEST(PngReader, EveryColourTypeComesOutAsRgbaRowsTopFirst)
{
    struct Case {
        const char* file;
        std::uint32_t width, height;
        std::vector<Rgba> pixels;   // row by row, top first
    };
    std::vector<Rgba> rgba;
    for (unsigned char y = 0; y < 4; ++y)
        for (unsigned char x = 0; x < 4; ++x)
            rgba.push_back({static_cast<unsigned char>(x * 60), static_cast<unsigned char>(y * 60), 100,
                            static_cast<unsigned char>(x > 1 ? 255 : 0)});
    const Case cases[] = {
        {"rgba.png", 4, 4, rgba},
        {"grey.png", 2, 2, {{0, 0, 0, 255}, {255, 255, 255, 255}, {128, 128, 128, 255}, {64, 64, 64, 255}}},
        // A palette whose first entry is made transparent by tRNS.
        {"palette-trns.png", 2, 2, {{255, 0, 0, 0}, {0, 0, 255, 255}, {0, 0, 255, 255}, {255, 0, 0, 0}}},
        // 16-bit channels keep their high byte.
        {"rgb16.png", 1, 1, {{255, 0, 128, 255}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file);
        PngReader reader;
        Bytes pixels;
        ASSERT_TRUE(Decode(ReadFile(kCorpus + "/" + c.file), reader, pixels)) << reader.LastMessage();
        ASSERT_EQ(reader.Width(), c.width);
        ASSERT_EQ(reader.Height(), c.height);
        for (std::uint32_t i = 0; i < c.pixels.size(); ++i)
            EXPECT_EQ(PixelAt(pixels, c.width, i % c.width, i / c.width), c.pixels[i]) << "pixel " << i;
    }
}

// The header's width field (at 16) set to width, with the header's CRC made to match, so
// that only the size is wrong.
Bytes WithWidth(Bytes bytes, std::uint32_t width)
{
    for (int i = 0; i < 4; ++i) bytes[16 + std::size_t(i)] = static_cast<unsigned char>(width >> (24 - 8 * i));
    std::uint32_t crc = ~0u;
    for (std::size_t i = 12; i < 29; ++i) {
        crc ^= bytes[i];
        for (int k = 0; k < 8; ++k) crc = (crc >> 1) ^ (0xEDB88320u & (0u - (crc & 1u)));
    }
    crc = ~crc;
    for (int i = 0; i < 4; ++i) bytes[29 + std::size_t(i)] = static_cast<unsigned char>(crc >> (24 - 8 * i));
    return bytes;
}

TEST(PngReader, DamagedCutAndOversizedFilesAreRefused)
{
    const Bytes good = ReadFile(kCorpus + "/rgba.png");
    ASSERT_GT(good.size(), 60u);
    {   // every cut of the file: refused, never read past the end
        for (std::size_t length = 0; length < good.size() - 12; ++length) {
            PngReader reader;
            Bytes pixels;
            EXPECT_FALSE(Decode(Bytes(good.begin(), good.begin() + std::ptrdiff_t(length)), reader, pixels))
                << "cut at " << length;
        }
    }
    {   // a flipped byte in the compressed data
        Bytes damaged = good;
        damaged[good.size() - 20] ^= 0x5A;
        PngReader reader;
        Bytes pixels;
        EXPECT_FALSE(Decode(damaged, reader, pixels));
        EXPECT_STRNE(reader.LastMessage(), "");
    }
    {   // not a PNG at all
        Bytes text{'n', 'o', 't', ' ', 'a', ' ', 'p', 'i', 'c', 't', 'u', 'r', 'e'};
        Stream stream(text);
        EXPECT_FALSE(PngReader::HasSignature(stream.file));
        std::rewind(stream.file);
        EXPECT_FALSE(PngReader().ReadHeader(stream.file));
    }
    {   // a header claiming a picture larger than its data: the size is told before any
        // allocation, so the caller can refuse it; past the reader's own limit it is refused
        PngReader reader;
        Bytes claims = WithWidth(good, 20000);
        Stream stream(claims);
        ASSERT_TRUE(reader.ReadHeader(stream.file));
        EXPECT_EQ(reader.Width(), 20000u);
        Bytes huge = WithWidth(good, 100000);
        Stream hugeStream(huge);
        EXPECT_FALSE(PngReader().ReadHeader(hugeStream.file));
    }
    {   // a buffer smaller than the picture is not written
        Bytes copy = good;
        Stream stream(copy);
        Bytes pixels(4 * 4 * 4 - 1, 0xEE);
        PngReader reader;
        EXPECT_FALSE(reader.Decode(stream.file, pixels.data(), pixels.size()));
        EXPECT_EQ(pixels, Bytes(pixels.size(), 0xEE));
    }
}

}  // namespace

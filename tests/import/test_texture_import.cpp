// Pictures made into the engine's textures at import: the size a picture's header claims
// is read before anything is decoded, and a picture larger than the engine takes is left
// out with a message, never decoded at its full size.
#include "../common/PngWriter.h"
#include "TempDir.h"
#include "scene/VEK_ImportLog.h"
#include "scene/VEK_PictureSize.h"
#include "scene/VEK_TextureImport.h"
#include "VEK_K2DImages.h"
#include "vekPlatform.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace {

void Little(std::string& out, std::uint32_t value, int bytes)
{
    for (int i = 0; i < bytes; ++i) out += char((value >> (8 * i)) & 0xFF);
}
void Big(std::string& out, std::uint32_t value, int bytes)
{
    for (int i = bytes - 1; i >= 0; --i) out += char((value >> (8 * i)) & 0xFF);
}

// The first bytes of each kind of picture file, up to its size and no further.
std::string PngHeader(std::uint32_t width, std::uint32_t height)
{
    std::string bytes = "\x89PNG\r\n\x1a\n";
    Big(bytes, 13, 4);
    bytes += "IHDR";
    Big(bytes, width, 4);
    Big(bytes, height, 4);
    return bytes + std::string("\x08\x02\x00\x00\x00", 5);
}

std::string JpegHeader(std::uint32_t width, std::uint32_t height)
{
    std::string bytes = "\xFF\xD8";
    bytes += "\xFF\xE0";   // an APP0 segment to step over
    Big(bytes, 16, 2);
    bytes += std::string("JFIF\0\1\1\0\0\1\0\1\0\0", 14);
    bytes += "\xFF\xFF\xC2";   // a fill byte, then a progressive frame
    Big(bytes, 17, 2);
    bytes += '\x08';
    Big(bytes, height, 2);
    Big(bytes, width, 2);
    return bytes;
}

std::string GifHeader(std::uint32_t screenWidth, std::uint32_t screenHeight, std::uint32_t imageWidth,
                      std::uint32_t imageHeight)
{
    std::string bytes = "GIF89a";
    Little(bytes, screenWidth, 2);
    Little(bytes, screenHeight, 2);
    bytes += std::string("\x80\x00\x00", 3);   // a global table of two colours
    bytes += std::string(6, '\0');
    bytes += std::string("\x21\xF9\x04\x00\x00\x00\x00\x00", 8);   // a graphic control extension
    bytes += '\x2C';
    Little(bytes, 0, 4);
    Little(bytes, imageWidth, 2);
    Little(bytes, imageHeight, 2);
    return bytes;
}

std::string BmpHeader(std::uint32_t infoSize, std::int32_t width, std::int32_t height)
{
    std::string bytes = "BM";
    bytes += std::string(12, '\0');
    Little(bytes, infoSize, 4);
    const int field = infoSize == 12 ? 2 : 4;
    Little(bytes, std::uint32_t(width), field);
    Little(bytes, std::uint32_t(height), field);
    return bytes;
}

// A TIFF whose first directory holds the width as a LONG and the height as a SHORT.
std::string TiffHeader(bool little, std::uint32_t width, std::uint32_t height)
{
    auto put = [&](std::string& out, std::uint32_t value, int bytes) {
        little ? Little(out, value, bytes) : Big(out, value, bytes);
    };
    std::string bytes = little ? std::string("II*\0", 4) : std::string("MM\0*", 4);
    put(bytes, 8, 4);
    put(bytes, 3, 2);
    put(bytes, 254, 2), put(bytes, 4, 2), put(bytes, 1, 4), put(bytes, 0, 4);
    put(bytes, 256, 2), put(bytes, 4, 2), put(bytes, 1, 4), put(bytes, width, 4);
    put(bytes, 257, 2), put(bytes, 3, 2), put(bytes, 1, 4), put(bytes, height, 2), put(bytes, 0, 2);
    return bytes;
}

std::string PcxHeader(std::uint32_t left, std::uint32_t top, std::uint32_t right, std::uint32_t bottom)
{
    std::string bytes("\x0A\x05\x01\x08", 4);
    for (std::uint32_t value : {left, top, right, bottom}) Little(bytes, value, 2);
    return bytes + std::string(116, '\0');
}

std::string TgaHeader(std::uint32_t width, std::uint32_t height)
{
    std::string bytes("\x00\x00\x02", 3);
    bytes += std::string(9, '\0');
    Little(bytes, width, 2);
    Little(bytes, height, 2);
    return bytes + std::string("\x18\x00", 2);
}

TEST(PictureSize, EachFormatsHeaderGivesTheSize)
{
    const struct {
        const char* what;
        std::string bytes;
        const char* name;
        bool read;
        std::uint32_t width, height;
    } cases[] = {
        {"PNG", PngHeader(16000, 16000), "big.png", true, 16000, 16000},
        {"PNG cut before the height", PngHeader(16000, 16000).substr(0, 22), "big.png", false, 0, 0},
        {"JPEG", JpegHeader(5000, 3000), "photo.jpg", true, 5000, 3000},
        {"JPEG without a frame", JpegHeader(5000, 3000).substr(0, 24), "photo.jpg", false, 0, 0},
        {"GIF screen", GifHeader(6000, 10, 10, 10), "a.gif", true, 6000, 10},
        {"GIF image larger than its screen", GifHeader(1, 1, 65535, 40000), "a.gif", true, 65535, 40000},
        {"BMP", BmpHeader(40, 7000, 20), "a.bmp", true, 7000, 20},
        {"BMP stored top row first", BmpHeader(124, 20, -9000), "a.bmp", true, 20, 9000},
        {"BMP of OS/2", BmpHeader(12, 300, 200), "a.bmp", true, 300, 200},
        {"TIFF, little-endian", TiffHeader(true, 70000, 5), "a.tif", true, 70000, 5},
        {"TIFF, big-endian", TiffHeader(false, 3, 60000), "a.tiff", true, 3, 60000},
        {"TIFF cut in its directory", TiffHeader(true, 70000, 5).substr(0, 30), "a.tif", false, 0, 0},
        {"TIFF cut after its signature", TiffHeader(false, 1, 1).substr(0, 6), "a.tif", false, 0, 0},
        {"PCX", PcxHeader(10, 20, 5009, 20), "a.pcx", true, 5000, 1},
        {"PCX with its corners crossed", PcxHeader(10, 20, 5, 20), "a.pcx", false, 0, 0},
        {"TGA, known by its name", TgaHeader(4097, 2), "a.TGA", true, 4097, 2},
        {"the same bytes by another name", TgaHeader(4097, 2), "a.dat", false, 0, 0},
        {"nothing", "", "a.png", false, 0, 0},
    };
    for (const auto& c : cases) {
        aseimport::PictureSize size;
        const auto* data = reinterpret_cast<const std::uint8_t*>(c.bytes.data());
        EXPECT_EQ(aseimport::ReadPictureSize(data, c.bytes.size(), c.name, size), c.read) << c.what;
        if (!c.read) continue;
        EXPECT_EQ(size.width, c.width) << c.what;
        EXPECT_EQ(size.height, c.height) << c.what;
    }
}

// A scene's bitmaps converted for the engine: up to the engine's side they become JPEG
// files in Data/; a larger one is left out with one message naming it and its size, and
// only its header is read (a header alone, which a decoder would call damaged, is refused
// for its size).
class TextureImport : public ::testing::Test {
protected:
    static void Hook(const char* caption, const char* text, void* self)
    {
        static_cast<TextureImport*>(self)->messages.push_back(std::string(caption) + ": " + text);
    }
    void SetUp() override { plat::SetMessageHook(Hook, this); }
    void TearDown() override { plat::SetMessageHook(nullptr, nullptr); }
    void WriteGrey(const std::string& name, std::uint32_t width, std::uint32_t height) const
    {
        const std::vector<unsigned char> rgb(std::size_t(width) * height * 3, 128);
        ASSERT_TRUE(fixtures::WritePng((dir / name).string(), rgb.data(), width, height));
    }

    TempDir dir;
    ScopedChdir in{dir.path()};
    std::vector<std::string> messages;
};

TEST_F(TextureImport, PicturesLargerThanTheEngineTakesAreLeftOutUndecoded)
{
    const std::uint32_t side = std::uint32_t(k2d::kMaxImageSide);
    WriteGrey("edge.png", side, 2);
    WriteGrey("wide.png", side + 1, 2);
    dir.write("huge.png", PngHeader(16000, 16000));
    dir.write("small.tga", TgaHeader(2, 2) + std::string(2 * 2 * 3, '\x40'));   // known by its name alone
    fs::create_directories(dir / "escena");
    const struct {
        const char* bitmap;
        const char* message;   // null: converted without one
    } cases[] = {
        {"edge.png", nullptr},
        {"small.tga", nullptr},
        {"wide.png", "[K3D Import DLL Message]: Bitmap wide.png is left out: the picture is 4097 x 2 pixels; the "
                     "engine takes at most 4096 a side: scale it down"},
        {"huge.png", "[K3D Import DLL Message]: Bitmap huge.png is left out: the picture is 16000 x 16000 pixels; the "
                     "engine takes at most 4096 a side: scale it down"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.bitmap);
        messages.clear();
        aseimport::ImportLog log;
        const std::vector<std::string> failed =
            aseimport::PrepareTextures({c.bitmap}, "escena/scene.ase", "escena/scene.vek", {}, log);
        const bool written = fs::exists(dir / "Data" / (std::string(c.bitmap) + ".jpg"));
        if (!c.message) {
            EXPECT_TRUE(failed.empty());
            EXPECT_TRUE(written);
            EXPECT_TRUE(messages.empty()) << testing::PrintToString(messages);
            continue;
        }
        EXPECT_EQ(failed, std::vector<std::string>{c.bitmap});
        EXPECT_FALSE(written);
        EXPECT_EQ(messages, std::vector<std::string>{c.message});
    }
}

// A cut-out texture's bitmaps go through the same door: a colour map too large is left out
// with its message, and the texture is made from the opacity map alone.
TEST_F(TextureImport, CutOutBitmapsLargerThanTheEngineTakesAreLeftOut)
{
    dir.write("huge.png", PngHeader(16000, 16000));
    WriteGrey("mask.png", 4, 4);
    aseimport::ImportLog log;
    const std::vector<aseimport::CutoutTexture> cutouts = {{"huge.png", "mask.png", "huge_cut.png"}};
    const std::vector<std::string> failed =
        aseimport::PrepareCutoutTextures(cutouts, "escena/scene.ase", "escena/scene.vek", {}, log);
    EXPECT_EQ(failed, std::vector<std::string>{"huge.png"});
    EXPECT_EQ(messages, std::vector<std::string>{"[K3D Import DLL Message]: Bitmap huge.png is left out: the picture "
                                                 "is 16000 x 16000 pixels; the engine takes at most 4096 a side: "
                                                 "scale it down"});
    EXPECT_TRUE(fs::exists(dir / "Data/huge_cut.png"));   // white, cut by the mask
}

// Embedded pictures (a file's bytes in memory) go through the same door: the header's
// size is judged first, and a picture whose header gives none is not decoded.
TEST_F(TextureImport, PictureBytesAreJudgedByTheirHeaderFirst)
{
    const std::uint32_t side = std::uint32_t(k2d::kMaxImageSide);
    WriteGrey("small.png", 3, 2);
    const std::string small = dir.read("small.png");
    const struct {
        const char* what;
        std::string bytes;
        bool decoded, tooLarge;
        const char* error;
    } cases[] = {
        {"a small picture", small, true, false, ""},
        {"a header claiming a tall picture", PngHeader(3, side + 1), false, true,
         "the picture is 3 x 4097 pixels; the engine takes at most 4096 a side: scale it down"},
        {"bytes of no picture", "not a picture", false, false,
         "not a picture whose size can be read (PNG, JPEG, TGA, BMP, GIF, TIFF or PCX)"},
    };
    for (const auto& c : cases) {
        std::uint32_t width = 0, height = 0;
        std::string rgba, error;
        bool tooLarge = true;
        const bool decoded = aseimport::DecodePicture(reinterpret_cast<const std::uint8_t*>(c.bytes.data()),
                                                      c.bytes.size(), "embedded.png", width, height, rgba, error,
                                                      &tooLarge);
        EXPECT_EQ(decoded, c.decoded) << c.what;
        EXPECT_EQ(tooLarge, c.tooLarge) << c.what;
        if (!c.decoded) {
            EXPECT_EQ(error, c.error) << c.what;
            EXPECT_TRUE(rgba.empty()) << c.what;
            continue;
        }
        EXPECT_EQ(width, 3u);
        EXPECT_EQ(height, 2u);
        EXPECT_EQ(rgba.size(), 3u * 2 * 4);
        EXPECT_EQ(rgba.substr(0, 4), std::string("\x80\x80\x80\xFF", 4));
    }
}

}  // namespace

// Files made on Windows name their bitmaps without regard to case ("TEST.PNG" for
// test.png on disk). Every place is tried with the exact name first; only then is each
// part of the name matched ignoring case, the first entry in name order when several match.
TEST_F(TextureImport, BitmapsAreFoundIgnoringCaseWhenTheExactNameIsMissing)
{
    for (const char* file : {"escena/test.png", "Data/wood.jpg", "maps/Stone.PNG", "Data/LEAF.png", "escena/leaf.png",
                             "twin/a.PNG", "twin/A.png"})
        dir.write(file, "picture bytes");
    const struct {
        const char* written;
        const char* found;   // relative to the show's folder; empty: not found
    } cases[] = {
        {"TEST.PNG", "escena/test.png"},                  // beside the scene's source
        {"C:\\3dsmax\\Maps\\WOOD.JPG", "Data/wood.jpg"},  // in the texture folder, by its bare name
        {"MAPS/stone.png", "maps/Stone.PNG"},             // a folder and the name, both by case
        {"LEAF.png", "Data/LEAF.png"},                    // the exact name wins over an earlier place by case
        {"twin/a.png", "twin/A.png"},
        {"tEsT.pNg", "escena/test.png"},
        {"test.jpg", ""},                                 // another name, whatever its case
        {"TEST.PNG.OLD", ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.written);
        const aseimport::BitmapPlace place = aseimport::FindBitmap(c.written, "escena/scene.ase", "Data", {});
        EXPECT_EQ(place.path.empty() ? std::string() : fs::path(place.path).lexically_normal().string(),
                  std::string(c.found));
        EXPECT_TRUE(place.refusal.empty()) << place.refusal;
    }

    // A name matched by case through a link out of the show is refused as the exact one is.
    TempDir outside;
    outside.write("pic.png", "picture bytes");
    fs::create_directory_symlink(outside.path(), dir / "LinkOut");
    const aseimport::BitmapPlace outsidePlace = aseimport::FindBitmap("linkout/PIC.png", "escena/scene.ase", "Data", {});
    EXPECT_TRUE(outsidePlace.path.empty()) << outsidePlace.path;
    EXPECT_FALSE(outsidePlace.refusal.empty());

    // Found by case, the picture is made into the texture the scene file names.
    WriteGrey("escena/shade.png", 2, 2);
    aseimport::ImportLog log;
    const std::vector<std::string> failed =
        aseimport::PrepareTextures({"SHADE.PNG"}, "escena/scene.ase", "escena/scene.vek", {}, log);
    EXPECT_TRUE(failed.empty());
    EXPECT_TRUE(fs::is_regular_file(dir / "Data" / aseimport::EngineTextureName("SHADE.PNG")));
}

// K2D files: the bytes the packers write, the record tables the index reads back, and
// what damaged tables and failing packs report.
#include "ImageFixtures.h"
#include "TempDir.h"
#include "VEK_K2DFile.h"
#include "VEK_K2DPack.h"
#include "VEK_K2DTextures.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

namespace {
using fixtures::Bytes;
using fixtures::K2DBuilder;
using fixtures::MemoryFile;

// Every file starts with these 28 bytes, which is why the offsets in these tests begin at 28.
const std::string kHeader = "5rb LayerText 2dEngine files";

// Reads little-endian, from the highest byte down, so bytes[at] ends up lowest: 03 00 00 00 gives
// 3. The final cast keeps negative sizes such as -5 intact.
int32_t Int32At(const Bytes& bytes, std::size_t at)
{
    uint32_t value = 0;
    for (int i = 3; i >= 0; --i) value = value << 8 | static_cast<unsigned char>(bytes[at + std::size_t(i)]);
    return static_cast<int32_t>(value);
}

k2d::Index IndexOf(const Bytes& bytes, k2d::Layout layout, bool withMask = false)
{
    MemoryFile file(bytes);
    return k2d::IndexFile(file.get(), layout, withMask);
}

class Packing : public ::testing::Test {
protected:
    // A 16 x 8 gradient base and an 8 x 8 black mask are written into the show folder for the
    // packers to read.
    void SetUp() override
    {
        base = fixtures::GradientJpeg(16, 8);
        mask = fixtures::Jpeg(fixtures::Solid(8, 8, 0, 0, 0), 8, 8);
        dir.write("base.jpg", base);
        dir.write("mask.jpg", mask);
    }
    std::string Path(const char* name) const { return (dir / name).string(); }

    TempDir dir;
    // Declared after dir because it uses dir.path().
    ScopedChdir intoShow{dir.path()};   // the packers pack the show's own pictures only
    Bytes base, mask;
};

TEST_F(Packing, SkinWithoutMaskIsHeaderSizeImageAndPad)
{
    ASSERT_TRUE(k2d::WriteSkin(Path("skin.k2d").c_str(), Path("base.jpg").c_str(), nullptr).ok());
    const Bytes file = dir.read("skin.k2d");
    const std::size_t s = base.size();
    // A skin is laid out as the 28-byte header, a 4-byte size, the image, and one 0xFF pad byte.
    ASSERT_EQ(file.size(), 28 + 4 + s + 1);
    EXPECT_EQ(file.substr(0, 28), kHeader);
    EXPECT_EQ(Int32At(file, 28), int32_t(s));
    EXPECT_EQ(file.substr(32, s), base);
    EXPECT_EQ(static_cast<unsigned char>(file[32 + s]), 0xFF);
}

TEST_F(Packing, SkinWithMaskAddsTheMaskWithoutSizeAndItsPad)
{
    ASSERT_TRUE(k2d::WriteSkin(Path("skin.k2d").c_str(), Path("base.jpg").c_str(), Path("mask.jpg").c_str()).ok());
    const Bytes file = dir.read("skin.k2d");
    const std::size_t s = base.size(), m = mask.size();
    ASSERT_EQ(file.size(), 28 + 4 + s + 1 + m + 1);
    // The mask has no size field. It starts right after the base's pad, at 33 + s, and is followed
    // by its own pad, so the index finds it at offset 33 + s.
    EXPECT_EQ(file.substr(33 + s, m), mask);
    EXPECT_EQ(static_cast<unsigned char>(file[32 + s]), 0xFF);
    EXPECT_EQ(static_cast<unsigned char>(file.back()), 0xFF);

    const k2d::Index index = IndexOf(file, k2d::Layout::skin, true);
    ASSERT_TRUE(index.ok()) << index.error;
    ASSERT_EQ(index.records.size(), 2u);
    EXPECT_EQ(index.records[0].offset, 32);
    EXPECT_EQ(index.records[0].size, long(s));
    EXPECT_EQ(index.records[1].offset, long(33 + s));
}

TEST_F(Packing, PackingTheSameSkinTwiceGivesIdenticalBytes)
{
    ASSERT_TRUE(k2d::PackSkin(Path("one.k2d").c_str(), Path("base.jpg").c_str(), Path("mask.jpg").c_str()));
    ASSERT_TRUE(k2d::PackSkin(Path("two.k2d").c_str(), Path("base.jpg").c_str(), Path("mask.jpg").c_str()));
    // Packing is deterministic.
    EXPECT_EQ(dir.read("one.k2d"), dir.read("two.k2d"));
    // Over an existing file: truncated, not appended to.
    ASSERT_TRUE(k2d::PackSkin(Path("one.k2d").c_str(), Path("base.jpg").c_str(), Path("mask.jpg").c_str()));
    EXPECT_EQ(dir.read("one.k2d"), dir.read("two.k2d"));
}

TEST_F(Packing, SequenceStoresCountThenSizedImages)
{
    ASSERT_TRUE(k2d::PackParticleAnimation({Path("base.jpg"), Path("mask.jpg"), Path("base.jpg")}, Path("p.k2d").c_str()));
    const Bytes file = dir.read("p.k2d");
    EXPECT_EQ(file, fixtures::SequenceFile({base, mask, base}));
    EXPECT_EQ(Int32At(file, 28), 3);
    const k2d::Index index = IndexOf(file, k2d::Layout::sequence);
    ASSERT_TRUE(index.ok()) << index.error;
    ASSERT_EQ(index.records.size(), 3u);
    // The count fills bytes 28 to 31. Each image then has a 4-byte size, its bytes and a pad, so
    // record 1 starts after the count (32), the first size (4), the first image, its pad (1) and
    // the second size (4).
    EXPECT_EQ(index.records[1].offset, long(32 + 4 + base.size() + 1 + 4));
}

TEST_F(Packing, SlotsStoreNamesSlotsAndSizes)
{
    const std::vector<k2d::SlotEntry> entries{{"picture", 0, Path("base.jpg")}, {"", 7, Path("mask.jpg")}};
    ASSERT_TRUE(k2d::WriteSlots(Path("c.k2d").c_str(), entries).ok());
    const Bytes file = dir.read("c.k2d");
    // The slot layout is a reserved byte, a one-byte count, then each record as SlotRecord builds
    // it.
    const Bytes expected = K2DBuilder().Byte(0).Byte(2).SlotRecord("picture", 0, base).SlotRecord("", 7, mask).bytes();
    EXPECT_EQ(file, expected);
}

TEST_F(Packing, EntriesTheLayoutCannotHoldAreRefused)
{
    const std::string jpg = Path("base.jpg");
    // Names may be at most 55 bytes, slots run 0 to 255, and a sequence may hold at most 255
    // images. Each refusal writes no file, which is checked before the successful write of the
    // largest accepted values.
    EXPECT_EQ(k2d::WriteSlots(Path("c.k2d").c_str(), {{std::string(56, 'n'), 0, jpg}}).result, k2d::PackResult::badEntry);
    EXPECT_EQ(k2d::WriteSlots(Path("c.k2d").c_str(), {{"ok", 256, jpg}}).result, k2d::PackResult::badEntry);
    EXPECT_EQ(k2d::WriteSlots(Path("c.k2d").c_str(), {{"ok", -1, jpg}}).result, k2d::PackResult::badEntry);
    EXPECT_EQ(k2d::WriteSequence(Path("b.k2d").c_str(), std::vector<std::string>(256, jpg)).result,
              k2d::PackResult::badEntry);
    EXPECT_FALSE(std::filesystem::exists(dir / "c.k2d"));
    EXPECT_TRUE(k2d::WriteSlots(Path("c.k2d").c_str(), {{std::string(55, 'n'), 255, jpg}}).ok());
}

// The packers' failures, each with its message; none writes into or reads from a file
// that did not open or lies outside the show, and a missing input leaves an existing
// output as it was.
TEST_F(Packing, FailuresReportTheirMessages)
{
    // old.k2d has known content, and every case checks it afterwards, whether the failure is in
    // the output or the input.
    dir.write("old.k2d", "previous content");
    TempDir elsewhere;
    elsewhere.write("secret.jpg", std::string(base.begin(), base.end()));
    // A relative path that climbs out of the show folder to a file elsewhere.
    const std::string outside = std::filesystem::relative(elsewhere / "secret.jpg", dir.path()).string();
    const std::string missing = Path("missing.jpg"), noFolder = Path("no/such/folder/out.k2d");
    const std::string notFound = " (cannot open " + missing + " (No such file or directory))";
    const std::string cannotWrite = " (cannot write " + noFolder + ": No such file or directory)";
    // The file starts with the PNG signature but is given as a JPEG; the expected message reports
    // its first two bytes.
    dir.write("picture.png", std::string("\x89PNG\r\n\x1a\n", 8) + "rest of a PNG");
    const std::string png = Path("picture.png");
    struct Case {
        const char* what;
        bool (*pack)(const std::string& out, const std::string& base, const std::string& mask);
        std::string out, base, mask;
        std::string text;
    };
    // These adapters give both packers one signature. For a skin, an empty mask path means no
    // mask; for a sequence, the two paths become a two-image animation.
    auto skin = [](const std::string& out, const std::string& b, const std::string& m) {
        return k2d::PackSkin(out.c_str(), b.c_str(), m.empty() ? nullptr : m.c_str());
    };
    auto sequence = [](const std::string& out, const std::string& b, const std::string& m) {
        return k2d::PackParticleAnimation({b, m}, out.c_str());
    };
    const Case cases[] = {
        {"skin output", skin, noFolder, Path("base.jpg"), "", "engine2D: Fatal Error, packing. target packed file may be in use" + cannotWrite},
        {"skin base", skin, Path("old.k2d"), missing, "", "engine2D: Fatal Error, packing , can't open JPG base" + notFound},
        {"skin mask", skin, Path("old.k2d"), Path("base.jpg"), missing, "engine2D: Fatal Error, packing, can`t open Mask JPG" + notFound},
        // Another kind of picture under a JPEG's name: no K2D reader could read the pack.
        {"skin base not a JPEG", skin, Path("old.k2d"), png, "",
         "engine2D: Fatal Error, packing , can't open JPG base (" + png + " is not a JPEG (Not a JPEG file: starts with 0x89 0x50))"},
        {"sequence output", sequence, noFolder, Path("base.jpg"), Path("mask.jpg"), "engine3D: Fatal Error, packing. Particle animations" + cannotWrite},
        {"sequence input", sequence, Path("old.k2d"), Path("base.jpg"), missing, "engine2D: Fatal Error, packing , can't open JPG base" + notFound},
        {"skin base outside", skin, Path("old.k2d"), outside, "",
         "engine2D: texturefile=\"" + outside + "\" is not packed: " + outside + " leaves the show's folder."},
        {"skin mask outside", skin, Path("old.k2d"), Path("base.jpg"), outside,
         "engine2D: texturemaskfile=\"" + outside + "\" is not packed: " + outside + " leaves the show's folder."},
        {"sequence input outside", sequence, Path("old.k2d"), Path("base.jpg"), outside,
         "engine3D: texturefile file=\"" + outside + "\" is not packed: " + outside + " leaves the show's folder."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        fixtures::MessageCapture capture;
        EXPECT_FALSE(c.pack(c.out, c.base, c.mask));
        // Each failure must raise exactly one "XML parser" box with exactly the expected text.
        ASSERT_EQ(capture.messages().size(), 1u);
        EXPECT_EQ(capture.messages()[0].caption, "XML parser");
        EXPECT_EQ(capture.messages()[0].text, c.text);
        EXPECT_EQ(dir.read("old.k2d"), "previous content");
    }
}

TEST(K2DIndex, SequenceCountUsesOnlyItsLowByte)
{
    const Bytes jpeg = fixtures::GradientJpeg(8, 8);
    const struct {
        int64_t stored;
        std::vector<Bytes> images;
        std::size_t expected;
    } cases[] = {
        {0, {}, 0},
        {256, {}, 0},
        {257, {jpeg}, 1},
        {0x12345602, {jpeg, jpeg}, 2},
    };
    for (const auto& c : cases) {
        const k2d::Index index = IndexOf(fixtures::SequenceFile(c.images, c.stored), k2d::Layout::sequence);
        ASSERT_TRUE(index.ok()) << "count " << c.stored << ": " << index.error;
        EXPECT_EQ(index.records.size(), c.expected) << "count " << c.stored;
        EXPECT_EQ(index.storedCount, uint32_t(c.stored));
    }
}

TEST(K2DIndex, SlotRecordsAcceptEmptyNamesAnyReservedByteAndCutLongNames)
{
    const Bytes jpeg = fixtures::GradientJpeg(8, 8);
    const std::string longName(60, 'x');
    // The reserved byte 0xA7 is accepted. Record 0 starts after the 28-byte header, the reserved
    // and count bytes (2), the name-length byte (1), an empty name (0), the slot byte (1) and the
    // size (4).
    const Bytes file =
        K2DBuilder().Byte(0xA7).Byte(3).SlotRecord("", 4, jpeg).SlotRecord(longName, 9, jpeg).SlotRecord("end", 2, jpeg).bytes();
    const k2d::Index index = IndexOf(file, k2d::Layout::slots);
    ASSERT_TRUE(index.ok()) << index.error;
    ASSERT_EQ(index.records.size(), 3u);
    EXPECT_EQ(index.records[0].name, "");
    EXPECT_EQ(index.records[0].slot, 4);
    EXPECT_EQ(index.records[0].offset, 28 + 2 + 1 + 0 + 1 + 4);
    // The name kept is cut to 55 bytes, but nameLength stays 60 and all 60 bytes are skipped, so
    // the third record is still read in the right place.
    EXPECT_EQ(index.records[1].name, std::string(55, 'x'));
    EXPECT_EQ(index.records[1].nameLength, 60);
    EXPECT_EQ(index.records[2].name, "end") << "a long name must not shift the records after it";
    EXPECT_EQ(index.records[2].slot, 2);
}

TEST(K2DIndex, SkinMaskStartsRightAfterTheBasePadWhateverItHolds)
{
    const Bytes jpeg = fixtures::GradientJpeg(8, 8);
    const Bytes file = K2DBuilder().SizedImage(jpeg).Raw("not a jpeg at all").bytes();
    const k2d::Index index = IndexOf(file, k2d::Layout::skin, true);
    ASSERT_TRUE(index.ok()) << index.error;
    ASSERT_EQ(index.records.size(), 2u);
    EXPECT_EQ(index.records[1].offset, long(33 + jpeg.size()));
    // The mask record takes whatever follows the base pad: "not a jpeg at all" is 17 bytes.
    EXPECT_EQ(index.records[1].size, 17);
    EXPECT_EQ(IndexOf(file, k2d::Layout::skin, false).records.size(), 1u);
}

// The mask is optional in the container: asked for one, a file that ends after the base
// image (with or without its pad byte) is a skin without a mask, not a damaged file.
TEST(K2DIndex, SkinWithoutMaskIsSoundWhenAMaskIsAskedFor)
{
    const Bytes jpeg = fixtures::GradientJpeg(8, 8);
    // The first file ends with the base's pad byte, the second without it; both must index as one
    // record at offset 32.
    for (const Bytes& file : {K2DBuilder().SizedImage(jpeg).bytes(), K2DBuilder().Int32(int64_t(jpeg.size())).Raw(jpeg).bytes()}) {
        const k2d::Index index = IndexOf(file, k2d::Layout::skin, true);
        ASSERT_TRUE(index.ok()) << index.error;
        ASSERT_EQ(index.records.size(), 1u);
        EXPECT_EQ(index.records[0].offset, 32);
        EXPECT_EQ(index.records[0].slot, 0);
    }
}

// Hostile and damaged tables: every count, size and offset is checked against the file.
TEST(K2DIndex, DamagedTablesAreRefusedWithAReason)
{
    const Bytes jpeg = fixtures::GradientJpeg(8, 8);
    const int64_t s = int64_t(jpeg.size());
    struct Case {
        const char* what;
        Bytes file;
        k2d::Layout layout;
        bool withMask;
        const char* reason;
    };
    // Each reason must appear in the error. A size of 0x7FFFFFFF is reported as running past the
    // end, and in the last slot case a name length of 200 has only five bytes after it.
    const Case cases[] = {
        {"empty file", "", k2d::Layout::skin, false, "ends inside its header"},
        {"header only", K2DBuilder().bytes(), k2d::Layout::sequence, false, "ends inside its header"},
        {"skin size cut", K2DBuilder().Byte(1).Byte(0).bytes(), k2d::Layout::skin, false, "ends inside its header"},
        {"skin negative size", K2DBuilder().Int32(-5).Image(jpeg).bytes(), k2d::Layout::skin, false, "claims -5 bytes"},
        {"skin zero size", K2DBuilder().Int32(0).Image(jpeg).bytes(), k2d::Layout::skin, false, "claims 0 bytes"},
        {"skin size past end", K2DBuilder().Int32(s + 1).Raw(jpeg).bytes(), k2d::Layout::skin, false, "runs past the end"},
        {"skin size 2 GB", K2DBuilder().Int32(0x7FFFFFFF).Raw(jpeg).bytes(), k2d::Layout::skin, false, "runs past the end"},
        {"sequence count beyond images", fixtures::SequenceFile({jpeg}, 2), k2d::Layout::sequence, false, "record 1 runs past"},
        {"sequence count 255, no images", fixtures::SequenceFile({}, 255), k2d::Layout::sequence, false, "record 0 runs past"},
        {"sequence negative size", K2DBuilder().Int32(1).Int32(-1).Image(jpeg).bytes(), k2d::Layout::sequence, false, "claims -1 bytes"},
        {"slots count cut", K2DBuilder().Byte(0).bytes(), k2d::Layout::slots, false, "ends inside its header"},
        {"slots count beyond records", K2DBuilder().Byte(0).Byte(2).SlotRecord("a", 0, jpeg).bytes(), k2d::Layout::slots, false, "record 1 runs past"},
        {"slots name past end", K2DBuilder().Byte(0).Byte(1).Byte(200).Raw("short").bytes(), k2d::Layout::slots, false, "record 0 runs past"},
        {"slots size past end", K2DBuilder().Byte(0).Byte(1).Byte(1).Raw("a").Byte(0).Int32(s * 2).Raw(jpeg).bytes(), k2d::Layout::slots, false, "runs past the end"},
    };
    for (const Case& c : cases) {
        const k2d::Index index = IndexOf(c.file, c.layout, c.withMask);
        EXPECT_FALSE(index.ok()) << c.what;
        EXPECT_NE(index.error.find(c.reason), std::string::npos) << c.what << ": " << index.error;
    }
}

// Whatever their layout, the readers report a missing file with their own message.
TEST(K2DReaders, MissingFilesReportTheirMessages)
{
    fixtures::MessageCapture capture;
    k2d::SkinTextures skin;
    EXPECT_FALSE(k2d::LoadSkin("no/such/skin.k2d", true, true, skin));
    EXPECT_FALSE(skin.hasBase);
    GLuint sprites[k2d::kSpriteSlots] = {};
    std::vector<k2d::Image> images;
    EXPECT_FALSE(k2d::LoadSpriteImages("no/such/load.k2d", sprites, images));
    EXPECT_TRUE(images.empty());
    k2d::LensFlareTextures flares;
    EXPECT_FALSE(k2d::LoadLensFlares("no/such/lens.k2d", flares));
    k2d::ParticleTextures particles;
    EXPECT_FALSE(k2d::LoadParticleImages("no/such/particles.k2d", particles));
    EXPECT_EQ(particles.count, 0);
    // A null skin name is reported with the same scene message as a missing file.
    EXPECT_FALSE(k2d::LoadSkin(nullptr, false, true, skin)) << "a skin without a file name opens nothing";

    // One message per failed load, in call order; each reader reports with its own text.
    const std::vector<std::string> expected{"K2D Scene File Not Founde.", "K2D Scene File Not Founde.",
                                            "K2D LensFlare File Not Founde.", "K2D Particle_Sys File Not Founde.",
                                            "K2D Scene File Not Founde."};
    ASSERT_EQ(capture.messages().size(), expected.size());
    for (std::size_t i = 0; i < expected.size(); ++i) {
        EXPECT_EQ(capture.messages()[i].caption, "K2D Loading ERROR");
        EXPECT_EQ(capture.messages()[i].text, expected[i]);
    }
}

}  // namespace

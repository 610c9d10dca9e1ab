// The sample show with one of its data files taken away, or cut to half its size: the show
// still starts, plays to its end on the virtual clock and reports that file in exactly one
// message. One case per file and damage, driven by the table below. Then the show with a
// scene file mutated.
#include "DemoRun.h"
#include "SampleShow.h"
#include "TempDir.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <ostream>
#include <random>
#include <set>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;

constexpr int kFramesPerSecond = 1;
constexpr int kFrames = 66;   // past the end of the music, for a show that has none

enum class Damage { removed, halved };

struct DataFile {
    const char* path;
    const char* whenRemoved;   // the one message says this
    const char* whenHalved;
};

constexpr DataFile kDataFiles[] = {
    {"music.ogg", "[Music] The music file 'music.ogg' cannot be played", "[Music] The music file 'music.ogg' cannot be played"},
    // Without its shader (or with one that no longer builds) the ring of bars is not drawn.
    {"fx/spectrum.glsl", "[Shader] fx/spectrum.glsl: error: cannot open fx/spectrum.glsl", "[Shader] fx/spectrum.glsl:"},
    // Without its value tracks the show plays with the values at 0.
    {"sync.xml", "[XML parser] The value tracks sync.xml: cannot open sync.xml", "does not parse"},
    {"escena/load.k2d", "[K2D Loading ERROR] K2D Scene File Not Founde. (escena/load.k2d)", "K2D file 'escena/load.k2d' is damaged"},
    {"escena/skin_plasma.k2d", "[K2D Loading ERROR] K2D Scene File Not Founde. (escena/skin_plasma.k2d)", "K2D file 'escena/skin_plasma.k2d' is damaged"},
    {"escena/skin_emblem.k2d", "[K2D Loading ERROR] K2D Scene File Not Founde. (escena/skin_emblem.k2d)", "K2D file 'escena/skin_emblem.k2d' is damaged"},
    {"escena/lens.k2d", "[K2D Loading ERROR] K2D LensFlare File Not Founde. (./escena/lens.k2d)", "K2D file './escena/lens.k2d' is damaged"},
    {"escena/rays.k2d", "[K2D Loading ERROR] K2D Particle_Sys File Not Founde. (escena/rays.k2d)", "K2D file 'escena/rays.k2d' is damaged"},
    // Packed into escena/sparks.k2d when the show starts.
    {"Data/particle_spark.jpg", "[XML parser] engine2D: Fatal Error, packing , can't open JPG base",
     // A damaged picture is not packed: the K2D file keeps its good images.
     "[XML parser] engine2D: Fatal Error, packing , can't open JPG base (Data/particle_spark.jpg is not a JPEG ("},
    // Converted into escena/sample.vek when the show starts.
    {"escena/sample.ase", "[[K3D Import DLL Message]] Can't Open Input ASCII File to import",
     "The ASE file escena/sample.ase cannot be converted"},
    // Imported from glTF into escena/spinner.vek when the show starts.
    {"escena/spinner.glb", "[[K3D Import DLL Message]] Can't Open Input ASCII File to import",
     "The file escena/spinner.glb cannot be converted"},
    {"escena/hall.vek", "scene 'TEST003' is not loaded: its scene file escena/hall.vek cannot be opened",
     "scene file escena/hall.vek is damaged and was not loaded"},
    {"escena/garden.vek", "scene 'arbol' is not loaded: its scene file escena/garden.vek cannot be opened",
     "scene file escena/garden.vek is damaged and was not loaded"},
    {"Data/font.bin", "Cannont Find texture bitmap file Data/font.bin", "texture file Data/font.bin is damaged"},
    {"Data/raw1.bin", "Cannont Find texture bitmap file Data/raw1.bin", "texture file Data/raw1.bin is damaged"},
    {"Data/raw2.bin", "Cannont Find texture bitmap file Data/raw2.bin", "texture file Data/raw2.bin is damaged"},
#define VEK_TEXTURE(name) {"Data/" name, "Cannont Find texture bitmap file Data/" name, "texture file Data/" name " is damaged"}
    VEK_TEXTURE("escena1_crate.jpg"), VEK_TEXTURE("escena1_flag.jpg"), VEK_TEXTURE("escena1_floor.jpg"),
    VEK_TEXTURE("escena1_moon.jpg"), VEK_TEXTURE("hall_bricks.jpg"), VEK_TEXTURE("hall_bricks_n.jpg"),
    VEK_TEXTURE("hall_env.jpg"), VEK_TEXTURE("hall_gloss.jpg"), VEK_TEXTURE("hall_grille_mask.jpg"),
    VEK_TEXTURE("hall_marble.jpg"), VEK_TEXTURE("hall_metal.jpg"), VEK_TEXTURE("hall_steel.jpg"),
    VEK_TEXTURE("hall_stone.jpg"), VEK_TEXTURE("garden_bark.jpg"), VEK_TEXTURE("garden_grass.jpg"),
    VEK_TEXTURE("garden_leaves_cut.png"), VEK_TEXTURE("garden_wood.png.jpg"),
#undef VEK_TEXTURE
};

// Files the generator writes that the show does not read when it plays: sources of the
// packed and converted files, the script, the key track and the converter's log.
const std::set<std::string> kNotReadWhenPlaying = {
    "demotest.xml",         "keys.txt",           "debug.log",           "escena/debug.log",    "escena/load.jpg",
    "escena/hall.ase",      "escena/garden.ase",  "Data/skin_plasma.jpg", "Data/skin_emblem.jpg",
    "Data/skin_emblem_mask.jpg", "Data/particle_ray.jpg", "Data/garden_leaves.png", "Data/garden_leaves_mask.png", "Data/garden_wood.png",
};

struct Case {
    DataFile file;
    Damage damage;
};

void PrintTo(const Case& c, std::ostream* out)
{
    *out << c.file.path << (c.damage == Damage::removed ? " removed" : " cut to half");
}

// A file's path as part of a test name: letters and digits, the rest '_'.
std::string NamePart(std::string path)
{
    for (char& c : path)
        if (!std::isalnum(static_cast<unsigned char>(c))) c = '_';
    return path;
}

std::string CaseName(const ::testing::TestParamInfo<Case>& info)
{
    return NamePart(info.param.file.path) + (info.param.damage == Damage::removed ? "_removed" : "_halved");
}

std::vector<Case> AllCases()
{
    std::vector<Case> cases;
    for (const DataFile& file : kDataFiles)
        for (Damage damage : {Damage::removed, Damage::halved}) cases.push_back({file, damage});
    return cases;
}

class DamagedShowFile : public ::testing::TestWithParam<Case> {};

TEST_P(DamagedShowFile, ShowPlaysToItsEndAndSaysSoOnce)
{
    const Case& c = GetParam();
    TempDir dir;
    ASSERT_TRUE(CopySampleShow(dir));
    const fs::path file = dir / c.file.path;
    ASSERT_TRUE(fs::exists(file));
    if (c.damage == Damage::removed) fs::remove(file);
    else fs::resize_file(file, fs::file_size(file) / 2);

    const DemoRun run = RunDemo(dir.path(), ShowArguments(kFramesPerSecond) + " --frames " + std::to_string(kFrames));
    ASSERT_EQ(run.exitCode, 0) << run.output;
    const PlayReport report = ReadReport(run.output);
    EXPECT_GE(report.showSeconds, 59.95) << run.output;
    EXPECT_TRUE(report.ending == "music ended" || report.ending == "frame limit reached") << run.output;
    const std::vector<std::string> messages = MessageLines(run.output);
    ASSERT_EQ(messages.size(), 1u) << run.output;
    const char* expected = c.damage == Damage::removed ? c.file.whenRemoved : c.file.whenHalved;
    EXPECT_NE(messages[0].find(expected), std::string::npos) << messages[0];
}

INSTANTIATE_TEST_SUITE_P(SampleShow, DamagedShowFile, ::testing::ValuesIn(AllCases()), CaseName);

// The show with one of its scene files mutated: bytes changed at random places (a fixed
// seed per case, so a failure replays), the header left as it is so that the readers go on
// past it. Whatever a reader makes of the file, the show plays to its end; under the
// sanitizers this shows that no reader steps outside its buffers.
struct Mutation {
    const char* path;
    unsigned seed;
};

constexpr Mutation kMutations[] = {
    {"escena/hall.vek", 1},   {"escena/hall.vek", 2},   {"escena/garden.vek", 1},
    {"escena/garden.vek", 2}, {"escena/sample.ase", 1}, {"escena/spinner.glb", 1},
};

// Changes about one byte in 200 after the first 64: to random values, or to 0xff, which
// makes counts and lengths huge.
void Mutate(const fs::path& file, unsigned seed)
{
    std::string bytes = TempDir::ReadFile(file);
    std::mt19937 random(seed);
    const std::size_t changes = bytes.size() / 200 + 1;
    for (std::size_t i = 0; i < changes && bytes.size() > 64; ++i) {
        const std::size_t at = 64 + random() % (bytes.size() - 64);
        bytes[at] = random() % 2 ? char(random() & 0xff) : char(0xff);
    }
    std::ofstream(file, std::ios::binary | std::ios::trunc) << bytes;
}

class MutatedSceneFile : public ::testing::TestWithParam<Mutation> {};

TEST_P(MutatedSceneFile, ShowPlaysToItsEnd)
{
    TempDir dir;
    ASSERT_TRUE(CopySampleShow(dir));
    const fs::path file = dir / GetParam().path;
    ASSERT_TRUE(fs::exists(file));
    Mutate(file, GetParam().seed);

    const DemoRun run = RunDemo(dir.path(), ShowArguments(kFramesPerSecond) + " --frames " + std::to_string(kFrames));
    ASSERT_EQ(run.exitCode, 0) << run.output;
    EXPECT_GE(ReadReport(run.output).showSeconds, 59.95) << run.output;
}

std::string MutationName(const ::testing::TestParamInfo<Mutation>& info)
{
    return NamePart(info.param.path) + "_seed" + std::to_string(info.param.seed);
}

INSTANTIATE_TEST_SUITE_P(SampleShow, MutatedSceneFile, ::testing::ValuesIn(kMutations), MutationName);

// The table names every data file the show reads: a new file of the generator needs a row.
TEST(DamagedShowFiles, TheTableCoversEveryFileOfTheShow)
{
    std::set<std::string> inTable;
    for (const DataFile& file : kDataFiles) inTable.insert(file.path);
    const fs::path show = VEK_TEST_SHOW_DIR;
    ASSERT_TRUE(fs::exists(show / "music.ogg"));
    for (const auto& entry : fs::recursive_directory_iterator(show)) {
        if (!entry.is_regular_file()) continue;
        const std::string path = fs::relative(entry.path(), show).string();
        EXPECT_TRUE(inTable.count(path) || kNotReadWhenPlaying.count(path)) << path << " has no row";
    }
    for (const std::string& path : inTable) EXPECT_TRUE(fs::exists(show / path)) << path << " is not made";
}

}  // namespace

// Writes the seed corpus of the scene loader's fuzz target from the test fixtures.
#include "SceneFixtures.h"

#include <cstdio>
#include <filesystem>

// Writes the seed corpus for the scene loader's fuzz target into the folder named by its one
// argument, creating the folder if needed. The five seeds are an empty record set, a small scene,
// the full and coloured fixture scenes, and the full scene with mirrored tiling and mirrored shine
// bits. It returns 2 on a wrong argument count, 1 when a write fails and 0 otherwise.
int main(int argc, char** argv)
{
    if (argc != 2) return 2;
    const std::filesystem::path folder = argv[1];
    std::filesystem::create_directories(folder);
    scenefile::SceneRecords small;
    small.objects = {fixtures::Triangle("A"), fixtures::Triangle("B", "A")};
    small.materials = {fixtures::MultiMaterial(0, "M", 2)};
    small.cameras = {fixtures::StillCamera("Cam")};
    small.lights = {fixtures::Omni("L")};
    scenefile::SceneRecords mirrored = fixtures::FullScene();
    mirrored.header.features = scenefile::kTrueMaterials | scenefile::feature::kMirroredTiling;
    mirrored.materials[0].shine = float(scenefile::kShineMirrorU | scenefile::kShineMirrorV);
    const struct {
        const char* name;
        scenefile::SceneRecords scene;
    } seeds[] = {{"empty.bin", {}}, {"small.bin", small}, {"full.bin", fixtures::FullScene()},
                  {"coloured.bin", fixtures::ColouredScene()}, {"mirrored.bin", mirrored}};
    for (const auto& seed : seeds)
        if (!scenefile::WriteFileAtomically((folder / seed.name).string(), fixtures::Bytes(seed.scene))) return 1;
    return 0;
}

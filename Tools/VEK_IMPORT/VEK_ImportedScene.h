// A converted scene before it is written: the scene file's records and the texture files
// that go beside it. Every source format fills one of these; one writer stores it.
#pragma once

#include "VEK_SceneFile.h"

#include <cstdint>
#include <string>
#include <vector>

namespace aseimport {

// A texture the engine reads (a JPEG file), written into the texture folder under name.
struct TextureFile {
    std::string name;                  // file name without folders, as the material names it
    std::vector<std::uint8_t> bytes;
};

struct ImportedScene {
    scenefile::SceneRecords records;
    std::vector<TextureFile> textures;
};

// The folder, relative to the working directory, from which the engine reads textures.
constexpr char kTextureFolder[] = "Data/";

// Writes the textures into textureFolder (created when missing) and then the scene file,
// each through a temporary file renamed into place. Refuses, writing nothing, records
// that would not read back as written. False with the reason in error.
bool WriteImportedScene(const ImportedScene& scene, const std::string& outputPath, const std::string& textureFolder,
                        std::string& error);

}  // namespace aseimport

// A converted scene before it is written: the scene file's records and the texture files
// that go beside it. Every source format fills one of these; one writer stores it.
#pragma once

#include "VEK_SceneFile.h"

#include <cstdint>
#include <string>
#include <vector>

namespace aseimport {

// A texture, written as a JPEG file (which the engine reads) into the texture folder.
struct TextureFile {
    std::string name;                  // file name without folders, as the material names it
    std::uint32_t width = 0, height = 0;
    std::string rgba;                  // width x height pixels, rows top first
};

struct ImportedScene {
    scenefile::SceneRecords records;
    std::vector<TextureFile> textures;
    // The records as scene file bytes, already read back as the records by the strict
    // reader (the isolated reader sends them so); empty when they are still to be written.
    std::vector<std::uint8_t> fileBytes;
};

// Writes the textures into the folder the engine reads the scene's textures from
// (TextureFolderFor) and then the scene file (fileBytes, or the records written now), each
// through a temporary file renamed into place. Refuses, writing nothing, records that
// would not read back as written. False with the reason in error.
bool WriteImportedScene(const ImportedScene& scene, const std::string& outputPath, std::string& error);

}  // namespace aseimport

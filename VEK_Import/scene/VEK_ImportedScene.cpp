// Storing a converted scene: its texture files first, the scene file last, so a scene
// file on disk always finds its textures.
#include "VEK_ImportedScene.h"

#include "VEK_TextureImport.h"

#include <filesystem>
#include <system_error>

namespace aseimport {

bool WriteImportedScene(const ImportedScene& scene, const std::string& outputPath, std::string& error)
{
    std::vector<std::uint8_t> written;
    // Empty fileBytes means the records are still to be written: they are checked, written and
    // read back by the strict reader before anything touches disk.
    if (scene.fileBytes.empty()) {
        error = scenefile::ProblemForWriting(scene.records);
        if (!error.empty()) return false;
        written = scenefile::WriteScene(scene.records);
        scenefile::SceneRecords check;
        scenefile::ReadError readError;
        if (!scenefile::ReadScene(written.data(), written.size(), check, &readError, true)) {
            error = "the scene file written would not load (byte " + std::to_string(readError.offset) + ": " +
                    readError.what + ")";
            return false;
        }
    }
    // Refers to whichever buffer holds the bytes; written stays empty when fileBytes was given.
    const std::vector<std::uint8_t>& bytes = scene.fileBytes.empty() ? written : scene.fileBytes;
    const std::string textureFolder = TextureFolderFor(outputPath);
    // The folder is checked and created only when there are textures to put in it.
    if (!scene.textures.empty()) {
        if (error = TextureFolderRefusal(textureFolder); !error.empty()) return false;
        std::error_code code;
        std::filesystem::create_directories(textureFolder, code);
        if (code) {
            error = "cannot create the texture folder " + textureFolder + ": " + code.message();
            return false;
        }
    }
    // Textures go before the scene file. A failure here returns before the scene file is written,
    // but textures already written stay.
    for (const TextureFile& texture : scene.textures)
        if (!WriteEngineTexture(textureFolder, texture.name, texture.width, texture.height, texture.rgba, &error))
            return false;
    return scenefile::WriteFileAtomically(outputPath, bytes, &error);
}

}  // namespace aseimport

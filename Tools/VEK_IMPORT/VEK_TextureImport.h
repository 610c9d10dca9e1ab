// Bitmaps of an imported scene made readable for the engine, which reads JPEG files from
// the show's "Data/" folder. Shared by every scene reader of the plug-in.
#pragma once

#include "VEK_ImportLog.h"

#include <cstdint>
#include <string>
#include <vector>

namespace aseimport {

// The name a scene file gives a bitmap: its bare name when the engine reads it as it is
// (a JPEG), the bare name with ".jpg" added for pictures converted at import (PNG, TGA,
// BMP, GIF, TIFF, PCX), so the converted file never replaces the artist's own.
std::string EngineTextureName(const std::string& bareName);

// The folder the engine reads a scene's textures from: "Data/" beside the scene file's
// folder in a show (that folder is "escena", or a "Data/" stands beside it), else "Data/"
// in the scene file's own folder.
std::string TextureFolderFor(const std::string& scenePath);

// Where a bitmap named in a scene file is: the path as written (either kind of slash),
// beside the scene's source file, in the texture folder, or by its bare name in the
// working directory. Empty when it is nowhere.
std::string FindBitmap(const std::string& writtenPath, const std::string& sourcePath, const std::string& textureFolder);

// Writes width x height RGBA pixels (rows top first) as the texture file name in folder,
// atomically; the engine reads colour only, so alpha is dropped.
bool WriteEngineTexture(const std::string& folder, const std::string& name, std::uint32_t width, std::uint32_t height,
                        const std::string& rgba, std::string* error);

// Puts every bitmap of a converted scene where the engine finds it, converted to JPEG
// when needed; what could not be found or read is written to the log. Returns the bitmaps
// (as written) that are missing or unreadable.
std::vector<std::string> PrepareTextures(const std::vector<std::string>& writtenPaths, const std::string& sourcePath,
                                         const std::string& scenePath, ImportLog& log);

}  // namespace aseimport

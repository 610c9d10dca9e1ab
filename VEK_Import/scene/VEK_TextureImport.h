// Bitmaps of an imported scene made readable for the engine, which reads JPEG files from
// the show's "Data/" folder. Shared by every scene reader of the plug-in.
#pragma once

#include "VEK_ImportLog.h"
#include "VEK_ShowFiles.h"

#include <cstdint>
#include <string>
#include <vector>

namespace aseimport {

// Why the engine cannot take a picture of width x height pixels (more than its largest side,
// k2d::kMaxImageSide); empty when it can.
std::string PictureTooLarge(std::uint32_t width, std::uint32_t height);

// Decodes a picture file's bytes (name tells a TGA, which has no signature) into width x
// height RGBA pixels, rows top first. Its header is read first: a picture larger than the
// engine takes, or whose header gives no size, is refused before anything is decoded.
// False with the reason in error; tooLarge says it was refused for its size.
bool DecodePicture(const std::uint8_t* data, std::size_t size, const std::string& name, std::uint32_t& width,
                   std::uint32_t& height, std::string& rgba, std::string& error, bool* tooLarge = nullptr);

// DecodePicture for a regular file of at most showfiles::kMaxImageFileBytes.
bool DecodePictureFile(const std::string& path, std::uint32_t& width, std::uint32_t& height, std::string& rgba,
                       std::string& error, bool* tooLarge = nullptr);

// The name a scene file gives a bitmap: its bare name when the engine reads it as it is
// (a JPEG), the bare name with ".jpg" added for pictures converted at import (PNG, TGA,
// BMP, GIF, TIFF, PCX), so the converted file never replaces the artist's own.
std::string EngineTextureName(const std::string& bareName);

// The folder the engine reads a scene's textures from: "Data/" beside the scene file's
// folder in a show (that folder is "escena", or a "Data/" stands beside it), else "Data/"
// in the scene file's own folder.
std::string TextureFolderFor(const std::string& scenePath);

// Empty when the import may write into the texture folder: it does not exist yet or lies
// inside the folder it stands in (the show's). A folder that is a symbolic link leading
// out of it (a show shipping "Data" as a link to a folder of the user's) is refused:
// "FOLDER is a link leading out of the show's folder: no texture is written into it".
std::string TextureFolderRefusal(const std::string& folder);

// A cut-out material's texture, made at import from two bitmaps (as the file writes them):
// the colour map's colours (white without one) and the opacity map's alpha (its
// brightness when it has no alpha of its own), written as a PNG the engine reads with alpha.
struct CutoutTexture {
    std::string colour;
    std::string opacity;
    std::string name;   // the PNG's name in the texture folder
};

// The PNG's name for a colour and an opacity bitmap (bare names; either may be empty):
// "COLOUR_cut.png", with a number after "_cut" for another pair of bitmaps that would
// take the same name.
std::string CutoutTextureName(const std::string& colourBare, const std::string& opacityBare, int number);

// Where a bitmap named in a scene file is: the path as written (either kind of slash),
// beside the scene's source file, in the texture folder, or by its bare name in the
// working directory; when none of these is there, the same places with names whose letters
// differ in case (files made on Windows). Only a place inside the readable folders counts (the working
// directory, the show's folder, when none are given), so a scene never brings in its
// maker's other files. path is empty when the bitmap is nowhere to be read; refusal then
// says why when it lies only outside those folders.
struct BitmapPlace {
    std::string path;
    std::string refusal;
};
BitmapPlace FindBitmap(const std::string& writtenPath, const std::string& sourcePath, const std::string& textureFolder,
                       const showfiles::Folders& readable);

// Writes width x height RGBA pixels (rows top first) as the texture file name in folder,
// atomically: a name ending in ".png" as a PNG with alpha (for cut-out materials), any
// other as a JPEG (the engine reads colour only there, so alpha is dropped).
bool WriteEngineTexture(const std::string& folder, const std::string& name, std::uint32_t width, std::uint32_t height,
                        const std::string& rgba, std::string* error);

// Puts every bitmap of a converted scene where the engine finds it, converted to JPEG
// when needed; what could not be found or read is written to the log. Returns the bitmaps
// (as written) that are missing or unreadable.
std::vector<std::string> PrepareTextures(const std::vector<std::string>& writtenPaths, const std::string& sourcePath,
                                         const std::string& scenePath, const showfiles::Folders& readable,
                                         ImportLog& log);

// Writes each cut-out texture into the texture folder. A missing or unreadable bitmap is
// written to the log; the texture is still made from the other one (a missing opacity map
// cuts nothing away). Returns the bitmaps (as written) that are missing or unreadable.
std::vector<std::string> PrepareCutoutTextures(const std::vector<CutoutTexture>& cutouts, const std::string& sourcePath,
                                               const std::string& scenePath, const showfiles::Folders& readable,
                                               ImportLog& log);

}  // namespace aseimport

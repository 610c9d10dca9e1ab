/*
 * Makes every bitmap named by an imported scene readable by the engine. PrepareTextures picks the
 * texture folder once from the scene path, then handles each bitmap name exactly as the scene
 * wrote it. For each one it derives the engine's file name, skips a plain picture already in
 * place, and finds the source file. It then either decodes and re-encodes the picture as JPEG or
 * copies its bytes, in both cases writing through WriteFileAtomically. EngineTextureName must give
 * the same name the scene file stores, or the engine looks for a file that was never written.
 */
#include "VEK_TextureImport.h"

#include "VEK_ImportTexts.h"
#include "VEK_JpegWriter.h"
#include "VEK_SceneFile.h"
#include "vekPlatform.h"

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <system_error>

namespace aseimport {
namespace {
namespace fs = std::filesystem;

// The pixel limit given to the decoder, 268,435,456 pixels, which is 1 GiB of RGBA at 4 bytes a
// pixel.
constexpr std::uint64_t kMaxTexturePixels = std::uint64_t(16384) * 16384;
constexpr int kTextureQuality = 92;

std::string LowerExtension(const std::string& name)
{
    std::string extension = fs::path(name).extension().string();
    // Lowers ASCII letters only, so the result does not depend on the locale; ".PNG" becomes
    // ".png".
    std::transform(extension.begin(), extension.end(), extension.begin(),
                   [](unsigned char c) { return char(c >= 'A' && c <= 'Z' ? c + 32 : c); });
    return extension;
}

bool IsConvertedAtImport(const std::string& name)
{
    // A name whose extension is not in this list, including ".jpg", ".jpeg" or none, is copied
    // unchanged.
    static const char* const kConverted[] = {".png", ".tga", ".bmp", ".gif", ".tif", ".tiff", ".pcx"};
    const std::string extension = LowerExtension(name);
    return std::any_of(std::begin(kConverted), std::end(kConverted), [&](const char* e) { return extension == e; });
}

std::string BareName(const std::string& path)
{
    // Both kinds of slash count, so "maps\wood.png" and "maps/wood.png" both give "wood.png".
    const std::size_t slash = path.find_last_of("\\/");
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

bool IsFile(const fs::path& path)
{
    std::error_code error;
    // The error_code overload makes an unreadable path count as absent instead of throwing.
    return !path.empty() && fs::is_regular_file(path, error);
}

bool ReadBytes(const std::string& path, std::vector<std::uint8_t>& bytes)
{
    std::ifstream in(path, std::ios::binary);
    if (!in) return false;
    bytes.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    // Only bad() counts as failure, since reading to the end sets eof and fail. An empty file
    // gives empty bytes and true.
    return !in.bad();
}

// One bitmap: converted, copied, or already in place. False when it is missing or unreadable.
bool PrepareTexture(const std::string& written, const std::string& sourcePath, const std::string& folder,
                    ImportLog& log)
{
    const std::string bare = BareName(written);
    const std::string name = EngineTextureName(bare);
    const fs::path target = fs::path(folder) / name;
    const bool converted = IsConvertedAtImport(bare);
    // Only unconverted pictures are skipped when the target exists; converted ones are decoded and
    // re-encoded on every import.
    if (!converted && IsFile(target)) return true;
    const std::string found = FindBitmap(written, sourcePath, folder);
    if (found.empty()) {
        log.write(text::kBitmapMissing, written.c_str());
        return false;
    }
    std::error_code ignored;
    // The error is ignored here; a folder that could not be made shows up when the write fails.
    fs::create_directories(folder, ignored);
    std::string error;
    bool done = false;
    if (converted) {
        std::uint32_t width = 0, height = 0;
        std::string rgba;
        done = plat::DecodeImageFile(found, width, height, rgba, kMaxTexturePixels, &error) &&
               WriteEngineTexture(folder, name, width, height, rgba, &error);
    } else {
        std::vector<std::uint8_t> bytes;
        done = ReadBytes(found, bytes) && scenefile::WriteFileAtomically(target.string(), bytes, &error);
    }
    if (done) log.write(text::kBitmapPrepared, found.c_str(), target.string().c_str());
    else log.write(text::kBitmapUnreadable, found.c_str(), error.c_str());
    return done;
}
}  // namespace

std::string EngineTextureName(const std::string& bareName)
{
    // For example, "wood.png" becomes "wood.png.jpg", while "wood.jpg" stays "wood.jpg".
    return IsConvertedAtImport(bareName) ? bareName + ".jpg" : bareName;
}

std::string TextureFolderFor(const std::string& scenePath)
{
    const fs::path sceneFolder = fs::path(scenePath).parent_path();
    const fs::path showFolder = sceneFolder.parent_path();
    std::error_code error;
    // For example, "show/escena/a.vek" gives "show/Data". "work/a.vek" gives "Data" beside "work"
    // when that folder exists, and otherwise "work/Data".
    const bool inShow = sceneFolder.filename() == "escena" || fs::is_directory(showFolder / "Data", error);
    // A bare "a.vek" has an empty folder, so the result is the relative path "Data".
    if (inShow && !sceneFolder.empty()) return (showFolder / "Data").string();
    return (sceneFolder / "Data").string();
}

std::string FindBitmap(const std::string& writtenPath, const std::string& sourcePath, const std::string& textureFolder)
{
    if (writtenPath.empty()) return {};
    std::string asWritten = writtenPath;
    std::replace(asWritten.begin(), asWritten.end(), '\\', '/');
    const std::string bare = BareName(writtenPath);
    // Candidates are tried in order and the first file found wins, so the path as written takes
    // precedence over a same-named file in the texture folder.
    const fs::path candidates[] = {asWritten, fs::path(sourcePath).parent_path() / bare, fs::path(textureFolder) / bare,
                                   bare};
    for (const fs::path& candidate : candidates)
        if (IsFile(candidate)) return candidate.string();
    return {};
}

bool WriteEngineTexture(const std::string& folder, const std::string& name, std::uint32_t width, std::uint32_t height,
                        const std::string& rgba, std::string* error)
{
    std::vector<unsigned char> rgb(std::size_t(width) * height * 3);
    // Stops at whichever comes first, width * height pixels or the end of rgba, so a short buffer
    // leaves the remaining pixels black. Each pixel keeps R, G and B and drops the fourth byte.
    for (std::size_t i = 0, n = std::size_t(width) * height; i < n && i * 4 + 3 < rgba.size(); ++i)
        std::copy_n(&rgba[i * 4], 3, &rgb[i * 3]);
    JpegWriteOptions options;
    options.quality = kTextureQuality;
    const std::vector<unsigned char> jpeg = EncodeJpeg(rgb.data(), width, height, options);
    if (jpeg.empty()) {
        if (error) *error = "the picture could not be encoded as JPEG";
        return false;
    }
    return scenefile::WriteFileAtomically((fs::path(folder) / name).string(),
                                          std::vector<std::uint8_t>(jpeg.begin(), jpeg.end()), error);
}

std::vector<std::string> PrepareTextures(const std::vector<std::string>& writtenPaths, const std::string& sourcePath,
                                         const std::string& scenePath, ImportLog& log)
{
    const std::string folder = TextureFolderFor(scenePath);
    std::vector<std::string> failed;
    for (const std::string& written : writtenPaths)
        if (!PrepareTexture(written, sourcePath, folder, log)) failed.push_back(written);
    return failed;
}

}  // namespace aseimport

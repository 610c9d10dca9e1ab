/*
 * Makes the bitmaps a scene names readable by the engine. FindBitmap locates each bitmap under the
 * readable folders. PrepareTextures copies JPEGs as they are, and decodes other formats to RGBA
 * that WriteEngineTexture writes as JPEG into the folder TextureFolderFor chooses.
 * PrepareCutoutTextures merges a colour bitmap and an opacity bitmap into one PNG. Every decode
 * first reads the claimed size through ReadPictureSize and refuses a picture over
 * k2d::kMaxImageSide before any pixel is decoded. Problems go to the ImportLog, and the bitmaps
 * that fail come back, as written, in the returned list.
 */
#include "VEK_TextureImport.h"

#include "VEK_Format.h"
#include "VEK_ImportPlugin.h"
#include "VEK_ImportTexts.h"
#include "VEK_JpegWriter.h"
#include "VEK_K2DImages.h"
#include "VEK_OutputFile.h"
#include "VEK_PictureSize.h"
#include "VEK_PngFile.h"
#include "VEK_SceneFile.h"
#include "VEK_ShowFiles.h"
#include "vekPlatform.h"

#include <algorithm>
#include <filesystem>
#include <iterator>
#include <system_error>

namespace aseimport {
namespace {
namespace fs = std::filesystem;

// This is the quality given to EncodeJpeg for each converted texture.
constexpr int kTextureQuality = 92;

std::string LowerExtension(const std::string& name)
{
    // The result includes the dot and lowers only A to Z: "Wood.TGA" gives ".tga", and a name
    // without an extension gives "".
    std::string extension = fs::path(name).extension().string();
    std::transform(extension.begin(), extension.end(), extension.begin(),
                   [](unsigned char c) { return char(c >= 'A' && c <= 'Z' ? c + 32 : c); });
    return extension;
}

bool IsConvertedAtImport(const std::string& name)
{
    // Bitmaps with these extensions are decoded and written again as JPEG; any other extension,
    // ".jpg" among them, is copied byte for byte.
    static const char* const kConverted[] = {".png", ".tga", ".bmp", ".gif", ".tif", ".tiff", ".pcx"};
    const std::string extension = LowerExtension(name);
    return std::any_of(std::begin(kConverted), std::end(kConverted), [&](const char* e) { return extension == e; });
}

std::string BareName(const std::string& path)
{
    // Both kinds of slash count, so "C:\maps\ground.jpg" gives "ground.jpg".
    const std::size_t slash = path.find_last_of("\\/");
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

bool IsFile(const fs::path& path)
{
    // The error_code overload makes a missing or unreadable path give false instead of throwing.
    std::error_code error;
    return !path.empty() && fs::is_regular_file(path, error);
}

bool SameIgnoringCase(const std::string& a, const std::string& b)
{
    const auto lower = [](unsigned char c) { return c >= 'A' && c <= 'Z' ? c + 32 : c; };
    return a.size() == b.size() &&
           std::equal(a.begin(), a.end(), b.begin(), [&](char x, char y) { return lower(x) == lower(y); });
}

// The entry of folder whose name is name but for the case of its letters; the first in
// name order when several are (so the choice does not depend on the folder's order).
std::string EntryIgnoringCase(const fs::path& folder, const std::string& name)
{
    std::string match;
    std::error_code error;
    // An empty folder means the current directory. An iteration error ends the loop, keeping
    // whatever match was found so far.
    for (fs::directory_iterator entry(folder.empty() ? fs::path(".") : folder, error), end; !error && entry != end;
         entry.increment(error)) {
        const std::string entryName = entry->path().filename().string();
        // std::string order compares bytes, so "TEST.PNG" wins over "test.png" because 'T' sorts
        // before 't'.
        if (SameIgnoringCase(entryName, name) && (match.empty() || entryName < match)) match = entryName;
    }
    return match;
}

// The path that candidate names when its letters may differ in case from the files on
// disk, as in files made on Windows ("TEST.PNG" for test.png): each part as written where
// it exists, otherwise the entry of its folder that differs only in case. Empty when some
// part has neither.
fs::path MatchingIgnoringCase(const fs::path& candidate)
{
    fs::path resolved;
    for (const fs::path& part : candidate) {
        const std::string name = part.string();
        std::error_code error;
        // Roots, ".", ".." and parts that exist as written are kept as they are; only a missing
        // part is searched for by case. For example, "maps/TEST.PNG", with maps holding test.png,
        // gives "maps/test.png".
        if (part.has_root_path() || name == "." || name == ".." || name.empty() || fs::exists(resolved / part, error)) {
            resolved /= part;
            continue;
        }
        const std::string entry = EntryIgnoringCase(resolved, name);
        if (entry.empty()) return {};
        resolved /= entry;
    }
    return resolved;
}

// The bitmap's place, or nothing with the reason in the log (missing, or refused).
std::string PlaceInLog(const std::string& written, const std::string& sourcePath, const std::string& folder,
                       const showfiles::Folders& readable, ImportLog& log)
{
    const BitmapPlace place = FindBitmap(written, sourcePath, folder, readable);
    // FindBitmap sets a refusal only when the file exists outside the readable folders, so the two
    // log lines tell "refused" from "missing".
    if (place.path.empty() && !place.refusal.empty())
        log.write("\n%s%s%s%s", kRefusedBitmapStart, written.c_str(), kRefusedBitmapMiddle, place.refusal.c_str());
    else if (place.path.empty())
        log.write(text::kBitmapMissing, written.c_str());
    return place.path;
}

// DecodePictureFile for a bitmap of the scene. One too large is left out and its material
// draws untextured: said where the maker sees it, not only in the log.
bool DecodeBitmap(const std::string& path, std::uint32_t& width, std::uint32_t& height, std::string& rgba,
                  std::string& error)
{
    bool tooLarge = false;
    if (DecodePictureFile(path, width, height, rgba, error, &tooLarge)) return true;
    // tooLarge is set only by a size refusal, so only that case reaches the message box. Other
    // decode errors are left to the caller's log.
    if (tooLarge)
        plat::ShowMessage(text::kDllCaption, FormatText(text::kBitmapLeftOut, path.c_str(), error.c_str()).c_str());
    return false;
}

// One bitmap: converted, copied, or already in place. False when it is missing or unreadable.
bool PrepareTexture(const std::string& written, const std::string& sourcePath, const std::string& folder,
                    const showfiles::Folders& readable, ImportLog& log)
{
    const std::string bare = BareName(written);
    const std::string name = EngineTextureName(bare);
    const fs::path target = fs::path(folder) / name;
    const bool converted = IsConvertedAtImport(bare);
    // A file copied as it is and already in the folder is kept. A converted bitmap is decoded and
    // written again every time.
    if (!converted && IsFile(target)) return true;
    const std::string found = PlaceInLog(written, sourcePath, folder, readable, log);
    if (found.empty()) return false;
    std::error_code ignored;
    // An error here is ignored; a failure to create the folder shows up in the write that follows.
    fs::create_directories(folder, ignored);
    std::string error;
    bool done = false;
    if (converted) {
        std::uint32_t width = 0, height = 0;
        std::string rgba;
        done = DecodeBitmap(found, width, height, rgba, error) &&
               WriteEngineTexture(folder, name, width, height, rgba, &error);
    } else {
        std::vector<std::uint8_t> bytes;
        // The bytes are read up to kMaxImageFileBytes and written atomically under the bitmap's
        // own bare name.
        done = showfiles::ReadRegularFile(found, showfiles::kMaxImageFileBytes, bytes, &error) &&
               scenefile::WriteFileAtomically(target.string(), bytes, &error);
    }
    if (done) log.write(text::kBitmapPrepared, found.c_str(), target.string().c_str());
    else log.write(text::kBitmapUnreadable, found.c_str(), error.c_str());
    return done;
}
// A bitmap decoded as RGBA, or nothing (then written to the log) when it is not named,
// not found or not readable.
struct Picture {
    std::uint32_t width = 0, height = 0;
    std::string rgba;
    // A zero side means nothing was decoded, since a failed read leaves both sides at 0.
    bool usable() const { return width > 0 && height > 0; }
};

Picture ReadBitmap(const std::string& written, const std::string& sourcePath, const std::string& folder,
                   const showfiles::Folders& readable, ImportLog& log, std::vector<std::string>& failed)
{
    Picture picture;
    // An empty name is not an error: the picture is unusable but is neither logged nor added to
    // failed.
    if (written.empty()) return picture;
    const std::string found = PlaceInLog(written, sourcePath, folder, readable, log);
    std::string error;
    if (!found.empty() && !DecodeBitmap(found, picture.width, picture.height, picture.rgba, error))
        log.write(text::kBitmapUnreadable, found.c_str(), error.c_str());
    // A bitmap that is missing, refused or undecodable is added to failed by its name as written.
    if (!picture.usable()) failed.push_back(written);
    return picture;
}

bool HasOwnAlpha(const Picture& picture)
{
    // Alpha is every fourth byte, starting at index 3; a single value other than 255 counts as the
    // picture having its own alpha.
    for (std::size_t i = 3; i < picture.rgba.size(); i += 4)
        if (static_cast<unsigned char>(picture.rgba[i]) != 255) return true;
    return false;
}

// The opacity at each pixel of a width x height picture: the opacity map's alpha, or its
// brightness when it has none, sampled at the nearest pixel; opaque without a map.
std::vector<unsigned char> OpacityAt(const Picture& opacity, std::uint32_t width, std::uint32_t height)
{
    std::vector<unsigned char> alpha(std::size_t(width) * height, 255);
    if (!opacity.usable()) return alpha;
    const bool ownAlpha = HasOwnAlpha(opacity);
    for (std::uint32_t y = 0; y < height; ++y) {
        // This samples the nearest pixel. With a target 256 high and a map 128 high, y = 255 gives
        // 255 * 128 / 256 = 127, which always stays below opacity.height.
        const std::size_t sy = std::size_t(y) * opacity.height / height;
        for (std::uint32_t x = 0; x < width; ++x) {
            const std::size_t sx = std::size_t(x) * opacity.width / width;
            const auto* p = reinterpret_cast<const unsigned char*>(&opacity.rgba[(sy * opacity.width + sx) * 4]);
            alpha[std::size_t(y) * width + x] =
                ownAlpha ? p[3] : static_cast<unsigned char>((299 * p[0] + 587 * p[1] + 114 * p[2] + 500) / 1000);
        }
    }
    return alpha;
}

// False when neither bitmap could be read (nothing is written then).
bool PrepareCutout(const CutoutTexture& cutout, const std::string& sourcePath, const std::string& folder,
                   const showfiles::Folders& readable, ImportLog& log, std::vector<std::string>& failed)
{
    Picture colour = ReadBitmap(cutout.colour, sourcePath, folder, readable, log, failed);
    const Picture opacity = ReadBitmap(cutout.opacity, sourcePath, folder, readable, log, failed);
    // With neither bitmap readable, nothing is written and both names are already in failed.
    if (!colour.usable() && !opacity.usable()) return false;
    // Without a colour map, the colour is opaque white at the opacity map's size.
    if (!colour.usable()) {
        colour.width = opacity.width;
        colour.height = opacity.height;
        colour.rgba.assign(std::size_t(colour.width) * colour.height * 4, char(255));
    }
    // The opacity map is resampled to the colour map's size; without an opacity map every value is
    // 255, so the texture is fully opaque.
    const std::vector<unsigned char> alpha = OpacityAt(opacity, colour.width, colour.height);
    // The colour map's own alpha is always replaced.
    for (std::size_t i = 0; i < alpha.size(); ++i) colour.rgba[i * 4 + 3] = char(alpha[i]);
    std::error_code ignored;
    fs::create_directories(folder, ignored);
    const std::string target = (fs::path(folder) / cutout.name).string();
    std::string error;
    if (!WriteEngineTexture(folder, cutout.name, colour.width, colour.height, colour.rgba, &error)) {
        log.write(text::kBitmapUnreadable, target.c_str(), error.c_str());
        return false;
    }
    // The log names the colour bitmap, or the opacity bitmap when the material has no colour map.
    log.write(text::kBitmapPrepared, (cutout.colour.empty() ? cutout.opacity : cutout.colour).c_str(), target.c_str());
    return true;
}
}  // namespace

std::string CutoutTextureName(const std::string& colourBare, const std::string& opacityBare, int number)
{
    // The stem comes from the colour map, or from the opacity map when there is none: "wood.png",
    // "" and 0 give "wood_cut.png", and number 2 gives "wood_cut2.png".
    const std::string stem = fs::path(colourBare.empty() ? opacityBare : colourBare).stem().string();
    return stem + "_cut" + (number > 0 ? std::to_string(number) : std::string()) + ".png";
}

std::vector<std::string> PrepareCutoutTextures(const std::vector<CutoutTexture>& cutouts, const std::string& sourcePath,
                                               const std::string& scenePath, const showfiles::Folders& readable,
                                               ImportLog& log)
{
    const std::string folder = TextureFolderFor(scenePath);
    std::vector<std::string> failed;
    // PrepareCutout's result is not needed here, since each unreadable bitmap is already recorded
    // in failed.
    for (const CutoutTexture& cutout : cutouts) PrepareCutout(cutout, sourcePath, folder, readable, log, failed);
    return failed;
}

std::string PictureTooLarge(std::uint32_t width, std::uint32_t height)
{
    const auto side = std::uint32_t(k2d::kMaxImageSide);
    // Each side is checked on its own, so a picture over the limit on either side is refused.
    if (width <= side && height <= side) return {};
    return FormatText(text::kPictureTooLarge, width, height, k2d::kMaxImageSide);
}

namespace {
// The size the header claims, judged: false with the reason when it gives none or one
// larger than the engine takes.
bool SizeAllowed(const std::uint8_t* data, std::size_t size, const std::string& name, std::string& error,
                 bool* tooLarge)
{
    // The flag is cleared first, so every early return leaves it false.
    if (tooLarge) *tooLarge = false;
    PictureSize claimed;
    // Formats that ReadPictureSize does not know are refused here, even if the decoder could read
    // them.
    if (!ReadPictureSize(data, size, name, claimed)) {
        error = "not a picture whose size can be read (PNG, JPEG, TGA, BMP, GIF, TIFF or PCX)";
        return false;
    }
    error = PictureTooLarge(claimed.width, claimed.height);
    if (tooLarge) *tooLarge = !error.empty();
    return error.empty();
}

// The decoder's own limit holds too, should a picture's data differ from its header.
constexpr std::uint64_t kMaxDecodedPixels = std::uint64_t(k2d::kMaxImageSide) * k2d::kMaxImageSide;
}  // namespace

bool DecodePicture(const std::uint8_t* data, std::size_t size, const std::string& name, std::uint32_t& width,
                   std::uint32_t& height, std::string& rgba, std::string& error, bool* tooLarge)
{
    // The && means the decoder runs only when the header's size passed. kMaxDecodedPixels caps the
    // decoder itself, in case the pixel data differs from the header.
    return SizeAllowed(data, size, name, error, tooLarge) &&
           plat::DecodeImageBytes(data, size, width, height, rgba, kMaxDecodedPixels, &error);
}

bool DecodePictureFile(const std::string& path, std::uint32_t& width, std::uint32_t& height, std::string& rgba,
                       std::string& error, bool* tooLarge)
{
    if (tooLarge) *tooLarge = false;
    std::vector<std::uint8_t> bytes;
    if (!showfiles::ReadRegularFile(path, showfiles::kMaxImageFileBytes, bytes, &error)) return false;
    // Passing path as the name lets ReadPictureSize recognise ".tga".
    if (!SizeAllowed(bytes.data(), bytes.size(), path, error, tooLarge)) return false;
    // The extension tells the decoder a TGA, which has no signature to know it by.
    std::string type = LowerExtension(path);
    if (!type.empty()) type.erase(0, 1);   // ".tga" -> "tga"
    return plat::DecodeImageBytes(bytes.data(), bytes.size(), width, height, rgba, kMaxDecodedPixels, &error, type);
}

std::string EngineTextureName(const std::string& bareName)
{
    // "wood.png" becomes "wood.png.jpg", while "wood.jpg" keeps its name.
    return IsConvertedAtImport(bareName) ? bareName + ".jpg" : bareName;
}

std::string TextureFolderFor(const std::string& scenePath)
{
    // For example, "show/escena/a.vek" gives "show/Data", while "models/a.vek" with no "Data"
    // beside "models" gives "models/Data".
    const fs::path sceneFolder = fs::path(scenePath).parent_path();
    const fs::path showFolder = sceneFolder.parent_path();
    std::error_code error;
    const bool inShow = sceneFolder.filename() == "escena" || fs::is_directory(showFolder / "Data", error);
    // A bare scene file name has an empty folder and falls through to the relative "Data".
    if (inShow && !sceneFolder.empty()) return (showFolder / "Data").string();
    return (sceneFolder / "Data").string();
}

std::string TextureFolderRefusal(const std::string& folder)
{
    const fs::path path(folder);
    // A folder with no parent is judged against the current directory.
    const fs::path show = path.parent_path().empty() ? fs::path(".") : path.parent_path();
    std::error_code error;
    // symlink_status does not follow links, so a dangling link still counts as existing. A folder
    // that is not there yet is always allowed.
    if (!fs::exists(fs::symlink_status(path, error)) || outputfile::LiesInside(folder, show.string())) return {};
    return folder + " is a link leading out of the show's folder: no texture is written into it";
}

BitmapPlace FindBitmap(const std::string& writtenPath, const std::string& sourcePath, const std::string& textureFolder,
                       const showfiles::Folders& readable)
{
    BitmapPlace place;
    if (writtenPath.empty()) return place;
    std::string asWritten = writtenPath;
    // Backslashes become slashes, so a path written on Windows splits into folders on every
    // platform.
    std::replace(asWritten.begin(), asWritten.end(), '\\', '/');
    const std::string bare = BareName(writtenPath);
    // The candidates are tried in this order: the path as written, beside the source file, in the
    // texture folder, then the bare name in the working directory.
    const fs::path candidates[] = {asWritten, fs::path(sourcePath).parent_path() / bare, fs::path(textureFolder) / bare,
                                   bare};
    // Names as written first, everywhere; only then names that differ in case.
    for (const bool ignoringCase : {false, true})
        for (const fs::path& written : candidates) {
            // MatchingIgnoringCase gives an empty path when a part has no match, and IsFile
            // rejects an empty path.
            const fs::path candidate = ignoringCase ? MatchingIgnoringCase(written) : written;
            if (!IsFile(candidate)) continue;
            std::string refusal = showfiles::ReadRefusal(candidate.string(), readable);
            if (refusal.empty()) return {candidate.string(), {}};
            // The first refusal is kept, but the search goes on, since a later candidate may lie
            // inside the readable folders.
            if (place.refusal.empty()) place.refusal = std::move(refusal);
        }
    return place;
}

bool WriteEngineTexture(const std::string& folder, const std::string& name, std::uint32_t width, std::uint32_t height,
                        const std::string& rgba, std::string* error)
{
    const std::string path = (fs::path(folder) / name).string();
    const auto* pixels = reinterpret_cast<const unsigned char*>(rgba.data());
    // The buffer is checked before any read: 4 x 4 pixels need at least 64 bytes.
    if (rgba.size() < std::size_t(width) * height * 4) {
        if (error) *error = "the picture has fewer pixels than its size";
        return false;
    }
    // The extension alone picks the format, so only a ".png" name keeps the alpha.
    if (LowerExtension(name) == ".png") {
        std::string reason;
        if (WriteTopDownRgbaPng(path, pixels, int(width), int(height), reason)) return true;
        if (error) *error = reason;
        return false;
    }
    std::vector<unsigned char> rgb(std::size_t(width) * height * 3);
    // Only the first three bytes of each pixel are copied, so the alpha is dropped.
    for (std::size_t i = 0, n = std::size_t(width) * height; i < n; ++i) std::copy_n(&pixels[i * 4], 3, &rgb[i * 3]);
    JpegWriteOptions options;
    options.quality = kTextureQuality;
    const std::vector<unsigned char> jpeg = EncodeJpeg(rgb.data(), width, height, options);
    // EncodeJpeg's empty result is taken as failure.
    if (jpeg.empty()) {
        if (error) *error = "the picture could not be encoded as JPEG";
        return false;
    }
    return scenefile::WriteFileAtomically(path, std::vector<std::uint8_t>(jpeg.begin(), jpeg.end()), error);
}

std::vector<std::string> PrepareTextures(const std::vector<std::string>& writtenPaths, const std::string& sourcePath,
                                         const std::string& scenePath, const showfiles::Folders& readable,
                                         ImportLog& log)
{
    const std::string folder = TextureFolderFor(scenePath);
    std::vector<std::string> failed;
    for (const std::string& written : writtenPaths)
        if (!PrepareTexture(written, sourcePath, folder, readable, log)) failed.push_back(written);
    return failed;
}

}  // namespace aseimport

#include "VEK_K2DTextures.h"

#include "VEK_K2DText.h"
#include "VEK_ShowFiles.h"
#include "vekPlatform.h"

#include <cstdio>
#include <string>
#include <sys/stat.h>

namespace k2d {
namespace {
// An open K2D file, closed when it goes out of scope. Only a regular file opens: a folder,
// a FIFO or a device is refused before a byte is read.
class OpenFile {
public:
    explicit OpenFile(const char* path)
        : file_(path && *path ? showfiles::OpenRegularFile(path, showfiles::kMaxImageFileBytes, &why_) : nullptr)
    {
        struct stat info;
        exists_ = path && *path && ::stat(path, &info) == 0;
    }
    ~OpenFile()
    {
        if (file_) std::fclose(file_);
    }
    OpenFile(const OpenFile&) = delete;
    OpenFile& operator=(const OpenFile&) = delete;
    std::FILE* get() const { return file_; }
    // Says why the file is not read: not found, or there but no file to read. False.
    bool reportUnopened(const char* path, const char* notFoundText) const
    {
        if (!exists_) {
            plat::ShowFileMessage(text::kLoadCaption, notFoundText, path);
            return false;
        }
        char message[1024];
        std::snprintf(message, sizeof message, text::kNotReadable, path, why_.c_str());
        plat::ShowMessage(text::kLoadCaption, message);
        return false;
    }

private:
    std::string why_;
    std::FILE* file_;
    bool exists_ = false;
};

ReadResult ReadAndReport(const OpenFile& file, const char* path, Layout layout, bool withMask, const ReadLimits& limits)
{
    ReadResult result = ReadImages(file.get(), path, layout, withMask, limits);
    ReportProblems(result);
    return result;
}
}  // namespace

void UploadTexture(GLuint texture, const Image& image, const TextureSetup& setup)
{
    glBindTexture(GL_TEXTURE_2D, texture);
    if (setup.wrap) {
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, setup.wrap);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, setup.wrap);
    }
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, setup.filter);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, setup.filter);
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);  // rows are width x 3 bytes with no padding
    glTexImage2D(GL_TEXTURE_2D, 0, 3, GLsizei(image.width), GLsizei(image.height), 0, GL_RGB, GL_UNSIGNED_BYTE,
                 image.pixels.get());
}

void ReportProblems(const ReadResult& result)
{
    if (result.problems.empty()) return;
    std::string message;
    for (const std::string& problem : result.problems) {
        if (!message.empty()) message += '\n';
        message += problem;
    }
    plat::ShowMessage(text::kLoadCaption, message.c_str());
}

bool LoadSkin(const char* path, bool withMask, bool smooth, SkinTextures& skin)
{
    OpenFile file(path);
    if (!file.get()) return file.reportUnopened(path, text::kSceneNotFound);
    glGenTextures(2, skin.textures);
    ReadResult result = ReadAndReport(file, path, Layout::skin, withMask, ReadLimits{2, 0, 0});
    if (result.damaged) return false;
    // The masked skin always draws with linear filtering; a file that holds no mask (or
    // one that could not be decoded) draws unmasked, filtered as its smoothing flag says.
    bool masked = false;
    for (const Image& image : result.images) masked = masked || image.slot == 1;
    const TextureSetup setup{masked || smooth ? GL_LINEAR : GL_NEAREST, GL_CLAMP};
    for (Image& image : result.images) {
        const bool isMask = image.slot == 1;
        UploadTexture(skin.textures[isMask ? 1 : 0], image, setup);
        glTexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_MODULATE);
        (isMask ? skin.hasMask : skin.hasBase) = true;
        (isMask ? skin.mask : skin.base) = std::move(image);
    }
    return true;
}

bool LoadSpriteImages(const char* path, const GLuint (&textures)[kSpriteSlots], std::vector<Image>& images)
{
    OpenFile file(path);
    if (!file.get()) return file.reportUnopened(path, text::kSceneNotFound);
    ReadResult result = ReadAndReport(file, path, Layout::slots, false, ReadLimits{kSpriteSlots, kSpriteSlots, 0});
    if (result.damaged) return false;
    for (Image& image : result.images) {
        UploadTexture(textures[image.slot], image, TextureSetup{GL_LINEAR, GL_CLAMP});
        images.push_back(std::move(image));
    }
    return true;
}

bool LoadLensFlares(const char* path, LensFlareTextures& set)
{
    OpenFile file(path);
    if (!file.get()) return file.reportUnopened(path, text::kLensFlareNotFound);
    glGenTextures(kLensFlareTextures, set.textures);
    const ReadLimits limits{kLensFlareImages, kLensFlareTextures, kLensFlareSide};
    ReadResult result = ReadAndReport(file, path, Layout::slots, false, limits);
    if (result.damaged) return false;
    for (Image& image : result.images) {
        UploadTexture(set.textures[image.slot], image, TextureSetup{GL_LINEAR, GL_CLAMP});
        set.uploaded[image.slot] = true;
        set.images[image.record] = std::move(image);
    }
    if (!result.images.empty()) return true;
    // Nothing to draw the flares with: said once (the reader has said why for images it
    // left out).
    if (result.problems.empty()) {
        char message[512];
        std::snprintf(message, sizeof message, text::kDamaged, path, "it holds no flare image");
        plat::ShowMessage(text::kLoadCaption, message);
    }
    return false;
}

bool LoadParticleImages(const char* path, ParticleTextures& particles)
{
    OpenFile file(path);
    if (!file.get()) return file.reportUnopened(path, text::kParticleNotFound);
    ReadResult result =
        ReadAndReport(file, path, Layout::sequence, false, ReadLimits{kMaxParticleImages, 0, 0});
    if (result.damaged) return false;
    particles.count = result.storedImages < kMaxParticleImages ? result.storedImages : kMaxParticleImages;
    if (particles.count > 0) glGenTextures(particles.count, particles.textures);
    for (Image& image : result.images) {
        UploadTexture(particles.textures[image.slot], image, TextureSetup{GL_LINEAR, 0});
        // The decoded pixels go with result; what the texture holds stays counted.
        ImageMemory& kept = particles.memory[image.slot];
        kept = std::move(image.memory);
        kept.Reserve(UploadedBytes(image.width, image.height, false));
    }
    return true;
}

}  // namespace k2d

#include "VEK_Textures.h"

#include "VEK_FileReports.h"
#include "VEK_JpegReader.h"
#include "VEK_K2DImages.h"
#include "VEK_PngReader.h"
#include "VEK_RenderState.h"
#include "VEK_SceneRecords.h"
#include "VEK_ShowFiles.h"
#include "vekPlatform.h"

#include <GL/glu.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <sys/stat.h>

namespace {
// The fixed texts of this file.
constexpr char kJpgCaption[] = "JPG Handler";
constexpr char kMissingFileText[] = "vek engine: Fatal Error,Cannont Find texture bitmap file ";
constexpr char kDamagedFileText[] = "vek engine: texture file %s is damaged and was not loaded (%s).";
//   file, width, height, largest side (the 2D side's limit too)
constexpr char kTooLargeText[] = "vek engine: texture file %s is %u x %u pixels; images may have at most %d pixels a side.";
//   file, width, height, megabytes the show's images may use
constexpr char kOverBudgetText[] =
    "vek engine: texture file %s (%u x %u pixels) was not loaded: the show's images would use more than %u MB.";
//   file, width, height, megabytes the show's images may use
constexpr char kAlphaOverBudgetText[] =
    "vek engine: texture file %s (%u x %u pixels) is drawn without its sub-material's alpha: the show's images would "
    "use more than %u MB.";
constexpr char kLoadingCaption[] = "K3D Loading ERROR";
constexpr char kNoExtensionsText[] =
    "vek engine: Fatal Error, glGetstring(GL_EXTENSIONS) failed, could not determine GL extensions";
constexpr char kWarningCaption[] = "vek Warning!";
constexpr char kNoSecondUnitText[] = "vek engine: Warning. There's no second texture unit on this client";
constexpr char kGraveCaption[] = "Vek error graver!";
constexpr char kNoMultiTexCoordText[] = "glMultiTexCoord2fARB Error!";
constexpr char kNoActiveTextureText[] = "glActiveTextureARB error! ";
constexpr char kGlowFiles[2][9] = {"raw1.bin", "raw2.bin"};
constexpr std::uint32_t kMaxAlphaRows = 1024;

struct FileCloser {
    void operator()(std::FILE* file) const { std::fclose(file); }
};

template <typename... Values>
std::string Formatted(const char* format, Values... values)
{
    char text[1024];
    std::snprintf(text, sizeof text, format, values...);
    return text;
}

// A texture file that cannot be used is said once however many materials name it.
void ReportOnce(const std::string& path, const std::string& text)
{
    if (filereports::FirstReport(path)) plat::ShowMessage(kJpgCaption, text.c_str());
}

bool IsSquare(const TextureImage& image) { return image.width == image.height; }

void SetMaterialTextureParameters(bool square)
{
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, square ? GL_LINEAR_MIPMAP_LINEAR : GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_REPEAT);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_REPEAT);
    rgl::SetTextureEnv(GL_MODULATE);
}

bool HasMirroredRepeat();

// A mirrored material tiles its texture flipped every other repeat (GL 1.4); a driver
// without it repeats.
void SetMirroredWrap(const Material& material)
{
    if (!(material.mirrorU || material.mirrorV) || !HasMirroredRepeat()) return;
    if (material.mirrorU) glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_MIRRORED_REPEAT);
    if (material.mirrorV) glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_MIRRORED_REPEAT);
}

void UploadOne(Material& material)
{
    if (!material.image.loaded) return;
    glGenTextures(1, &material.textureName);
    glEnable(GL_TEXTURE_2D);
    glBindTexture(GL_TEXTURE_2D, material.textureName);
    UploadBoundTexture(material.image, material.image.hasAlpha ? GL_RGBA : GL_RGB);
    SetMirroredWrap(material);
    glBindTexture(GL_TEXTURE_2D, material.textureName);
}

void UploadGlow(GLuint texture, const TextureImage& image)
{
    static const unsigned char kWhite[3] = {255, 255, 255};
    glBindTexture(GL_TEXTURE_2D, texture);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_REPEAT);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_REPEAT);
    rgl::SetTextureEnv(GL_DECAL);
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    if (image.loaded)
        glTexImage2D(GL_TEXTURE_2D, 0, 3, GLsizei(image.width), GLsizei(image.height), 0, GL_RGB, GL_UNSIGNED_BYTE,
                     image.pixels.data());
    else
        glTexImage2D(GL_TEXTURE_2D, 0, 3, 1, 1, 0, GL_RGB, GL_UNSIGNED_BYTE, kWhite);
}

bool extensionsOverridden = false;
const char* extensionsForTest = nullptr;

const char* Extensions()
{
    if (extensionsOverridden) return extensionsForTest;
    return reinterpret_cast<const char*>(glGetString(GL_EXTENSIONS));
}

bool HasExtension(const char* list, const char* name) { return std::strstr(list, name) != nullptr; }

bool HasMirroredRepeat()
{
    const char* extensions = Extensions();
    if (extensions && HasExtension(extensions, "texture_mirrored_repeat")) return true;
    const char* version = reinterpret_cast<const char*>(glGetString(GL_VERSION));
    int major = 0, minor = 0;
    return version && std::sscanf(version, "%d.%d", &major, &minor) == 2 && (major > 1 || (major == 1 && minor >= 4));
}

template <typename Function>
void LookUp(Function& function, const char* name)
{
    if (!function) function = reinterpret_cast<Function>(plat::GetGLProcAddress(name));
}
}  // namespace

namespace {
// Decodes the picture that starts at the file's position with reader (JpegReader gives
// RGB, PngReader RGBA) into image; a failure is reported once for path.
template <typename Reader>
void DecodeTexture(Reader& reader, std::FILE* file, const std::string& path, const char* notWhat, TextureImage& image)
{
    const bool header = reader.ReadHeader(file) && std::fseek(file, 0, SEEK_SET) == 0;
    // Checked from the size the header claims, before a byte is allocated: a file of a few
    // KB can claim gigabytes.
    const std::uint32_t width = reader.Width(), height = reader.Height();
    if (header && (width > std::uint32_t(k2d::kMaxImageSide) || height > std::uint32_t(k2d::kMaxImageSide))) {
        ReportOnce(path, Formatted(kTooLargeText, path.c_str(), width, height, k2d::kMaxImageSide));
        return;
    }
    // The pixels and the texture they are uploaded to (with mipmaps when square) are
    // reserved together: both are kept while the material lives.
    k2d::ImageMemory memory;
    if (header && !memory.Reserve(reader.ByteSize() + k2d::UploadedBytes(width, height, width == height))) {
        ReportOnce(path, Formatted(kOverBudgetText, path.c_str(), width, height, unsigned(k2d::ImageBudget::Show().Cap() >> 20)));
        return;
    }
    std::vector<std::uint8_t> pixels;
    if (header) pixels.resize(reader.ByteSize());
    if (!header || !reader.Decode(file, pixels.data(), pixels.size())) {
        // A cut or corrupt image is left out whole: half a texture of grey is no picture.
        ReportOnce(path, Formatted(kDamagedFileText, path.c_str(), *reader.LastMessage() ? reader.LastMessage() : notWhat));
        return;
    }
    image.width = width;
    image.height = height;
    image.pixels = std::move(pixels);
    image.memory = std::move(memory);
    image.loaded = true;
}

// A texture whose alpha is kept may be a PNG; every other texture is a JPEG.
bool IsPngWithAlphaWanted(const TextureImage& image, std::FILE* file)
{
    if (!image.wantAlpha) return false;
    const bool png = PngReader::HasSignature(file);
    return std::fseek(file, 0, SEEK_SET) == 0 && png;
}
}  // namespace

void LoadTexture(TextureImage& image, const std::string& fileName)
{
    image.loaded = false;
    image.hasAlpha = false;
    if (fileName.empty()) return;   // a material without a bitmap is drawn untextured
    const std::string path = kTextureDirectory + fileName;
    // A scene file names its bitmaps: one that leads out of the show (by "..", or through a
    // link) would put a picture of the user's on screen, and into a recording.
    if (const std::string refusal = showfiles::ReadRefusal(path); !refusal.empty()) {
        ReportOnce(path, Formatted(kDamagedFileText, path.c_str(), refusal.c_str()));
        return;
    }
    std::string why;
    std::unique_ptr<std::FILE, FileCloser> file(showfiles::OpenRegularFile(path, showfiles::kMaxImageFileBytes, &why));
    if (!file) {
        // Missing, or there but no file to read (a folder, a FIFO, a device, too large).
        struct stat info;
        if (::stat(path.c_str(), &info) != 0) ReportOnce(path, kMissingFileText + path);
        else ReportOnce(path, Formatted(kDamagedFileText, path.c_str(), why.c_str()));
        return;
    }
    if (IsPngWithAlphaWanted(image, file.get())) {
        PngReader reader;
        DecodeTexture(reader, file.get(), path, "not a PNG image", image);
        image.hasAlpha = image.loaded;
        return;
    }
    JpegReader reader;
    DecodeTexture(reader, file.get(), path, "not a JPEG image", image);
}

void UploadBoundTexture(const TextureImage& image, GLenum format)
{
    const bool square = IsSquare(image);
    const GLint internalFormat = format == GL_RGBA ? GL_RGBA : 3;
    SetMaterialTextureParameters(square);
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    glTexImage2D(GL_TEXTURE_2D, 0, internalFormat, GLsizei(image.width), GLsizei(image.height), 0, format,
                 GL_UNSIGNED_BYTE, image.pixels.data());
    if (square)
        gluBuild2DMipmaps(GL_TEXTURE_2D, format == GL_RGBA ? GL_RGBA : GL_RGB, GLint(image.width),
                          GLint(image.height), format, GL_UNSIGNED_BYTE, image.pixels.data());
}

void UploadMaterialTexture(Material& material)
{
    UploadOne(material);
    if (!material.hasSubMaterials) return;
    for (std::uint32_t slot = 1; slot < material.subMaterialCount; ++slot)
        if (Material* sub = material.slot(slot)) UploadOne(*sub);
}

void MergeAlpha(Material& material)
{
    if (material.rgbaDone) return;
    TextureImage& image = material.image;
    // A picture with alpha of its own (a cut-out) has nothing to merge.
    if (image.hasAlpha) return;
    glBindTexture(GL_TEXTURE_2D, material.textureName);
    glDisable(GL_TEXTURE_2D);
    if (image.height > kMaxAlphaRows || !image.loaded) return;
    const Material* sub = material.slot(1);
    const std::size_t pixelCount = std::size_t(image.width) * image.height;
    if (!sub || !sub->image.loaded || sub->image.pixels.size() < pixelCount * 3 || image.pixels.size() < pixelCount * 3)
        return;
    // The RGBA copy replaces the RGB pixels: a byte more a pixel, counted before it is made.
    if (!image.memory.Grow(pixelCount)) {
        const std::string path = kTextureDirectory + image.fileName;
        ReportOnce(path, Formatted(kAlphaOverBudgetText, path.c_str(), image.width, image.height,
                                   unsigned(k2d::ImageBudget::Show().Cap() >> 20)));
        return;
    }
    std::vector<std::uint8_t> rgba(pixelCount * 4);
    for (std::size_t k = 0; k < pixelCount; ++k) {
        std::memcpy(&rgba[k * 4], &image.pixels[k * 3], 3);
        rgba[k * 4 + 3] = sub->image.pixels[k * 3];
    }
    image.pixels = std::move(rgba);
    glEnable(GL_TEXTURE_2D);
    if (material.textureName == 0) glGenTextures(1, &material.textureName);
    glBindTexture(GL_TEXTURE_2D, material.textureName);
    UploadBoundTexture(image, GL_RGBA);
    material.rgbaDone = true;
}

void CreateGlowTextures(Light& light)
{
    for (int i = 0; i < 2; ++i) LoadTexture(light.glowImages[i], kGlowFiles[i]);
    GLuint names[2] = {0, 0};
    glGenTextures(2, names);
    light.glowTexture1 = names[0];
    light.glowTexture2 = names[1];
    glEnable(GL_TEXTURE_2D);
    UploadGlow(light.glowTexture1, light.glowImages[0]);
    UploadGlow(light.glowTexture2, light.glowImages[1]);
}

void ShareGlowTextures(const Light& owner, Light& light)
{
    light.glowTexture1 = owner.glowTexture1;
    light.glowTexture2 = owner.glowTexture2;
    for (int i = 0; i < 2; ++i) light.glowImages[i].loaded = owner.glowImages[i].loaded;
}

void CheckCapabilities(Material&)
{
    const char* extensions = Extensions();
    if (!extensions) {
        plat::ShowMessage(kLoadingCaption, kNoExtensionsText);
        std::exit(-2);
    }
    if (!HasExtension(extensions, "GL_ARB_multitexture") && !HasExtension(extensions, "NV_REGISTER_COMBINERS")) {
        plat::ShowMessage(kWarningCaption, kNoSecondUnitText);
        return;
    }
    rgl::MultitextureApi& api = rgl::Multitexture();
    LookUp(api.multiTexCoord2f, "glMultiTexCoord2fARB");
    if (!api.multiTexCoord2f) plat::ShowMessage(kGraveCaption, kNoMultiTexCoordText);
    LookUp(api.activeTexture, "glActiveTextureARB");
    if (!api.activeTexture) plat::ShowMessage(kGraveCaption, kNoActiveTextureText);
    if (!api.multiTexCoord2f || !api.activeTexture) plat::ShowMessage(kWarningCaption, kNoSecondUnitText);
}

void UseExtensionsForTest(const char* extensions)
{
    extensionsOverridden = true;
    extensionsForTest = extensions;
}

void UseDriverExtensions() { extensionsOverridden = false; }

void InstallRecordGLHooks()
{
    GLHooks().checkCapabilities = CheckCapabilities;
    GLHooks().loadTexture = LoadTexture;
}

// libFuzzer target: the engine's own image files read as the engine reads them, uploads
// included, in an off-screen GL context. The first byte picks the file, the rest is its
// content: the font ("Data/font.bin"), the glow images ("Data/raw1.bin", "Data/raw2.bin"),
// the lens flares ("escena/lens.k2d"), a particle emitter's images, or a cut-out
// material's PNG texture. Every reader must refuse what it cannot use with a message,
// never read or write past a buffer, and leave nothing behind for the next input.
#include "VEK_FileReports.h"
#include "VEK_Flares.h"
#include "VEK_Font.h"
#include "VEK_K2DTextures.h"
#include "VEK_SceneRecords.h"
#include "VEK_Textures.h"
#include "vekPlatform.h"

#include <GL/gl.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

namespace {
namespace fs = std::filesystem;

enum class Target : std::uint8_t { font, glow, flares, particles, cutout, count };

// The one off-screen window, opened on the first input; the target runs in a folder of
// its own (see vek_add_fuzzer), where it makes Data/ and escena/.
bool OpenContext()
{
    static const bool open = [] {
        setenv("SDL_VIDEODRIVER", "offscreen", 0);
        plat::SetBatchMode(true);   // messages go to standard error, never to a dialog
        fs::create_directories("Data");
        fs::create_directories("escena");
        return plat::Init() && plat::OpenWindow("fuzz", 64, 64, 32, false) == plat::WindowResult::ok;
    }();
    return open;
}

bool WriteFile(const char* path, const std::uint8_t* data, std::size_t size)
{
    std::FILE* file = std::fopen(path, "wb");
    if (!file) return false;
    const bool written = std::fwrite(data, 1, size, file) == size;
    return std::fclose(file) == 0 && written;
}

void DeleteTexture(GLuint texture)
{
    if (texture != 0) glDeleteTextures(1, &texture);
}

void ReadAsTheEngineDoes(Target target, const std::uint8_t* data, std::size_t size)
{
    const float white[3] = {1, 1, 1};
    switch (target) {
    case Target::font:
        if (WriteFile("Data/font.bin", data, size)) Font font("font.bin");
        break;
    case Target::glow:
        if (WriteFile("Data/raw1.bin", data, size) && WriteFile("Data/raw2.bin", data, size)) {
            OmniLight light("Omni", white, 0.0f, Vector3{}, 0);
            CreateGlowTextures(light);
            DeleteTexture(light.glowTexture1);
            DeleteTexture(light.glowTexture2);
        }
        break;
    case Target::flares:
        if (WriteFile(kLensFlarePath, data, size)) {
            OmniLight light("Omni", white, 0.0f, Vector3{}, 0);
            loadFlareSet(light, kLensFlarePath);
            light.flareSet.release();
        }
        break;
    case Target::particles:
        if (WriteFile("escena/sparks.k2d", data, size)) {
            k2d::ParticleTextures images;
            if (k2d::LoadParticleImages("escena/sparks.k2d", images)) glDeleteTextures(images.count, images.textures);
        }
        break;
    case Target::cutout:
        if (WriteFile("Data/leaf_cut.png", data, size)) {
            TextureImage image;
            image.wantAlpha = true;
            LoadTexture(image, "leaf_cut.png");
        }
        break;
    case Target::count:
        break;
    }
}
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (size == 0 || !OpenContext()) return 0;
    const auto target = Target(data[0] % std::uint8_t(Target::count));
    ReadAsTheEngineDoes(target, data + 1, size - 1);
    filereports::Forget();   // each input is read as by a new show
    return 0;
}

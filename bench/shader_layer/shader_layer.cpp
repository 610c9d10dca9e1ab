// The cost of our wrapping of a maker's shader: a shader object over the full 800 x 400
// band whose shader does next to nothing, drawn as the player draws it (inputs, channels,
// the fade's alpha and blend), against a plain textured quad of the same size drawn with
// the fixed pipeline, in alternating rounds of one run in an off-screen window. A third
// figure adds a music channel (the spectrum of the frame's time, an FFT and a texture
// upload each frame) over a generated tone.
//
//   bench_shader_layer [FRAMES [ROUNDS]]   (defaults: 300 frames a round, 5 rounds)
#include "layers2d/VEK_ShaderApi.h"
#include "layers2d/VEK_ShaderLayer.h"
#include "show/VEK_MusicChannel.h"
#include "vekPlatform.h"

#include <sndfile.h>

#include <GL/gl.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include <unistd.h>

namespace {
namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

// The band is the middle 400 rows of the 600-row window, 100 rows above it and 100 below.
constexpr int kWidth = 800, kHeight = 600;
constexpr int kBandY = 100, kBandHeight = 400;
constexpr int kToneRate = 44100;

constexpr const char* kShader =
    "void mainImage(out vec4 fragColor, in vec2 fragCoord)\n"
    "{\n"
    "    fragColor = vec4(0.5, 0.25, 0.75, 1.0);\n"
    "}\n";
// Reads iChannel0 along one row for each pixel, so the music channel's texture is sampled across
// the whole band.
constexpr const char* kMusicShader =
    "void mainImage(out vec4 fragColor, in vec2 fragCoord)\n"
    "{\n"
    "    fragColor = vec4(texture(iChannel0, vec2(fragCoord.x / iResolution.x, 0.25)).x, 0.25, 0.75, 1.0);\n"
    "}\n";

// Makes a 256 x 256 RGBA texture filled with a repeating byte ramp. The linear minifying filter
// makes the texture complete without mipmap levels, which the default mipmapped filter would need.
GLuint MakeTexture()
{
    std::vector<unsigned char> rgba(256 * 256 * 4);
    for (std::size_t i = 0; i < rgba.size(); ++i) rgba[i] = static_cast<unsigned char>(i * 7);
    GLuint texture = 0;
    glGenTextures(1, &texture);
    glBindTexture(GL_TEXTURE_2D, texture);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, 256, 256, 0, GL_RGBA, GL_UNSIGNED_BYTE, rgba.data());
    return texture;
}

// The baseline: the band covered by one textured quad, blended as a skin is.
void DrawTexturedQuad(GLuint texture)
{
    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    // The projection spans 800 by 400 units, matching the band's viewport, so the quad covers the
    // band exactly.
    glOrtho(0.0, 800.0, 0.0, 400.0, -1.0, 1.0);
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
    glEnable(GL_BLEND);
    glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
    glEnable(GL_TEXTURE_2D);
    glBindTexture(GL_TEXTURE_2D, texture);
    // Alpha 0.8 is the same value passed to the shader layer's Draw, so both draws blend alike.
    glColor4f(1.0f, 1.0f, 1.0f, 0.8f);
    glBegin(GL_QUADS);
    glTexCoord2f(0, 0);
    glVertex2f(0, 0);
    glTexCoord2f(1, 0);
    glVertex2f(800, 0);
    glTexCoord2f(1, 1);
    glVertex2f(800, 400);
    glTexCoord2f(0, 1);
    glVertex2f(0, 400);
    glEnd();
    // Switching texturing and blending back off keeps the state they leave from carrying into the
    // next timed draw.
    glDisable(GL_TEXTURE_2D);
    glDisable(GL_BLEND);
}

template <typename Draw>
double TimeFrames(int frames, Draw draw)
{
    // Waiting for earlier GL work keeps it out of the timing, and the glFinish at the end counts
    // the last frames in full. The result is milliseconds per frame: 300 frames in 1,500 ms give
    // 5.0.
    glFinish();
    const auto start = Clock::now();
    for (int i = 0; i < frames; ++i) {
        glClear(GL_COLOR_BUFFER_BIT);
        // Each draw sees only the band, and the full viewport is restored before the swap.
        glViewport(0, kBandY, kWidth, kBandHeight);
        draw(i);
        glViewport(0, 0, kWidth, kHeight);
        plat::SwapWindow();
    }
    glFinish();
    return std::chrono::duration<double, std::milli>(Clock::now() - start).count() / frames;
}

bool WriteTone(const std::string& path, double seconds)
{
    // Writes a stereo 16-bit WAV file of a 440 Hz sine at amplitude 12000, the same sample in both
    // channels. Thirty seconds are 1,323,000 frames. It returns false when the file cannot be
    // opened or a write comes up short, and the file is closed either way.
    SF_INFO info{};
    info.samplerate = kToneRate;
    info.channels = 2;
    info.format = SF_FORMAT_WAV | SF_FORMAT_PCM_16;
    SNDFILE* file = sf_open(path.c_str(), SFM_WRITE, &info);
    if (!file) return false;
    const auto frames = static_cast<sf_count_t>(seconds * kToneRate);
    std::vector<short> samples(std::size_t(frames) * 2);
    for (sf_count_t i = 0; i < frames; ++i)
        samples[std::size_t(i) * 2] = samples[std::size_t(i) * 2 + 1] =
            static_cast<short>(12000 * std::sin(2.0 * M_PI * 440.0 * double(i) / kToneRate));
    const bool written = sf_writef_short(file, samples.data(), frames) == frames;
    sf_close(file);
    return written;
}

std::unique_ptr<shaderfx::ShaderLayer> Layer(const std::string& file, const char* source, bool music)
{
    // The shader file is written in the current folder, which main has made the benchmark's own
    // folder.
    std::ofstream(file) << source;
    shaderfx::ShaderSettings settings;
    settings.file = file;
    // Only the music layer gets a music channel in slot 0, the slot its shader reads as iChannel0.
    if (music) settings.channels[0].kind = shaderfx::ChannelKind::music;
    auto layer = std::make_unique<shaderfx::ShaderLayer>();
    std::vector<std::string> problems;
    if (!layer->Load(settings, problems)) {
        for (const std::string& problem : problems) std::fprintf(stderr, "%s\n", problem.c_str());
        return nullptr;
    }
    return layer;
}
}  // namespace

int main(int argc, char** argv)
{
    // std::max keeps both counts at 1 or more, even for a zero or non-numeric argument, so
    // TimeFrames never divides by 0.
    const int frames = argc > 1 ? std::max(1, std::atoi(argv[1])) : 300;
    const int rounds = argc > 2 ? std::max(1, std::atoi(argv[2])) : 5;
    // The shader files must lie inside the show's folder: a folder of our own, made current.
    const fs::path folder = fs::temp_directory_path() / ("bench_shader_layer-" + std::to_string(getpid()));
    fs::create_directories(folder);
    fs::current_path(folder);
    plat::SetBatchMode(true);
    if (!plat::Init() || plat::OpenWindow("bench_shader_layer", kWidth, kHeight, 32, false) != plat::WindowResult::ok) {
        std::fprintf(stderr, "bench_shader_layer: no GL window\n");
        return 1;
    }
    // Failures set status rather than returning, so the window is closed and the folder removed on
    // every path after the window opened.
    int status = 0;
    if (!gl2d::Shaders()) {
        std::fprintf(stderr, "bench_shader_layer: the driver runs no shaders\n");
        status = 1;
    }
    const bool toneWritten = status == 0 && WriteTone("tone.wav", 30.0);
    auto plain = status == 0 ? Layer("plain.glsl", kShader, false) : nullptr;
    auto music = status == 0 ? Layer("music.glsl", kMusicShader, true) : nullptr;
    if (status == 0 && (!plain || !music || !toneWritten)) status = 1;
    if (status == 0) {
        const GLuint texture = MakeTexture();
        MusicChannel channel;
        channel.SetMusic("tone.wav");
        // Starting at 1e9 lets the first round's figure replace each best.
        double quadBest = 1e9, shaderBest = 1e9, musicBest = 1e9;
        for (int round = 0; round < rounds; ++round) {
            quadBest = std::min(quadBest, TimeFrames(frames, [&](int) { DrawTexturedQuad(texture); }));
            shaderBest = std::min(shaderBest, TimeFrames(frames, [&](int i) {
                                      shaderfx::FrameInputs inputs;
                                      inputs.seconds = i / 60.0;
                                      plain->Draw(inputs, 0.8f, 3, 800.0f, 400.0f);
                                  }));
            musicBest = std::min(musicBest, TimeFrames(frames, [&](int i) {
                                     shaderfx::FrameInputs inputs;
                                     // The music times run from 1 s up to 1 + 299/60, about 5.98
                                     // s, for 300 frames, well inside the 30-second tone.
                                     inputs.seconds = 1.0 + i / 60.0;
                                     inputs.music = &channel;
                                     music->Draw(inputs, 0.8f, 3, 800.0f, 400.0f);
                                 }));
        }
        std::printf("bench_shader_layer: %d rounds of %d frames, 800 x 400 band, best round each (%s)\n", rounds, frames,
                    reinterpret_cast<const char*>(glGetString(GL_RENDERER)));
        std::printf("  textured quad           %8.3f ms/frame\n", quadBest);
        std::printf("  shader layer            %8.3f ms/frame  (%.2f x the quad)\n", shaderBest, shaderBest / quadBest);
        std::printf("  shader + music channel  %8.3f ms/frame  (%.2f x the quad)\n", musicBest, musicBest / quadBest);
        // These are released while the window, and so its GL context, is still open.
        glDeleteTextures(1, &texture);
        plain.reset();
        music.reset();
        channel.Release();
    }
    plat::CloseWindow();
    plat::Quit();
    // Leaves the folder before removing it. The error_code keeps a failed removal from throwing.
    fs::current_path(fs::temp_directory_path());
    std::error_code ignored;
    fs::remove_all(folder, ignored);
    return status;
}

// vekview: one scene file drawn by the engine's render cycle, written as a PNG or flown
// through in a window with the free camera.
#include "VEK_CameraFile.h"
#include "VEK_GLDefaults.h"
#include "VEK_PngFile.h"
#include "VEK_PreviewCamera.h"
#include "VEK_PreviewScene.h"
#include "VEK_Scene.h"
#include "VEK_SceneDraw.h"
#include "VEK_Transparency.h"
#include "VEK_Version.h"
#include "VEK_ViewOptions.h"
#include "vekPlatform.h"

#include <GL/gl.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <system_error>
#include <vector>

namespace {
namespace fs = std::filesystem;

constexpr int kRendered = 0;
constexpr int kNotLoaded = 1;
constexpr int kEscapeKey = 0x1B;

// The last message the engine showed, to name why a scene did not load.
void RememberMessage(const char*, const char* text, void* user) { *static_cast<std::string*>(user) = text; }

// Textures are read from Data/ under the working folder: the scene's own folder when it
// has Data/, else its parent (a show keeps scenes in escena/ beside Data/).
void EnterDataFolder(const fs::path& scene)
{
    const fs::path folder = scene.parent_path();
    std::error_code ignored;
    const fs::path root = fs::is_directory(folder / "Data", ignored) || !fs::is_directory(folder.parent_path() / "Data", ignored)
                              ? folder
                              : folder.parent_path();
    fs::current_path(root, ignored);
}

// A model converted on its own has no engine files beside it: its lights then go without
// glow (one note) rather than drawing white squares over the model.
void GlowOnlyWithGlowImages(Scene& scene)
{
    std::error_code ignored;
    if (fs::is_regular_file("Data/raw1.bin", ignored) && fs::is_regular_file("Data/raw2.bin", ignored)) return;
    for (OmniLight* light : scene.omniLights.each<OmniLight>()) light->glowEnabled = false;
    if (!scene.omniLights.empty()) std::fprintf(stderr, "vekview: no Data/raw1.bin and Data/raw2.bin here: lights drawn without glow\n");
}

// The engine's preparation, after the camera and lights are settled; then the drawing order
// of transparent objects that a show's engine script sets.
void PrepareScene(Scene& scene)
{
    GlowOnlyWithGlowImages(scene);
    scene.prepare();
    partitionTransparent(scene);
}

// The engine's render cycle over the whole picture, with the picture's own aspect so a
// preview is not stretched.
void RenderFrame(Scene& scene, int width, int height)
{
    scene.defineViewRect(0.0f, 0.0f, float(width), float(height), float(width) / float(height));
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    scene.render(double(width) / double(height));
}

int WritePicture(const ViewOptions& options, const fs::path& outPath)
{
    std::vector<unsigned char> rgb(std::size_t(options.width) * std::size_t(options.height) * 3);
    glFinish();
    glPixelStorei(GL_PACK_ALIGNMENT, 1);   // rows of 3-byte pixels, packed
    glReadPixels(0, 0, options.width, options.height, GL_RGB, GL_UNSIGNED_BYTE, rgb.data());
    std::string error;
    if (!WriteBottomUpPng(outPath.string(), rgb.data(), options.width, options.height, error)) {
        std::fprintf(stderr, "vekview: %s\n", error.c_str());
        return kNotLoaded;
    }
    std::printf("vekview: wrote %s (%dx%d)\n", outPath.string().c_str(), options.width, options.height);
    return kRendered;
}

// Flies the free camera with the engine's update cycle, at the scene's update rate, until
// Escape or the window closes.
void FlyThrough(Scene& scene, const ViewOptions& options)
{
    for (;;) {
        for (plat::Message m; (m = plat::PollMessage()) != plat::Message::none;)
            if (m == plat::Message::quit) return;
        if (plat::KeyTable()[kEscapeKey]) return;
        scene.update();
        int width = options.width, height = options.height;
        plat::WindowSize(width, height);
        RenderFrame(scene, width > 0 ? width : options.width, height > 0 ? height : options.height);
        plat::SwapWindow();
        plat::Sleep(1);
    }
}

int Run(const ViewOptions& options)
{
    std::error_code ignored;
    const fs::path scenePath = fs::absolute(options.scenePath, ignored);
    const fs::path outPath = fs::absolute(options.outPath, ignored);
    if (!fs::is_regular_file(scenePath, ignored)) {
        std::fprintf(stderr, "vekview: cannot load %s: no such file\n", options.scenePath.c_str());
        return kNotLoaded;
    }
    bool freeCamera = options.freeCamera;
    // A picture needs no window on screen.
    if (!freeCamera) setenv("SDL_VIDEODRIVER", "offscreen", 0);
    plat::SetBatchMode(!freeCamera);
    if (!plat::Init()) {
        std::fprintf(stderr, "vekview: no video available\n");
        return kNotLoaded;
    }
    if (freeCamera && std::string(plat::VideoDriverName()) == "offscreen") {
        std::fprintf(stderr, "vekview: --free needs a display; writing the picture instead\n");
        freeCamera = false;
        plat::SetBatchMode(true);
    }
    if (plat::OpenWindow("vekview", options.width, options.height, 32, false) != plat::WindowResult::ok) {
        std::fprintf(stderr, "vekview: cannot open an OpenGL window\n");
        plat::Quit();
        return kNotLoaded;
    }
    ApplyDefaultGLState();
    InstallRendererHooks();
    EnterDataFolder(scenePath);

    std::string lastMessage;
    plat::SetMessageHook(RememberMessage, &lastMessage);
    std::unique_ptr<Scene> scene = LoadSceneFile(scenePath.string(), "vekview");
    plat::SetMessageHook(nullptr, nullptr);
    int status = kRendered;
    std::string error;
    Camera* camera = nullptr;
    if (!scene) {
        error = "the file is damaged" + (lastMessage.empty() ? std::string() : " (" + lastMessage + ")");
    } else {
        camera = ChooseCamera(*scene, options.cameraName, float(options.width) / float(options.height), error);
    }
    if (!camera) {
        std::fprintf(stderr, "vekview: cannot load %s: %s\n", options.scenePath.c_str(), error.c_str());
        status = kNotLoaded;
    } else {
        if (PreviewAspect(*camera) > 0.0f)
            std::fprintf(stderr, "vekview: %s has no camera: it is shown through a preview camera\n",
                         options.scenePath.c_str());
        // No project script loaded the scene, so none is to name its camera file: flights
        // recorded with F8 go to the camera file beside the scene file.
        scene->cameraFile = camerafile::CameraFileFor(scenePath.string());
        PrepareScene(*scene);
        scene->stepFrames(options.frame);
        if (freeCamera) {
            FlyThrough(*scene, options);
            plat::ReleasePointer();
        } else {
            RenderFrame(*scene, options.width, options.height);
            status = WritePicture(options, outPath);
        }
    }
    scene.reset();
    plat::CloseWindow();
    plat::Quit();
    return status;
}
}  // namespace

int main(int argc, char** argv)
{
    if (vekversion::Asked(argc, argv, "vekview")) return kRendered;
    ViewOptions options;
    std::string error;
    if (!ParseViewOptions(argc, argv, options, error)) {
        std::fprintf(stderr, "vekview: %s\n%s", error.c_str(), ViewUsage());
        return kBadArguments;
    }
    if (options.help) {
        vekversion::PrintLine(stdout, "vekview");
        std::fputs(ViewUsage(), stdout);
        return kRendered;
    }
    return Run(options);
}

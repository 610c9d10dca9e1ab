#include "vekFrameWork.h"

#include "VEK_FileReports.h"
#include "VEK_FrameTimer.h"
#include "VEK_GLDefaults.h"
#include "VEK_Font.h"
#include "VEK_Scene.h"
#include "VEK_SceneDraw.h"
#include "VEK_ShowFiles.h"
#include "vekPlatform.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <sys/stat.h>

namespace {
constexpr const char* kFontFile = "font.bin";
constexpr const char* kLoadingCaption = "K3D Loading ERROR";

// A scene whose file does not open, or is no file (a folder, a FIFO, a device), would
// vanish from the show without a word; a damaged file has said why already.
void ReportUnopenedSceneFile(const std::string& file, const std::string& name)
{
    const std::string unloaded = "vek engine: scene '" + name + "' is not loaded: its scene file ";
    struct stat info;
    if (::stat(file.c_str(), &info) != 0) {
        const std::string text = unloaded + file + " cannot be opened (" + std::strerror(errno) + ").";
        plat::ShowMessage(kLoadingCaption, text.c_str());
        return;
    }
    std::string why;
    if (std::FILE* opened = showfiles::OpenRegularFile(file, showfiles::kMaxSceneBytes, &why)) {
        std::fclose(opened);
        return;
    }
    plat::ShowMessage(kLoadingCaption, (unloaded + why + ".").c_str());
}
}  // namespace

FrameWork::FrameWork()
{
    filereports::Forget();
    // Every start of the engine draws the same particles and updates on the same grid, so
    // a show run again from its start (a jump, a script read again) shows what a straight
    // run shows. (Seed 1 is the C library's seed before any srand.) The update timer starts
    // afresh too, its once-a-second count included, whatever an engine before it counted.
    std::srand(1);
    StartFrameTimer();
    // From here on new materials check the GL capabilities and decode their textures.
    InstallRendererHooks();
    font = new Font(kFontFile);
}

FrameWork::~FrameWork() { delete font; }

Scene* FrameWork::findScene(const std::string& name) const
{
    return scenes.empty() ? nullptr : scenes.findAs<Scene>(name);
}

bool FrameWork::LoadScene(const std::string& file, const std::string& name)
{
    if (findScene(name)) return true;
    std::unique_ptr<Scene> scene = LoadSceneFile(file, name, font);
    if (!scene) {
        ReportUnopenedSceneFile(file, name);
        return false;
    }
    scene->prepare();
    ApplyDefaultGLState();
    current = scene.get();
    scenes.insert(scene.release());
    return true;
}

void FrameWork::EnableScene(const std::string& name)
{
    Scene* scene = findScene(name);
    if (!scene) return;
    current = scene;
    ApplyDefaultGLState();
    DisableAllLights();
}

void FrameWork::Render()
{
    if (current) current->render();
}

void FrameWork::Update()
{
    if (current) current->update();
}

void FrameWork::PreCacheAll()
{
    for (Scene* scene : scenes.each<Scene>()) {
        scene->render();
        current = scene;
    }
}

// Fuzz target: text as the engine3D part of a project script, applied to a small scene with
// every kind of record (the scene fixtures), without the steps that need GL; then the
// scene's animation is stepped, as the engine does after a script is applied.
#include "SceneFixtures.h"
#include "VEK_AnimController.h"
#include "VEK_EngineScript.h"
#include "VEK_Scene.h"
#include "VEK_ScriptDocument.h"
#include "vekPlatform.h"

#include <tinyxml.h>

#include <cstdint>
#include <cstdio>
#include <string>
#include <string_view>

namespace {
constexpr char kSceneFile[] = "fuzz_script_scene.vek";

bool WriteFixtureScene()
{
    const std::vector<std::uint8_t> bytes = fixtures::Bytes(fixtures::FullScene());
    std::FILE* file = std::fopen(kSceneFile, "wb");
    if (!file) return false;
    const bool written = std::fwrite(bytes.data(), 1, bytes.size(), file) == bytes.size();
    return std::fclose(file) == 0 && written;
}
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    static const bool ready = [] {
        plat::SetBatchMode(true);
        plat::UseVirtualClock(true);
        return WriteFixtureScene();
    }();
    if (!ready) return 0;
    const std::string text(reinterpret_cast<const char*>(data), size);
    TiXmlDocument document;
    ParseScriptText(document, text);   // a script nested too deep stays empty
    const TiXmlElement* element = document.RootElement();
    if (!element) return 0;
    // A fresh scene for every input, so that one input's settings never meet the next's.
    auto scene = LoadSceneFile(kSceneFile, "fuzz");
    if (!scene) return 0;
    ScriptLog log([](const std::string&) {});
    ScriptOptions options;
    options.applyEffects = false;
    ApplyScript(*scene, *element, log, options);
    for (AnimController* controller : scene->controllers.each<AnimController>())
        for (int i = 0; i < 3; ++i) {
            controller->rotation();
            controller->position();
            controller->vertexSet();
            controller->step();
        }
    return 0;
}

// Taking the show back to the moment its music starts, so that a stretch of show time can
// be run again without being drawn (a start at a later time, a jump while playing, a
// script read again while playing), and reading a changed script while the show plays.
#include "VEK_DemoEngine.h"

#include "VEK_ScriptDocument.h"
#include "VEK_ScriptLog.h"
#include "vekEngineFW.h"
#include "vekPlatform.h"

#include <tinyxml.h>

#include <cstring>
#include <string>

namespace {
constexpr unsigned char kFirstSelectedLayer = 2;

// The script printed without the FX entries of engineDEMO: two scripts that print the same
// differ only in their events.
std::string OutsideTheEvents(const TiXmlDocument& document)
{
    TiXmlDocument copy(document);
    TiXmlElement* root = copy.FirstChildElement("demoproject");
    if (TiXmlElement* section = root ? root->FirstChildElement("engineDEMO") : nullptr)
        while (TiXmlElement* event = section->FirstChildElement("FX")) section->RemoveChild(event);
    TiXmlPrinter printer;
    copy.Accept(&printer);
    return printer.Str();
}
}  // namespace

void DemoEngine::RewindShow()
{
    Reset2DState();
    // Emitters run from the moment they are loaded; only events stop them.
    for (int i = 0; i < events.count; ++i) {
        const EventRecord& event = events.entries[i];
        if (event.type == EventCode::kType3D && vekGetThingType(event.name) == VEK_THING_EMITTER)
            vekEnableEmitter(event.name, 1);
    }
    events.Rewind();
    firedReaching.clear();
}

void DemoEngine::Reset2DState()
{
    std::memset(flashEnabled, 0, sizeof flashEnabled);
    std::memset(skinEnabled, 0, sizeof skinEnabled);
    for (Object2D& flash : flashes) flash.Reset();
    for (Object2D& skin : skins) skin.Reset();
    for (Object2D& layer : layers) {
        if (layer.layerEnabled) layer.ToggleLayer();
        layer.Target().RestartTrailSteps();
        layer.SetSceneName("");
        layer.SetCameraName("");
    }
    layersMode = false;
    glowOn = false;
    radialSwitch = false;
    selectedLayer = kFirstSelectedLayer;
    emitterSwitch = true;
    bindings_ = scriptBindings_;   // what events bound is bound again as they fire again
    currentScene[0] = '\0';
    currentCamera[0] = '\0';
    // The shared hold clock as at a start: the first hold steps at once.
    Object2D::ResetHoldClock(plat::TickCount() - Object2D::kHoldStepMs);
}

bool DemoEngine::ReloadScript(bool restartEngine, std::string& error)
{
    const LoadedScript script(kProjectFile);
    if (const char* failure = script.Error()) {
        error = failure;
        if (script.ErrorRow() > 0)
            error = "line " + std::to_string(script.ErrorRow()) + ", column " + std::to_string(script.ErrorColumn()) +
                    ": " + error;
        WriteScriptErrorLog(kProjectLog, failure, script.ErrorRow(), script.ErrorColumn());
        return false;
    }
    RememberScript(script);
    LoadValueTracks();
    Read2DObjects(script);
    shaderProblem.clear();   // the reader built every shader anew and said what does not build
    BindEngineValues(script);
    if (restartEngine) RestartScenes();
    else vekParseXMLScript(kProjectFile);
    LoadEffects(script);
    return true;
}

bool DemoEngine::ReloadEventsOnly()
{
    const LoadedScript script(kProjectFile);
    if (script.Error() || OutsideTheEvents(script.Document()) != scriptOutsideEvents_) return false;
    LoadEffects(script);
    return true;
}

void DemoEngine::RememberScript(const LoadedScript& script)
{
    ++scriptReadings_;
    scriptOutsideEvents_ = script.Error() ? std::string() : OutsideTheEvents(script.Document());
}

void DemoEngine::RestartScenes()
{
    vekKill();
    vekInitFrameWork();
    vekParseXMLScript(kProjectFile);
    vekPreCacheAll();
    // Then as at start-up: one frame drawn with every 2D object off, and the pause before
    // the music, so that the new engine's clocks (its updates, its particles) stand to the
    // show's start as the first engine's did.
    Reset2DState();
    RenderFrame();
    plat::AdvanceClock(uint64_t(kStartPauseMs) * 1000u);
}

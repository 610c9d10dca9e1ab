#include "VEK_DemoEngine.h"

#include "VEK_ScriptDocument.h"
#include "VEK_ScriptLog.h"
#include "VEK_ScriptNumber.h"
#include "VEK_Text.h"
#include "layers2d/VEK_GLState.h"
#include "vekEngineFW.h"

#include <GL/gl.h>
#include <tinyxml.h>

#include <cstdio>
#include <cstdlib>
#include <optional>

namespace {

// Full-width band of the 3D view and the 2D areas when the project gives v and h.
constexpr float kBandOrigin = 100.0f;
constexpr float kBandHeight = 400.0f;

constexpr float kScreenWidth = script2d::kScreenWidth;
constexpr int kAreaSlots = 10;   // flash and skin slots that take the band as their area

// The glow layer: a 32 x 32 image of the 3D view, stretched back over it as a soft halo.
constexpr int kGlowSide = 32;
constexpr int kGlowBlend[4] = {5, 1, 4, 4};   // shown with (1 - src alpha, 1), darkened with (src alpha, src alpha)
constexpr float kGlowBlur = 0.14f;
constexpr float kGlowStrength = 1.0f;

const TiXmlElement* FindProjectSection(const TiXmlDocument& document)
{
    const TiXmlElement* root = document.FirstChildElement("demoproject");
    return root ? root->FirstChildElement("engineDEMO") : nullptr;
}
}  // namespace

void DemoEngine::LoadProject(const char* path) { LoadProject(LoadedScript(path)); }

void DemoEngine::LoadProject(const LoadedScript& script)
{
    static_cast<ProjectSettings&>(*this) = ProjectSettings{};
    if (script.Error()) {
        WriteScriptErrorLog(kProjectLog, script.Error(), script.ErrorRow(), script.ErrorColumn());
        return;
    }
    const TiXmlElement* section = FindProjectSection(script.Document());
    if (!section) {
        std::fprintf(stderr, "%s: no demoproject/engineDEMO section; the player uses its defaults.\n", script.Path().c_str());
        return;
    }
    ApplyProjectAttributes(*section);
    // A show started anew reads its tracks file: keys a run before set are not its own.
    valueTracks = tracks::TrackStore{};
    LoadValueTracks();
}

void DemoEngine::ApplyProjectAttributes(const TiXmlElement& section)
{
    CopyText(projectName, section.Attribute("name"));

    // Only the presence of both counts; their values are not used.
    const bool band = section.Attribute("v") && section.Attribute("h");
    bandOrigin = band ? kBandOrigin : 0.0f;
    bandHeight = band ? kBandHeight : 0.0f;

    if (const char* value = section.Attribute("starttime")) startTime = ScriptFloat(value);
    if (const char* value = section.Attribute("mp3")) musicEnabled = ScriptInt(value) == 1;
    if (const char* value = section.Attribute("mp3name"); value && *value) CopyText(musicFile, value);
    if (const char* value = section.Attribute("loadactions")) actionsLoad = actionsFire = ScriptInt(value) == 1;
    if (const char* value = section.Attribute("interactive")) interactive = ScriptInt(value) == 1;
    if (const char* value = section.Attribute("tracks")) tracksFile = value;
    if (const double bpm = ScriptDouble(section.Attribute("bpm")); bpm > 0.0) rowClock.bpm = bpm;
    if (const int rows = ScriptInt(section.Attribute("rowsperbeat")); rows > 0) rowClock.rowsPerBeat = rows;
}

void DemoEngine::Initialise(float width, float height, int colourBits)
{
    Initialise(width, height, colourBits, LoadedScript(kProjectFile));
}

void DemoEngine::Initialise(float /*width*/, float /*height*/, int /*colourBits*/, const LoadedScript& script)
{
    updateRate = 120;
    for (auto& enabled : flashEnabled) enabled = 0;
    for (auto& enabled : skinEnabled) enabled = 0;
    layerCount = 0;
    radialSwitch = false;
    layersMode = false;
    glowOn = false;
    selectedLayer = 2;
    emitterSwitch = true;

    vekInitFrameWork();
    vekParseXMLScript(kProjectFile);
    Read2DObjects(script);
    BindEngineValues(script);
    vekPreCacheAll();
    SetUpGlowLayer();
    // The objects as a fresh process has them, whatever a show played before left.
    Reset2DState();
    RememberScript(script);

    updateRate = 30;
    events.Reset();
}

void DemoEngine::Read2DObjects(const LoadedScript& script)
{
    if (script.Error()) {
        script2d::Read2DScript(script, Slots2D());   // logs why; the objects stay as they are
    } else {
        const script2d::Script objects = script2d::Parse2DScript(script.Document());
        script2d::Apply2DScript(objects, Slots2D());
        layerCount = objects.layerCount;
        BindObjectValues(objects);
    }
    SetUp2DAreas();   // the reader sets every fader up full screen; the band is the project's
}

void DemoEngine::SetUp2DAreas()
{
    for (int slot = 0; slot < kAreaSlots; ++slot) {
        flashes[slot].SetArea(0.0f, bandOrigin, kScreenWidth, bandHeight);
        skins[slot].SetArea(0.0f, bandOrigin, kScreenWidth, bandHeight);
    }
    for (int slot = 0; slot < script2d::kScriptLayerSlots; ++slot)
        layers[slot].Target().SetScreenRect(0, int(bandOrigin), int(kScreenWidth), int(bandHeight));
}

void DemoEngine::SetUpGlowLayer()
{
    Object2D& glow = GlowLayer();
    glow.SetName("glow");
    glow.SetUpLayer(kGlowLayer, kGlowSide, kGlowSide, int(kScreenWidth), int(script2d::kScreenHeight), kGlowBlend[0],
                    kGlowBlend[1], kGlowBlend[2], kGlowBlend[3], kGlowBlur, kGlowStrength);
    glow.Target().SetScreenRect(0, int(bandOrigin), int(kScreenWidth), int(bandHeight));
    glow.Target().Clear();
}

void DemoEngine::Release2DObjects()
{
    for (Object2D& flash : flashes) flash.ReleaseImages();
    for (Object2D& skin : skins) skin.ReleaseImages();
    for (Object2D& layer : layers) layer.Target().Release();
    musicChannel.Release();
}

void DemoEngine::SetLoop(bool loop) { sound.loop = loop; }

// The aspect of the band the 3D picture is shown in, for layers captured into square
// surfaces too (they are shown stretched over the band). Scenes whose file asks for the
// true view take it for their projection; the others keep the fixed 1.33333.
float DemoEngine::ViewAspect() const { return bandHeight > 0.0f ? kScreenWidth / bandHeight : 4.0f / 3.0f; }

std::vector<std::string> DemoEngine::RebuildShaders()
{
    std::vector<std::string> problems;
    for (Object2D& skin : skins)
        if (skin.shader) skin.shader->Rebuild(problems);
    shaderProblem = problems.empty() ? std::string() : problems.front();
    return problems;
}

void DemoEngine::PrepareShaderInputs()
{
    shaderInputs_.seconds = sound.Position();
    shaderfx::WallDate(shaderInputs_.date);
    // The pointer is left out: a show plays, and records, the same whatever it does.
    musicChannel.SetMusic(sound.stream ? musicFile : "");
    shaderInputs_.music = &musicChannel;
    for (int slot = 0; slot < script2d::kLayerSlots; ++slot) {
        const RenderTarget& target = layers[slot].Target();
        layerPictures_[slot] = {layers[slot].name, target.IsReady() ? target.Texture() : 0u, target.Width(),
                                target.Height()};
    }
    shaderInputs_.layers = layerPictures_;
    shaderInputs_.layerCount = script2d::kLayerSlots;
}

void DemoEngine::RenderFrame()
{
    PrepareFrame();
    DrawFrame();
}

// The scenes reach the show time first (every update that fell due runs), then they are
// drawn: however slow the frames, the picture is the show time's, as a jump or a recording
// shows it there.
void DemoEngine::PrepareFrame()
{
    AdvanceScenes();
    ApplyValueTracks(sound.Position());
}

void DemoEngine::DrawFrame(Picture picture)
{
    ++framesDrawn_;
    PrepareShaderInputs();
    if (layersMode) {
        glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
        CaptureLayers();
    } else {
        SwitchLayersOff();
        CaptureGlow();
        glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
        RunPass2D(1, 16);
        RenderBandScene();
    }
    if (layersMode) {
        // Unseen, the picture laid over the screen only leaves its GL state for the next
        // captures: its pixels, which cost as much as a layer's capture, are not needed.
        std::optional<gl2d::PixelsUntouched> hidden;
        if (picture == Picture::unseen) hidden.emplace();
        DrawLayers();
        RunPass2D(0, 32);
    } else {
        DrawGlow();
        RunPass2D(17, 32);
    }
}

// Without layers, the scene is drawn into the depth buffer only, where the lights' probes
// look, and nothing is laid over it. What the picture laid over the screen leaves in the GL
// state reaches the next capture: with layers, it is drawn without touching a pixel of the
// screen. A shader object counts the frames it draws and may read the screen: with one, the
// whole frame is drawn.
void DemoEngine::DrawUnseenFrame()
{
    if (DrawsShaderObjects()) return DrawFrame();
    if (layersMode) return DrawFrame(Picture::unseen);
    ++framesDrawn_;
    SwitchLayersOff();
    CaptureGlow();
    glClear(GL_DEPTH_BUFFER_BIT);
    glColorMask(GL_FALSE, GL_FALSE, GL_FALSE, GL_FALSE);
    RenderBandScene();
    glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
}

// The current scene in the band between the black bars.
void DemoEngine::RenderBandScene()
{
    vekDefineViewRect(0.0f, bandOrigin, 800.0f, bandHeight, ViewAspect());
    vekRender();
}

void DemoEngine::AdvanceScenes() { AdvanceScenesTo(sound.Position()); }

// The scenes a frame updates and draws, each enabled in turn for `each`: every layer that
// takes part; without layers, the glow's scene, then the scene enabled after it.
template <typename Each>
void DemoEngine::ForEachDrawnScene(Each each)
{
    if (layersMode) {
        for (int slot = 0; slot < layerCount; ++slot) {
            if (!layers[slot].TakesPart()) continue;
            SelectLayerScene(layers[slot]);
            each();
        }
        return;
    }
    if (glowOn && GlowLayer().TakesPart()) {
        SelectLayerScene(GlowLayer());
        each();
    }
    each();
}

void DemoEngine::UpdateScenes()
{
    ForEachDrawnScene([] { vekUpdate(); });
}

void DemoEngine::RestLightsOfDrawnScenes()
{
    ForEachDrawnScene([] { vekRestLightProbes(); });
}

void DemoEngine::StepEffects()
{
    for (int slot = 0; slot < kDrawnFlashes; ++slot)
        if (flashEnabled[slot]) flashes[slot].Update();
    for (int slot = 0; slot < kUpdatedSkins; ++slot)
        if (skinEnabled[slot]) skins[slot].Update();
}

void DemoEngine::Shutdown()
{
    sound.Close();   // the music, or the clock that stands in for it
    vekKill();
    Release2DObjects();  // while the GL context is still there
}

// Flash slots 0 to 9, then skin slots fromSkin .. toSkin - 1, each when enabled.
void DemoEngine::RunPass2D(int fromSkin, int toSkin)
{
    for (int slot = 0; slot < kDrawnFlashes; ++slot)
        if (flashEnabled[slot]) flashes[slot].Draw();
    for (int slot = fromSkin; slot < toSkin; ++slot)
        if (skinEnabled[slot]) skins[slot].Draw(&shaderInputs_);
}

void DemoEngine::SwitchLayersOff()
{
    for (int slot = 0; slot < layerCount; ++slot) layers[slot].SwitchCapture(false);
}

void DemoEngine::SelectLayerScene(Object2D& layer)
{
    vekEnableScene(layer.SceneName());
    vekSetActiveCamera(layer.CameraName());
}

void DemoEngine::RenderLayerScene(Object2D& layer)
{
    SelectLayerScene(layer);
    vekDefineViewRect(0.0f, 0.0f, float(layer.TargetWidth()), float(layer.TargetHeight()), ViewAspect());
    vekRender();
}

void DemoEngine::CaptureLayers()
{
    for (int slot = 0; slot < layerCount; ++slot) {
        if (!layers[slot].Begin()) continue;
        RenderLayerScene(layers[slot]);
        layers[slot].End();
    }
}

void DemoEngine::DrawLayers()
{
    for (int slot = 0; slot < layerCount; ++slot) layers[slot].Draw();
}

void DemoEngine::CaptureGlow()
{
    Object2D& glow = GlowLayer();
    if (!glowOn || !glow.Begin()) return;
    // The rectangle goes to the glow scene's camera, so the scene is enabled first.
    RenderLayerScene(glow);
    glow.End();
}

void DemoEngine::DrawGlow()
{
    if (glowOn) GlowLayer().Draw();
}

// DemoEngine: reads the player's part of the project script, owns the music, the event
// list and the 2D objects, drives the 3D engine and composes every frame.
#pragma once

#include "layers2d/VEK_Object2D.h"
#include "layers2d/VEK_2D_Script.h"
#include "VEK_MusicChannel.h"
#include "VEK_CameraDrive.h"
#include "VEK_Events.h"
#include "VEK_ValueBindings.h"
#include "audio/VEK_SoundSys.h"
#include "tracks/VEK_TrackFile.h"
#include "tracks/VEK_TrackStore.h"

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

class LoadedScript;
class TiXmlDocument;
class TiXmlElement;

// Project settings (engineDEMO), as a script without them leaves them. Text fields include
// their terminating zero.
struct ProjectSettings {
    bool musicEnabled = false;
    char musicFile[39] = {};
    bool actionsLoad = false;   // FX entries are loaded...
    bool actionsFire = false;   // ...and fired; both follow loadactions
    bool interactive = false;
    char projectName[48] = {};
    float startTime = 0.0f;
    float bandOrigin = 0.0f;
    float bandHeight = 0.0f;
    std::string tracksFile;    // the value tracks (attribute tracks), empty for none
    tracks::RowClock rowClock; // bpm and rowsperbeat
};

class DemoEngine : public ProjectSettings {
public:
    // The project script the player reads, in the show's folder, and the log of what it
    // could not read in it.
    static constexpr const char* kProjectFile = "demotest.xml";
    static constexpr const char* kProjectLog = "demosys_XMLScriptError.LOG";
    // The pause between start-up's first frame and the music.
    static constexpr uint32_t kStartPauseMs = 2000;

    DemoEngine() = default;
    virtual ~DemoEngine() = default;
    DemoEngine(const DemoEngine&) = delete;
    DemoEngine& operator=(const DemoEngine&) = delete;

    // The readers below take the script loaded once (LoadedScript) and read their section
    // of it; given a path, they load that script for themselves.

    // Reads the project settings; what the script does not set (or a script that cannot
    // be read) is left at its default, whatever an earlier script set.
    void LoadProject(const LoadedScript& script);
    void LoadProject(const char* path);
    const char* ProjectName() const { return projectName; }
    // Starts the 3D engine on kProjectFile (it reads its section itself) and sets the 2D
    // objects up from the script.
    void Initialise(float width, float height, int colourBits, const LoadedScript& script);
    void Initialise(float width, float height, int colourBits);
    void SetLoop(bool loop);
    void StartMusic(unsigned fileOffset);
    void LoadEffects(const LoadedScript& script);
    void LoadEffects(const char* path);
    // The same from the script's text (the editor's unsaved script); false when it does
    // not parse, and the events are left as they were.
    bool LoadEffectsText(const std::string& text);
    // A frame is two steps: PrepareFrame brings the scenes to the show time (every update
    // due) and sets the values bound to tracks; DrawFrame draws it.
    void RenderFrame();
    void PrepareFrame();
    enum class Picture { drawn, unseen };
    void DrawFrame(Picture picture = Picture::drawn);
    // What a frame leaves for the frames after it (the layers' captures, the lights'
    // probes), without its picture: for show time run unseen before a frame is shown.
    void DrawUnseenFrame();
    uint64_t FramesDrawn() const { return framesDrawn_; }
    // Counts the readings of the script's 2D objects and scenes (not of its events alone).
    uint64_t ScriptReadings() const { return scriptReadings_; }
    // A shader object is on: it counts the frames it draws and may draw over its last one.
    bool DrawsShaderObjects() const;
    // A layer or the glow captures the frames: each capture is drawn over what the ones
    // before it left (trails, the radial blur).
    bool CapturesFrames() const { return layersMode || glowOn; }
    float ViewAspect() const;
    // What RenderFrame does to the 3D scenes before it draws them (every update due, in
    // the order the frame draws them), without drawing anything: a frame of show time that
    // is run but not shown. The updates that fell due after the time of an event due now
    // that reaches them wait for the event (DueEventStart).
    void AdvanceScenes();
    // The same with only the updates due by showSeconds (behind the music's position): the
    // scenes stand where they should when something changes at that time between passes
    // (a key of the key track).
    void AdvanceScenesTo(float showSeconds);
    // Before drawing show time run unseen: the lights of the scenes drawn now kept what
    // frames of another time probed (before a rewind, or when the show loaded), which could
    // hold a lamp's blocklight up for the whole warm-up; they start it as seen instead, as
    // a straight run most often has them. Scenes not drawn now keep theirs, as a straight
    // run's do.
    void RestLightsOfDrawnScenes();
    void UpdateFrame();
    void RunTimeline(const unsigned char* keys);
    void StepEffects();
    bool CheckMusic();
    // Music was asked for but cannot be played: the show runs on the clock and ends this
    // long after its last event (unless it loops).
    bool MusicMissing() const;
    float LastEventSeconds() const;
    static constexpr float kMissingMusicTailSeconds = 5.0f;
    void Shutdown();

    // Run-time state.
    int updateRate = 0;              // update ticks per second
    unsigned char flashEnabled[10] = {};
    unsigned char skinEnabled[33] = {};
    int layerCount = 0;
    bool layersMode = false;
    bool glowOn = false;
    unsigned char selectedLayer = 0;
    char currentScene[16] = {};
    char currentCamera[16] = {};
    bool emitterSwitch = false;
    bool radialSwitch = false;
    float layerBlur = 0.0f;
    float layerStrength = 0.0f;
    int showRestarts = 0;            // times "Show Loop" started the show over

    // 2D objects. Events find them by name (FindObject2D) and start them; slots 0 to 9
    // of the flashes and 0 to 30 of the skins are updated, each when its enable byte is set.
    static constexpr int kDrawnFlashes = 10;
    static constexpr int kUpdatedSkins = 31;
    static constexpr int kGlowLayer = script2d::kGlowLayer;
    Object2D flashes[script2d::kFlashSlots];
    Object2D skins[script2d::kSkinSlots];
    Object2D layers[script2d::kLayerSlots];   // slot 16 is the glow layer
    Object2D& GlowLayer() { return layers[kGlowLayer]; }
    script2d::Slots Slots2D() { return {flashes, skins, layers}; }
    // Runs the engine2D reader on the script; keeps the layer count when it cannot be read.
    void Read2DObjects(const LoadedScript& script);

    // The music (the show's clock) and the timed events.
    SoundSystem sound;
    // The music as shader layers see it, analysed from the music file at the frame's time.
    MusicChannel musicChannel;
    // Builds every shader object's file again (it was saved). A shader that no longer
    // builds keeps its last good program; its problems ("FILE:LINE: error: text") come back
    // and the first stays in shaderProblem until a rebuild succeeds.
    std::vector<std::string> RebuildShaders();
    std::string shaderProblem;
    EventList events;
    // The events fired since the show last ran from its start that reach what drawn frames
    // leave (every event but a flash's or skin's without a shader), each with the show
    // time it fired at: two runs that fired the same leave the scenes, lights and layers
    // alike, whatever flashes and skins did.
    struct FiredEvent {
        float at;
        EventRecord event;
        bool operator==(const FiredEvent& other) const;
    };
    std::vector<FiredEvent> firedReaching;

    // The value tracks of the show, read from tracksFile by LoadProject, and what was read
    // from it (for writing it back). Values that name a track follow it while the show plays.
    tracks::TrackStore valueTracks;
    tracks::TrackFile valueTrackFile;
    // The index of the track a value of the script names; a name the tracks lack is added
    // (it reads 0 until keys are set) and said once on standard error.
    int TrackForValue(std::string_view name);
    // Sets every value bound to a track for the show time (RenderFrame does, at the music's
    // position).
    void ApplyValueTracks(double showSeconds);
    // Moves the music and the event list to the start time (clamped by the music).
    void SeekToStart();
    // F9: reads the 2D objects and the 3D scenes again and restarts the music and events.
    void ReloadShow();
    // Takes the show's state back to where a run stands when its music starts: every 2D
    // object off, the frame composition, switches and names as Initialise leaves them,
    // every event re-armed and every emitter the events name running again. The music,
    // the 3D animation and the update rate are left as they are.
    void RewindShow();
    // The 2D part of that: every flash, skin and layer off, the switches and names as
    // Initialise leaves them, the hold clock as at a start.
    void Reset2DState();
    // Reads the script again after it changed on disk: the 2D objects, the 3D scenes (with
    // restartEngine the engine starts anew, so changed scene files are converted and
    // loaded again) and the events, leaving the music alone. A script that does not parse
    // changes nothing: the reason goes to the player's script-error log and into `error`.
    bool ReloadScript(bool restartEngine, std::string& error);
    // Reads the script again after only it changed on disk, when it differs from the script
    // read last only in its events (the FX entries): they are read, and the 2D objects,
    // tracks and scenes are left as they stand (true). Otherwise nothing is read (false).
    bool ReloadEventsOnly();
    // Starts the 3D engine anew on the script's scenes, as at start-up: every animation,
    // camera and emitter back at its first frame, one frame drawn and the start pause run
    // (the clock moves on by it).
    void RestartScenes();

private:
    void ApplyProjectAttributes(const TiXmlElement& section);
    void RememberScript(const LoadedScript& script);
    std::string scriptOutsideEvents_;   // the script read last, printed without its events
    uint64_t scriptReadings_ = 0;
    void LoadValueTracks();
    void ReportTrackProblems(const std::vector<tracks::Problem>& problems) const;
    void BindObjectValues(const script2d::Script& script);
    void BindEngineValues(const LoadedScript& script);
    void BindLayerAlphas(Object2D& layer, const float* p, const unsigned short* trackOf);
    void BindRadialAlphas(Object2D& layer, const float* p, const unsigned short* trackOf);
    void ReadEffects(const TiXmlDocument& document, const char* path);
    void SetUp2DAreas();
    void SetUpGlowLayer();
    void Release2DObjects();
    void RunPass2D(int fromSkin, int toSkin);
    void RenderBandScene();
    bool ReachesDrawnFrames(const EventRecord& event) const;
    template <typename Each>
    void ForEachDrawnScene(Each each);
    void UpdateScenes();
    float DueEventStart() const;
    uint64_t framesDrawn_ = 0;
    // What the shader objects drawn this frame read: the show time, the date, the music
    // and the layers' pictures.
    void PrepareShaderInputs();
    shaderfx::FrameInputs shaderInputs_;
    shaderfx::LayerPicture layerPictures_[script2d::kLayerSlots];
    void SwitchLayersOff();
    void CaptureLayers();
    void DrawLayers();
    void CaptureGlow();
    void DrawGlow();
    void SelectLayerScene(Object2D& layer);
    void RenderLayerScene(Object2D& layer);
    // Applying the event fired last; false when its target was not found.
    bool Apply3DEvent();
    bool Apply2DEvent();
    bool StartFaderEvent(Object2D* slots, int last, unsigned char* enabled, bool skinRule);

    ValueBindings scriptBindings_;   // what the engine2D section binds
    ValueBindings bindings_;         // those, as the events fired so far changed them
    // A value of a scene's camera, light or material that follows a track (set through the
    // engine's vekSetValue).
    struct EngineBinding {
        std::string scene, thing;
        int value;
        int track;
    };
    std::vector<EngineBinding> engineBindings_;
    std::vector<CameraDrive> cameraDrives_;
    bool valueTracksRead_ = true;   // no tracks file, or it was read
};

// The show's value tracks: reading the tracks file the project names, binding the values
// of the 2D objects that name a track, and setting them for the time of each drawn frame.
#include "VEK_DemoEngine.h"

#include "VEK_ScriptDocument.h"
#include "VEK_ScriptNumber.h"
#include "layers2d/VEK_2D_Text.h"
#include "vekEngineFW.h"
#include "vekPlatform.h"

#include <tinyxml.h>

#include <cstdio>
#include <cstring>

namespace {
// The values of a scene that may follow a track: an attribute of the scene's camera, light,
// material or object element (part empty), or of that element's first child named part.
// The scene's own framespeed is bound apart.
struct EngineValue {
    const char* kind;
    const char* part;
    const char* attribute;
    int value;
};
constexpr EngineValue kEngineValues[] = {
    {"camera", "", "fov", VEK_VALUE_CAMERA_FOV},
    {"camera", "fogosity", "start", VEK_VALUE_FOG_START},
    {"camera", "fogosity", "end", VEK_VALUE_FOG_END},
    {"camera", "fogosity", "density", VEK_VALUE_FOG_DENSITY},
    {"camera", "fogosity", "r", VEK_VALUE_FOG_RED},
    {"camera", "fogosity", "g", VEK_VALUE_FOG_GREEN},
    {"camera", "fogosity", "b", VEK_VALUE_FOG_BLUE},
    {"light", "ambient", "r", VEK_VALUE_LIGHT_RED},
    {"light", "ambient", "g", VEK_VALUE_LIGHT_GREEN},
    {"light", "ambient", "b", VEK_VALUE_LIGHT_BLUE},
    {"material", "diffuse", "r", VEK_VALUE_MATERIAL_RED},
    {"material", "diffuse", "g", VEK_VALUE_MATERIAL_GREEN},
    {"material", "diffuse", "b", VEK_VALUE_MATERIAL_BLUE},
    {"material", "", "opacity", VEK_VALUE_MATERIAL_ALPHA},
    {"object", "particle", "gx", VEK_VALUE_EMITTER_GX},
    {"object", "particle", "gy", VEK_VALUE_EMITTER_GY},
    {"object", "particle", "gz", VEK_VALUE_EMITTER_GZ},
};
}  // namespace

void DemoEngine::LoadValueTracks()
{
    // Keys set while the show plays are the maker's: a script read again keeps them.
    if (valueTracks.Edited()) {
        valueTracks.clock = rowClock;
        return;
    }
    valueTracks = tracks::TrackStore{};
    valueTrackFile = tracks::TrackFile{};
    valueTracksRead_ = true;
    if (!tracksFile.empty()) {
        std::vector<tracks::Problem> problems;
        valueTracksRead_ = valueTrackFile.Load(tracksFile, valueTracks, problems);
        ReportTrackProblems(problems);
    }
    valueTracks.clock = rowClock;
}

// One message for the file, naming its first problem; every problem on standard error.
void DemoEngine::ReportTrackProblems(const std::vector<tracks::Problem>& problems) const
{
    if (problems.empty()) return;
    for (const tracks::Problem& problem : problems)
        std::fprintf(stderr, "%s\n", tracks::FormatProblem(tracksFile, problem).c_str());
    std::string text = "The value tracks " + tracksFile + ": " + tracks::FormatProblem(tracksFile, problems.front());
    if (problems.size() > 1) text += " (and " + std::to_string(problems.size() - 1) + " more on standard error)";
    plat::ShowMessage(text2d::kScriptCaption, text.c_str());
}

// The value is bound to a track without keys when the file lacks it: the first key the
// editor (or a sync-tracker editor) sets on it moves the value at once, without binding anew.
int DemoEngine::TrackForValue(std::string_view name)
{
    const int track = valueTracks.TrackIndex(name);
    if (track != tracks::TrackStore::kNoTrack) return track;
    // A file that could not be read has been reported once; its tracks are not named again.
    if (valueTracksRead_)
        std::fprintf(stderr, "%s: the value track \"%.*s\" is not in %s; the value is 0\n", kProjectFile,
                     int(name.size()), name.data(), tracksFile.empty() ? "the show (no tracks file)" : tracksFile.c_str());
    return valueTracks.AddBoundTrack(name);
}

void DemoEngine::BindObjectValues(const script2d::Script& script)
{
    using script2d::Bound;
    using script2d::Kind;
    scriptBindings_.Clear();
    for (const script2d::ObjectSetup& setup : script.objects) {
        Object2D* object = nullptr;
        unsigned char* enabled = nullptr;
        switch (setup.kind) {
        case Kind::flash:
            object = &flashes[setup.slot];
            if (setup.slot < kDrawnFlashes) enabled = &flashEnabled[setup.slot];
            break;
        case Kind::skin:
        case Kind::shader:   // a shader object is drawn in a skin slot
            object = &skins[setup.slot];
            enabled = &skinEnabled[setup.slot];
            break;
        case Kind::layer:
            // A later element for the same slot replaces an earlier one, bindings too.
            object = &layers[setup.slot];
            scriptBindings_.Unbind(*object, Bound::blur);
            scriptBindings_.Unbind(*object, Bound::strength);
            break;
        case Kind::ignored: continue;
        }
        if (setup.hasAlpha && setup.kind != Kind::layer)
            scriptBindings_.Bind({object, enabled, Bound::alpha, tracks::TrackStore::kNoTrack, setup.alpha});
        for (const script2d::TrackName& named : setup.trackNames)
            scriptBindings_.Bind({object, enabled, named.value, TrackForValue(named.track), 0.0f, named.uniform});
    }
    bindings_ = scriptBindings_;
}

void DemoEngine::BindEngineValues(const LoadedScript& script)
{
    engineBindings_.clear();
    cameraDrives_.clear();
    if (script.Error()) return;
    const TiXmlElement* root = script.Document().FirstChildElement("demoproject");
    const TiXmlElement* section = root ? root->FirstChildElement("engine3D") : nullptr;
    if (!section) return;
    for (const TiXmlElement* scene = section->FirstChildElement("scene"); scene; scene = scene->NextSiblingElement("scene")) {
        const char* sceneName = scene->Attribute("name");
        if (!sceneName) continue;
        if (const std::string_view name = ScriptTrackName(scene->Attribute("framespeed")); !name.empty())
            engineBindings_.push_back({sceneName, sceneName, VEK_VALUE_FRAME_SPEED, TrackForValue(name)});
        for (const TiXmlElement* thing = scene->FirstChildElement(); thing; thing = thing->NextSiblingElement()) {
            const char* thingName = thing->Attribute("name");
            if (!thingName) continue;
            const TiXmlElement* drive = std::strcmp(thing->Value(), "camera") == 0 ? thing->FirstChildElement("drive") : nullptr;
            if (drive) {
                CameraDrive driven;
                driven.scene = sceneName;
                driven.camera = thingName;
                driven.Read(*drive, [this](std::string_view name) { return TrackForValue(name); });
                cameraDrives_.push_back(std::move(driven));
            }
            for (const EngineValue& entry : kEngineValues) {
                if (std::strcmp(thing->Value(), entry.kind) != 0) continue;
                const TiXmlElement* holder = *entry.part ? thing->FirstChildElement(entry.part) : thing;
                const std::string_view name = holder ? ScriptTrackName(holder->Attribute(entry.attribute)) : std::string_view();
                if (!name.empty()) engineBindings_.push_back({sceneName, thingName, entry.value, TrackForValue(name)});
            }
        }
    }
}

void DemoEngine::ApplyValueTracks(double showSeconds)
{
    bindings_.Apply(valueTracks, showSeconds);
    for (const EngineBinding& binding : engineBindings_)
        vekSetValue(binding.scene.c_str(), binding.thing.c_str(), binding.value,
                    valueTracks.Value(binding.track, showSeconds));
    for (const CameraDrive& drive : cameraDrives_)
        drive.ForEachValue(valueTracks, showSeconds, [&](int value, float number) {
            vekSetValue(drive.scene.c_str(), drive.camera.c_str(), value, number);
        });
}

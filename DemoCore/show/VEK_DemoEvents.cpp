// The timed events of the show: reading the FX entries of the project script and
// applying, once per frame, the event whose start the music has reached.
#include "VEK_DemoEngine.h"

#include "VEK_ScriptDocument.h"
#include "VEK_ScriptLog.h"
#include "VEK_ScriptNumber.h"
#include "VEK_Text.h"
#include "vekEngineFW.h"
#include "vekPlatform.h"

#include <tinyxml.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <iterator>
#include <limits>

namespace {
constexpr float kUnset = -69.0f;   // a parameter that no attribute gave

// Slots that events address by name.
constexpr int kLastEventFlash = 5;
constexpr int kLastEventSkin = 30;
constexpr int kLastEventLayer = 5;

struct NamedCode {
    const char* name;
    unsigned char code;
};
constexpr NamedCode k2DClasses[] = {
    {"flash", EventCode::kFlash}, {"skin", EventCode::kSkin},     {"layer", EventCode::kLayer},
    {"glow", EventCode::kGlow},   {"radial", EventCode::kRadial}, {"r2txt", EventCode::kR2txt},
    {"shader", EventCode::kSkin},   // a shader object sits in a skin slot and is switched like one
};

// Attributes that fill the parameter record, in the order they are applied: a later
// one overwrites an earlier one that fills the same parameter.
struct ParameterAttribute {
    const char* attribute;
    int parameter;
    bool integer;   // read as an integer, stored as a float
};
constexpr ParameterAttribute kCommonParameters[] = {
    {"fadein", 0, false}, {"fadeout", 1, false}, {"blendfunc", 2, true},
    {"maxalpha", 3, false}, {"blur", 0, false}, {"strenght", 1, false},
};
constexpr ParameterAttribute kRadialParameters[] = {
    {"alphamax", 0, false},  {"alphamin", 1, false}, {"passes", 2, false},  {"power", 3, false},
    {"usemotion", 4, false}, {"motionx", 5, false},  {"motiony", 6, false}, {"motiongen", 7, false},
    {"motioncx", 8, false},  {"motioncy", 9, false},
};

// Fills the parameters the element gives, and with each whether it names a value track
// (1 + its index) or is a number (0).
template <std::size_t N>
void FillParameters(const TiXmlElement& element, const ParameterAttribute (&table)[N], float* parameters,
                    unsigned short* trackOf, DemoEngine& demo)
{
    for (const ParameterAttribute& entry : table) {
        const char* value = element.Attribute(entry.attribute);
        if (!value) continue;
        parameters[entry.parameter] = entry.integer ? float(ScriptInt(value)) : ScriptFloat(value);
        const std::string_view name = ScriptTrackName(value);
        const int track = name.empty() ? tracks::TrackStore::kNoTrack : demo.TrackForValue(name);
        trackOf[entry.parameter] = track >= 0 && track < 0xFFFF ? static_cast<unsigned short>(track + 1) : 0;
    }
}

bool Find2DClass(const char* text, unsigned char& code)
{
    for (const NamedCode& entry : k2DClasses)
        if (text && std::strcmp(text, entry.name) == 0) {
            code = entry.code;
            return true;
        }
    return false;
}

float AttributeSeconds(const TiXmlElement& element, const char* name, float fallback)
{
    const char* value = element.Attribute(name);
    return value ? ScriptFloat(value) : fallback;
}
// Glow and r2txt act on fixed targets; every other event finds its target by name.
bool NeedsName(unsigned char eventType, unsigned char eventClass)
{
    return eventType == EventCode::kType3D || (eventClass != EventCode::kGlow && eventClass != EventCode::kR2txt);
}

bool HasName(const TiXmlElement& element)
{
    const char* name = element.Attribute("name");
    return name && *name;
}
}  // namespace

void DemoEngine::LoadEffects(const char* path)
{
    if (!actionsLoad) return;   // the script is not even read
    LoadEffects(LoadedScript(path));
}

void DemoEngine::LoadEffects(const LoadedScript& script)
{
    if (!actionsLoad) return;
    events.Reset();
    if (script.Error()) {
        WriteScriptErrorLog(kProjectLog, script.Error(), script.ErrorRow(), script.ErrorColumn());
        return;
    }
    ReadEffects(script.Document(), script.Path().c_str());
}

bool DemoEngine::LoadEffectsText(const std::string& text)
{
    TiXmlDocument document;
    if (ParseScriptText(document, text)) return false;
    if (!actionsLoad) return true;
    events.Reset();
    ReadEffects(document, kProjectFile);
    return true;
}

void DemoEngine::ReadEffects(const TiXmlDocument& document, const char* path)
{
    const TiXmlElement* root = document.FirstChildElement("demoproject");
    const TiXmlElement* section = root ? root->FirstChildElement("engineDEMO") : nullptr;
    if (!section) return;

    // Attributes an element does not give keep the values of the element before it.
    float parameters[EventList::kParameterCount] = {};
    unsigned short parameterTracks[EventList::kParameterCount] = {};
    int unknownClasses = 0;
    int nameless = 0;
    for (const TiXmlElement* fx = section->FirstChildElement("FX"); fx; fx = fx->NextSiblingElement("FX")) {
        FillParameters(*fx, kCommonParameters, parameters, parameterTracks, *this);
        const char* type = fx->Attribute("type");
        const char* className = fx->Attribute("class");
        unsigned char eventType = 0;
        unsigned char eventClass = 0;
        if (type && std::strcmp(type, "2d") == 0) {
            if (!Find2DClass(className, eventClass)) {
                ++unknownClasses;
                continue;
            }
            if (eventClass == EventCode::kRadial) FillParameters(*fx, kRadialParameters, parameters, parameterTracks, *this);
            eventType = EventCode::kType2D;
        } else if (type && std::strcmp(type, "3d") == 0) {
            // Only "hitcam" has a meaning of its own; any other class acts as none.
            eventClass = className && std::strcmp(className, "hitcam") == 0 ? EventCode::kHitcam : EventCode::kNone;
            eventType = EventCode::kType3D;
        } else {
            continue;
        }
        if (NeedsName(eventType, eventClass) && !HasName(*fx)) {
            ++nameless;   // it would act on the first slot nobody named
            continue;
        }
        const float start = AttributeSeconds(*fx, "start", 0.0f);
        const float end = AttributeSeconds(*fx, "end", start);   // no end: no hold
        events.Append(eventType, eventClass, start, end, fx->Attribute("name"), parameters, parameterTracks);
    }
    if (unknownClasses > 0)
        std::fprintf(stderr, "%s: %d FX element(s) of type \"2d\" with an unknown class were skipped.\n", path,
                     unknownClasses);
    if (nameless > 0)
        std::fprintf(stderr, "%s: %d FX element(s) without a name were skipped.\n", path, nameless);
    if (events.Dropped() > 0) {
        char text[160];
        std::snprintf(text, sizeof text, "%s holds more than %d FX events: the last %d are not played.", path,
                      EventList::kCapacity, events.Dropped());
        plat::ShowMessage("XML parser", text);
    }
}

void DemoEngine::UpdateFrame()
{
    if (!actionsFire) return;
    if (!events.Fire(sound.Position())) return;
    const EventRecord& fired = events.entries[events.current];
    if (ReachesDrawnFrames(fired)) firedReaching.push_back({sound.Position(), fired});
    // An event whose target is not found stays unmarked; the cursor has moved on anyway.
    const bool applied = events.CurrentType() == EventCode::kType3D ? Apply3DEvent() : Apply2DEvent();
    if (applied) events.MarkFired();
}

// A flash or skin is drawn over the finished picture (no depth, nothing captured): only a
// shader object keeps something of the frames it draws.
bool DemoEngine::ReachesDrawnFrames(const EventRecord& event) const
{
    if (event.type != EventCode::kType2D) return true;
    const Object2D* slots = nullptr;
    int last = 0;
    if (event.eventClass == EventCode::kFlash) slots = flashes, last = kLastEventFlash;
    else if (event.eventClass == EventCode::kSkin) slots = skins, last = kLastEventSkin;
    else return true;
    const int slot = FindObject2D(slots, 0, last, event.name);
    return slot >= 0 && slots[slot].shader;
}

namespace {
// A 3D event, or a layer or glow switch (which changes the scenes a frame updates), starts
// what the scenes' next updates move; flashes, skins and the radial blur's settings do not.
bool ReachesSceneUpdates(const EventRecord& event)
{
    if (event.type == EventCode::kType3D) return true;
    return event.eventClass == EventCode::kLayer || event.eventClass == EventCode::kGlow ||
           event.eventClass == EventCode::kR2txt;
}

// The engine clock's milliseconds since a time `late` seconds ago. On the virtual clock its
// counter reads microseconds, so the millisecond that time fell in is found exactly.
unsigned MillisecondsSince(float late)
{
    if (!plat::IsVirtualClock()) return unsigned(std::lround(double(late) * 1000.0));
    const double nowMicros = double(plat::PerfCounter()) * 1e6 / double(plat::PerfFrequency());
    const double thenMicros = std::max(0.0, nowMicros - double(late) * 1e6);
    const uint32_t thenTick = uint32_t(uint64_t(std::floor(thenMicros / 1000.0)));
    return plat::TickCount() - thenTick;
}
}  // namespace

// The event due now fires after this frame's updates. Those that fell due after its time
// wait for it, so that a scene, camera or region it starts gets them at any frame rate, as a
// recording's finer passes give them: without the wait, which updates the old scene took
// depended on how far past the event's time the frame fell. Events fire one a frame, so one
// that is long due waits behind others due at once: it holds nothing back, or the scenes
// would stand still while a row of them fires.
float DemoEngine::DueEventStart() const
{
    constexpr float kLongestHeldSeconds = 0.1f;
    const float never = std::numeric_limits<float>::infinity();
    if (!actionsFire || events.cursor >= events.count) return never;
    const EventRecord& next = events.entries[events.cursor];
    if (!ReachesSceneUpdates(next) || sound.Position() - next.start > kLongestHeldSeconds) return never;
    return next.start;
}

void DemoEngine::AdvanceScenesTo(float showSeconds)
{
    const float late = sound.Position() - std::min(showSeconds, DueEventStart());
    if (late > 0.0f) vekHoldUpdates(MillisecondsSince(late));
    UpdateScenes();
    vekReleaseUpdates();
}

bool DemoEngine::DrawsShaderObjects() const
{
    for (int slot = 0; slot < kDrawnFlashes; ++slot)
        if (flashEnabled[slot] && flashes[slot].shader) return true;
    for (int slot = 0; slot < kUpdatedSkins; ++slot)
        if (skinEnabled[slot] && skins[slot].shader) return true;
    return false;
}

bool DemoEngine::FiredEvent::operator==(const FiredEvent& other) const
{
    const EventRecord& a = event;
    const EventRecord& b = other.event;
    return at == other.at && a.start == b.start && a.end == b.end && a.type == b.type && a.eventClass == b.eventClass &&
           std::strncmp(a.name, b.name, sizeof a.name) == 0 &&
           std::equal(std::begin(a.parameters), std::end(a.parameters), std::begin(b.parameters)) &&
           std::equal(std::begin(a.parameterTracks), std::end(a.parameterTracks), std::begin(b.parameterTracks));
}

bool DemoEngine::Apply3DEvent()
{
    const char* name = events.CurrentName();
    switch (vekGetThingType(name)) {
    case VEK_THING_SCENE:
        CopyText(currentScene, name);
        if (glowOn) GlowLayer().SetSceneName(name);
        vekEnableScene(name);
        break;
    case VEK_THING_CAMERA:
        if (events.CurrentClass() == EventCode::kHitcam) {
            vekEnableCameraHit();
        } else {
            CopyText(currentCamera, name);
            if (glowOn) GlowLayer().SetCameraName(name);
            vekSetActiveCamera(name);
        }
        break;
    case VEK_THING_EMITTER:
        emitterSwitch = !emitterSwitch;
        vekEnableEmitter(name, emitterSwitch);
        break;
    case VEK_THING_CONTROLLER: vekEnableAnimRegion(name); break;
    default: return false;
    }
    return true;
}

bool DemoEngine::Apply2DEvent()
{
    const char* name = events.CurrentName();
    const float* p = events.CurrentParameters();
    switch (events.CurrentClass()) {
    case EventCode::kFlash: return StartFaderEvent(flashes, kLastEventFlash, flashEnabled, false);
    case EventCode::kSkin: return StartFaderEvent(skins, kLastEventSkin, skinEnabled, true);
    case EventCode::kLayer: {
        const int slot = FindObject2D(layers, 0, kLastEventLayer, name);
        if (slot < 0) return false;
        Object2D& layer = layers[slot];
        layersMode = !layersMode;
        layer.SetCameraName(currentCamera);
        layer.SetSceneName(currentScene);
        BindLayerAlphas(layer, p, events.CurrentParameterTracks());
        if (p[2] != 0.0f) layer.SetBlendMode(int(p[2]));
        if (p[3] != 0.0f) layer.SetMaxAlpha(p[3]);
        layer.ToggleLayer();
        layer.Start();
        selectedLayer = static_cast<unsigned char>(slot);
        break;
    }
    case EventCode::kGlow: {
        Object2D& glow = GlowLayer();
        glow.SetCameraName(currentCamera);
        glow.SetSceneName(currentScene);
        glow.ToggleLayer();
        glow.Start();
        BindLayerAlphas(glow, p, events.CurrentParameterTracks());
        glowOn = !glowOn;
        break;
    }
    case EventCode::kRadial: {
        const int slot = FindObject2D(layers, 0, kLastEventLayer, name);
        if (slot < 0) return false;
        Object2D& layer = layers[slot];
        layer.SetCameraName(currentCamera);
        layer.SetSceneName(currentScene);
        if (p[0] != kUnset) {
            layer.Target().SetRadial(p[0], p[1], int(p[2]));
            layer.Target().SetRadialOn(false);
            BindRadialAlphas(layer, p, events.CurrentParameterTracks());
        }
        selectedLayer = static_cast<unsigned char>(slot);
        break;
    }
    case EventCode::kR2txt: layersMode = !layersMode; break;
    default: return false;
    }
    return true;
}

// The blur and strength a layer or glow event gives: numbers (both not 0, as ever) set
// them; a value that names a track binds it, the other then set when it is not 0.
void DemoEngine::BindLayerAlphas(Object2D& layer, const float* p, const unsigned short* trackOf)
{
    using script2d::Bound;
    if (trackOf[0] == 0 && trackOf[1] == 0) {
        if (p[0] == kUnset || p[0] == 0.0f || p[1] == 0.0f) return;
        layer.Target().SetAlphas(p[0], p[1]);
        bindings_.Unbind(layer, Bound::blur);
        bindings_.Unbind(layer, Bound::strength);
        return;
    }
    const Bound values[2] = {Bound::blur, Bound::strength};
    for (int i = 0; i < 2; ++i) {
        if (trackOf[i] != 0) {
            bindings_.Bind({&layer, nullptr, values[i], trackOf[i] - 1, 0.0f});
        } else if (p[i] != 0.0f) {
            bindings_.Unbind(layer, values[i]);
            (i == 0 ? layer.Target().blur : layer.Target().strength) = p[i];
        }
    }
}

// A radial event's alphas: either naming a track, the layer's radial blur follows it (and
// the other alpha's number) from now on; both numbers end such a hold.
void DemoEngine::BindRadialAlphas(Object2D& layer, const float* p, const unsigned short* trackOf)
{
    if (trackOf[0] == 0 && trackOf[1] == 0) {
        bindings_.UnbindRadial(layer);
        return;
    }
    RadialBinding binding;
    binding.layer = &layer;
    binding.highTrack = trackOf[0] != 0 ? trackOf[0] - 1 : tracks::TrackStore::kNoTrack;
    binding.lowTrack = trackOf[1] != 0 ? trackOf[1] - 1 : tracks::TrackStore::kNoTrack;
    binding.high = p[0];
    binding.low = p[1];
    binding.passes = int(p[2]);
    bindings_.BindRadial(binding);
}

// A flash or skin event: finds the slot named by the event among slots 0 .. last and
// starts it with the event's speeds, blend mode, maximum alpha and hold time.
bool DemoEngine::StartFaderEvent(Object2D* slots, int last, unsigned char* enabled, bool skinRule)
{
    const int slot = FindObject2D(slots, 0, last, events.CurrentName());
    if (slot < 0) return false;
    const float* p = events.CurrentParameters();
    Object2D& object = slots[slot];
    if (p[0] != kUnset) {
        if (p[0] != 0.0f && p[1] != 0.0f) {
            object.SetFadeInSpeed(p[0]);
            object.SetFadeOutSpeed(p[1]);
        }
        if (p[2] != kUnset) object.SetBlendMode(int(p[2]));
        // A skin takes the maximum alpha even when the event gave none (it is then 0).
        if (skinRule ? p[3] != kUnset : p[3] != 0.0f) object.SetMaxAlpha(p[3]);
    }
    object.SetHoldTime(events.CurrentDuration());
    object.Start();
    enabled[slot] = 1;
    return true;
}

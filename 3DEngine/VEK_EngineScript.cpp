/*
 * Applies one scene element of the project script to a loaded scene. Scene-wide values and an
 * optional camera file come first, then camera, light, material and object elements, each matched
 * by name to a record the scene already holds. A Reader wraps one element together with the record
 * it configures; it converts attributes with ScriptNumber, reports the values it takes through
 * options.trace when set, and writes a ScriptLog line for each missing required attribute or
 * unknown name. Absent attributes leave fields as they were. With options.applyEffects unset, GL
 * spot calls, flare loading, alpha merging, transparency partitioning and particle packing are
 * skipped, so only the records change.
 */
#include "VEK_EngineScript.h"

#include "VEK_SceneValues.h"
#include "vekEngineFW.h"

#include "VEK_Camera.h"
#include "VEK_Fog.h"
#include "VEK_Flares.h"
#include "VEK_Lights.h"
#include "VEK_Particle_Emit.h"
#include "VEK_RecordedCameras.h"
#include "VEK_ScriptNumber.h"
#include "VEK_Transparency.h"
#include "VEK_LogFile.h"
#include "VEK_Scene.h"
#include "VEK_SceneValues.h"
#include "VEK_Textures.h"
#include "vekEngineFW.h"

#include <GL/gl.h>
#include <tinyxml.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <type_traits>

void ScriptLog::line(const std::string& text)
{
    ++lines_;
    // With a sink set, each line goes to the sink alone, though lines_ still counts it.
    if (sink_) return sink_(text);
    // The first line replaces the log file and later lines append, so each log starts fresh. The
    // file is opened and closed again for every line.
    std::FILE* file = logfile::Open(fileName_, lines_ == 1 ? logfile::Opening::replace : logfile::Opening::append);
    // A file that cannot be opened drops the line without a message.
    if (!file) return;
    logfile::Print(file, "%s\n", text);
    std::fclose(file);
}

namespace {

constexpr int kDefaultMaxParts = 100;   // a particle element without maxparts

// Text forms for reports: a bool shows as on or off, a float by %g (1.5f gives "1.5"), and other
// types by std::to_string.
std::string Shown(bool value) { return value ? "on" : "off"; }
std::string Shown(float value)
{
    char text[32];
    std::snprintf(text, sizeof text, "%g", double(value));
    return text;
}
template <typename T>
std::string Shown(T value) { return std::to_string(value); }

// Values as one text, separated by blanks.
template <typename... T>
std::string Shown(T... values)
{
    // Every value after the first gets a blank before it: Shown(1.0f, 0.5f, 0.25f) gives "1 0.5
    // 0.25".
    std::string text;
    ((text += (text.empty() ? "" : " ") + Shown(values)), ...);
    return text;
}

// "name value, name value, ...".
std::string Fields(std::initializer_list<std::pair<const char*, std::string>> fields)
{
    // Example: {{"x", "0"}, {"y", "2"}} gives "x 0, y 2".
    std::string text;
    for (const auto& [name, value] : fields) text += (text.empty() ? "" : ", ") + std::string(name) + " " + value;
    return text;
}

std::string FogModeName(GLenum mode)
{
    switch (mode) {
    case GL_LINEAR: return "GL_LINEAR";
    case GL_EXP: return "GL_EXP";
    case GL_EXP2: return "GL_EXP2";
    // Any other mode is shown by its number.
    default: return Shown(int(mode));
    }
}

// Reads one element's attributes for one record and reports what it sets.
class Reader {
public:
    // The scene, element, record, log and options are held by reference and must outlive the
    // reader; only the label is copied.
    Reader(Scene& scene, const TiXmlElement& element, const Thing& record, std::string label, ScriptLog& log,
           const ScriptOptions& options)
        : scene_(scene), element_(element), record_(record), label_(std::move(label)), log_(log), options_(options)
    {
    }
    // Null when the element lacks the attribute.
    const char* text(const char* key) const { return element_.Attribute(key); }
    bool has(const char* key) const { return text(key) != nullptr; }
    void report(const char* key, const std::string& value) const
    {
        if (options_.trace) options_.trace(record_, key, value);
    }
    // Converts the attribute into field when it is given (see ScriptNumber).
    template <typename T>
    bool read(const char* key, T& field) const
    {
        const char* value = text(key);
        // An absent attribute leaves field untouched, so the caller's default or the record's
        // current value stands.
        if (!value) return false;
        field = ScriptNumber<T>(value);
        return true;
    }
    // read, and report the value taken.
    template <typename T>
    bool number(const char* key, T& field) const
    {
        if (!read(key, field)) return false;
        report(key, Shown(field));
        return true;
    }
    // True when every key is given; otherwise one line per missing key.
    bool required(std::initializer_list<const char*> keys) const
    {
        // Every key is checked rather than stopping at the first missing one, so one element logs
        // all of its missing keys.
        bool all = true;
        for (const char* key : keys)
            if (!has(key)) {
                all = false;
                log_.line("scene \"" + scene_.name + "\": <" + element_.Value() + "> of " + label_ +
                          " lacks the required attribute \"" + key + "\"; the field keeps its value.");
            }
        return all;
    }
    // Called only after has or required has found the key.
    float f(const char* key) const { return ScriptFloat(text(key)); }
    void colour(Colour& target) const
    {
        // A missing r, g or b leaves the whole colour as it was. Alpha is always set to 1, and the
        // report is keyed by the element's name, such as diffuse.
        if (!required({"r", "g", "b"})) return;
        target = {f("r"), f("g"), f("b"), 1.0f};
        report(element_.Value(), Shown(target[0], target[1], target[2]));
    }
    // A reader for a child element of the same record.
    Reader child(const TiXmlElement& element) const { return Reader(scene_, element, record_, label_, log_, options_); }
    const ScriptOptions& options() const { return options_; }
    Scene& scene() const { return scene_; }
    ScriptLog& log() const { return log_; }
    const std::string& label() const { return label_; }

private:
    Scene& scene_;
    const TiXmlElement& element_;
    const Thing& record_;
    std::string label_;   // "camera Camera01", for the log
    ScriptLog& log_;
    const ScriptOptions& options_;
};

void LogUnknown(Scene& scene, ScriptLog& log, const char* element, const char* name, const char* kind)
{
    log.line("scene \"" + scene.name + "\": <" + element + " name=\"" + (name ? name : "") + "\"> names no " + kind +
             " of the scene; skipped.");
}

template <typename Each>
void Children(const TiXmlElement& parent, const char* name, Each each)
{
    for (const TiXmlElement* child = parent.FirstChildElement(name); child; child = child->NextSiblingElement(name))
        each(*child);
}

void ApplyCamera(Camera& camera, const Reader& in, const TiXmlElement& element)
{
    // The attribute's presence alone counts, whatever its value. When several camera elements
    // carry it, the last one applied wins.
    if (in.has("current")) {
        in.scene().activeCamera = &camera;
        in.report("current", "the active camera");
    }
    in.number("gravity", camera.gravity);
    in.number("fov", camera.fov);
    in.number("walltest", camera.wallTest);
    float r;
    // The radius sets every size the camera derives from it. Example: r = 2 gives distance 2,
    // halfDistance 1, nearDistance about 1.11, gravityVector (0, about 1.18, 0), jumpSpeed 8, and
    // collision radii of about 1.538, 1.526 and 0.769.
    if (in.number("radius", r)) {
        camera.distance = r;
        camera.halfDistance = r / 2;
        camera.nearDistance = r / 1.8f;
        camera.gravityVector = Vector3(0, r / 1.7f, 0);
        camera.jumpSpeed = r * 4;
        camera.collisionRadius[0] = r / 1.3f;
        camera.collisionRadius[1] = camera.collisionRadius[0] - camera.collisionRadius[0] / 128;
        camera.collisionRadius[2] = camera.collisionRadius[0] / 2;
    }
    float jump;
    // jumpforce is read after radius, so it scales by the new distance and overrides the jumpSpeed
    // that radius set: radius 2 with jumpforce 3 gives 6.
    if (in.number("jumpforce", jump)) camera.jumpSpeed = jump * camera.distance;
    // A viewport needs x above -100 plus y, width and height. An x at or below -100 leaves the
    // viewport as it was with no log line, while a missing y, width or height is logged.
    if (in.has("x") && in.f("x") > -100.0f && in.required({"y", "width", "height"})) {
        camera.viewport[0] = in.f("x");
        camera.viewport[1] = in.f("y");
        camera.viewport[2] = in.f("width");
        camera.viewport[3] = in.f("height");
        const float* v = camera.viewport;
        in.report("viewport", Fields({{"x", Shown(v[0])}, {"y", Shown(v[1])}, {"width", Shown(v[2])}, {"height", Shown(v[3])}}));
    }
    if (const TiXmlElement* hit = element.FirstChildElement("hitcam")) {
        Reader h = in.child(*hit);
        if (h.required({"p", "q", "speed"})) {
            // The values are truncated to int: a p of 2.7 gives 2.
            const int p = int(h.f("p")), q = int(h.f("q")), speed = int(h.f("speed"));
            BuildSweep(camera, p, q, speed);
            h.report("hitcam", Fields({{"p", Shown(p)}, {"q", Shown(q)}, {"speed", Shown(speed)}}));
        }
    }
    if (const TiXmlElement* force = element.FirstChildElement("gravityforce")) {
        Reader g = in.child(*force);
        if (g.required({"x", "y", "z"})) {
            // Each component is divided by halfDistance, which a radius on the same element has
            // already set: radius 4 and y 1 give (0, 0.5, 0). The result replaces the vector that
            // radius set.
            camera.gravityVector = Vector3(g.f("x") / camera.halfDistance, g.f("y") / camera.halfDistance,
                                           g.f("z") / camera.halfDistance);
            const Vector3& v = camera.gravityVector;
            g.report("gravityforce", "gravity vector " + Shown(v.x, v.y, v.z));
        }
    }
    if (const TiXmlElement* fog = element.FirstChildElement("fogosity")) {
        Reader g = in.child(*fog);
        // The element alone turns fog on; each attribute it lacks keeps the camera's current fog
        // field.
        camera.fogEnabled = true;
        g.read("start", camera.fogStart);
        g.read("end", camera.fogEnd);
        g.read("density", camera.fogDensity);
        int mode;
        // The script's mode number goes through FogModeFromScript, with the current mode passed
        // along as its second argument.
        if (g.read("mode", mode)) camera.fogMode = FogModeFromScript(mode, camera.fogMode);
        g.read("r", camera.fogColour[0]);
        g.read("g", camera.fogColour[1]);
        g.read("b", camera.fogColour[2]);
        const Colour& c = camera.fogColour;
        g.report("fogosity", Fields({{"on, mode", FogModeName(camera.fogMode)}, {"start", Shown(camera.fogStart)},
                                     {"end", Shown(camera.fogEnd)}, {"density", Shown(camera.fogDensity)},
                                     {"colour", Shown(c[0], c[1], c[2])}}));
    }
}

void ApplyColours(ColourSet& colours, const Reader& in, const TiXmlElement& element)
{
    // Each colour child is optional, and one lacking r, g or b leaves that colour unchanged.
    if (const TiXmlElement* c = element.FirstChildElement("diffuse")) in.child(*c).colour(colours.diffuse);
    if (const TiXmlElement* c = element.FirstChildElement("ambient")) in.child(*c).colour(colours.ambient);
    if (const TiXmlElement* c = element.FirstChildElement("specular")) in.child(*c).colour(colours.specular);
}

void ApplySpot(Light& light, const Reader& in)
{
    // Without applyEffects, the spot values stay in the record only and no GL call is made.
    if (!in.options().applyEffects) return;
    const GLenum gl = GLenum(light.glLight);
    // Both values go to GL on every call. So the call after anglecut and the one after angleexp
    // each set the pair as it stands, and with both attributes given, the second call carries both
    // new values.
    glLightf(gl, GL_SPOT_EXPONENT, light.spotExponent);
    glLightf(gl, GL_SPOT_CUTOFF, light.spotCutoff);
    glEnable(gl);
}

void ApplyLight(Light& light, const Reader& in, const TiXmlElement& element)
{
    float attenuation;
    // One attribute sets both the base and the current attenuation.
    if (in.number("attenuation", attenuation)) light.baseAttenuation = light.currentAttenuation = attenuation;
    int mode;
    // Modes 2, 3 and 4 map to the constant, linear and quadratic GL attenuation enums; any other
    // number is stored as given.
    if (in.number("attenuationmode", mode))
        light.attenuationMode = mode == 2   ? GL_CONSTANT_ATTENUATION
                                : mode == 3 ? GL_LINEAR_ATTENUATION
                                : mode == 4 ? GL_QUADRATIC_ATTENUATION
                                            : mode;
    in.number("glowstep", light.glowStep);
    if (in.number("anglecut", light.spotCutoff)) ApplySpot(light, in);
    if (in.number("angleexp", light.spotExponent)) ApplySpot(light, in);
    in.number("useflare", light.glowEnabled);
    // The attribute's presence alone selects the lens flares. The path is reported even when
    // applyEffects is unset and the flare set is not loaded.
    if (in.has("uselensflares")) {
        in.report("uselensflares", kLensFlarePath);
        if (in.options().applyEffects) loadFlareSet(light, kLensFlarePath);
    }
    in.number("flaresize", light.glowMax);
    in.number("infsize", light.glowMin);
    if (const TiXmlElement* block = element.FirstChildElement("blocklight")) {
        Reader b = in.child(*block);
        // blockLight is switched on only when incstep, decstep and limitsup are all given.
        if (b.required({"incstep", "decstep", "limitsup"})) {
            light.blockLight = true;
            b.read("incstep", light.incStep);
            b.read("decstep", light.decStep);
            b.read("limitsup", light.limitSup);
            b.report("blocklight", Fields({{"incstep", Shown(light.incStep)}, {"decstep", Shown(light.decStep)},
                                           {"limitsup", Shown(light.limitSup)}}));
        }
    }
    ApplyColours(light.colours, in, element);
}

void ApplySubMaterial(Material& material, const Reader& parent, const TiXmlElement& element)
{
    Material* target = &material;
    const char* name = element.Attribute("name");
    // Slots run from 1 up to, but not including, both subMaterialCount and kSlots. With no break,
    // the last slot whose name matches wins. An element without a name, or one matching no slot,
    // configures the material itself under the parent's label.
    for (std::uint32_t slot = 1; name && slot < material.subMaterialCount && slot < Material::kSlots; ++slot)
        if (Material* sub = material.slot(slot); sub && sub->name == name) target = sub;
    Reader in(parent.scene(), element, *target, target == &material ? parent.label() : "sub-material " + target->name,
              parent.log(), parent.options());
    in.number("opacity", target->opacity);
    in.number("shiny", target->shiny);
    in.number("env", target->env);
    in.number("combine", target->combine);
    in.number("blendfunc", target->subMaterialBlend);   // kept apart: drawing reads blendfunc
    in.number("emission", target->emission);
    if (const TiXmlElement* t = element.FirstChildElement("txt2rgba")) {
        Reader c = in.child(*t);
        // All four components are required; otherwise txt2rgba keeps every one of its values.
        if (c.required({"r", "g", "b", "a"})) {
            const char* keys[4] = {"r", "g", "b", "a"};
            for (int i = 0; i < 4; ++i) c.read(keys[i], target->txt2rgba[i]);
            const float* t = target->txt2rgba;
            c.report("txt2rgba", Shown(t[0], t[1], t[2], t[3]));
        }
    }
    ApplyColours(target->colours, in, element);
}

void ApplyMaterial(Material& material, const Reader& in, const TiXmlElement& element)
{
    in.number("shiny", material.shiny);
    in.number("blendfunc", material.blendfunc);
    int use;
    // Any non-zero use enables the material, and 0 disables it.
    if (in.number("use", use)) material.enabled = use != 0;
    in.number("env", material.env);
    in.number("opacity", material.opacity);
    in.number("bump", material.bump);
    in.number("multipass", material.multipass);
    in.number("glossalpha", material.glossalpha);
    in.number("glossbump", material.glossbump);
    in.number("combine", material.combine);
    // twoside can only be switched on: its presence sets it, whatever the value.
    if (in.has("twoside")) {
        material.twoside = true;
        in.report("twoside", Shown(true));
    }
    in.number("faceted", material.faceted);
    // MergeAlpha runs only when alpha is given and applyEffects is set; otherwise the value stays
    // in the record only.
    if (in.number("alpha", material.alpha) && in.options().applyEffects) MergeAlpha(material);
    in.number("emission", material.emission);
    // Sub-materials are applied after the material's own attributes and before its wire and colour
    // children.
    Children(element, "submaterial", [&](const TiXmlElement& sub) { ApplySubMaterial(material, in, sub); });
    if (const TiXmlElement* wire = element.FirstChildElement("wire")) {
        Reader w = in.child(*wire);
        if (w.required({"r", "g", "b"})) {
            material.wire = true;
            // The wire colour goes to baseColours.ambient, not colours.ambient, which an ambient
            // child sets afterwards. The size attribute is optional.
            material.baseColours.ambient = {w.f("r"), w.f("g"), w.f("b"), 1.0f};
            w.read("size", material.wireSize);
            const Colour& c = material.baseColours.ambient;
            w.report("wire", Fields({{"colour", Shown(c[0], c[1], c[2])}, {"size", Shown(material.wireSize)}}));
        }
    }
    ApplyColours(material.colours, in, element);
}

// The particle set-up as the emitter takes it, one entry per group that is given.
void ReportParticle(const ParticleSettings& s, const Reader& in)
{
    in.report("particle", Fields({{"emitter: maxparts", Shown(s.maxParts)}, {"longeva", Shown(s.longeva)}}));
    if (s.hasAcceleration) in.report("gravity", Shown(s.gx, s.gy, s.gz));
    if (s.hasSizes) in.report("sizes", Fields({{"max", Shown(s.maxSize)}, {"min", Shown(s.minSize)}}));
    if (s.hasSpawn) in.report("spawn", Shown(s.spawn));
    if (s.hasRays) in.report("userays", Shown(s.rays));
    if (s.hasBox) in.report("box", Fields({{"from", Shown(s.minX, s.minY, s.minZ)}, {"to", Shown(s.maxX, s.maxY, s.maxZ)}}));
    if (s.hasSpeed) in.report("speed", Shown(s.sx, s.sy, s.sz));
    if (s.hasColour) in.report("colour", Shown(s.r, s.g, s.b));
    if (s.hasTrace) in.report("trace", Fields({{"x", Shown(s.traceX)}, {"y", Shown(s.traceY)}, {"mode", Shown(s.mode)}}));
    if (!s.fileName.empty()) in.report("filename", s.fileName);
    if (s.import) {
        const int images = int(s.textureFiles.size());
        // Example: two texture files packed into a file p report "2 images packed into p".
        in.report("texture", Shown(images) + (images == 1 ? " image" : " images") + " packed into " + s.fileName);
    }
}

void ApplyParticle(SceneObject& object, const Reader& in, const TiXmlElement& element)
{
    object.isEmitter = true;
    ParticleSettings settings = ReadParticleSettings(element);
    // Without maxparts, the pool holds kDefaultMaxParts. A given size that PoolSizeProblem objects
    // to is logged, but it is still passed to the emitter as read.
    if (!element.Attribute("maxparts")) settings.maxParts = kDefaultMaxParts;
    else if (const std::string problem = particlepool::PoolSizeProblem(settings.maxParts); !problem.empty())
        in.log().line("scene \"" + in.scene().name + "\": <particle maxparts=\"" + element.Attribute("maxparts") +
                      "\"> of " + in.label() + " " + problem + ".");
    // The report comes before the packing fields are cleared, so a trace shows the file name and
    // images even when applyEffects is unset.
    ReportParticle(settings, in);
    if (!in.options().applyEffects) {   // set-ups only: no packing, no images, no pool
        settings.fileName.clear();
        settings.import = false;
    }
    ConfigureEmitter(object.emitter, settings, object.transformPosition);
}

void ApplyRegion(SceneObject& object, const Reader& parent, const TiXmlElement& element)
{
    Reader in = parent.child(element);
    // A region needs the object's controller; without one, the element is logged and skipped.
    if (!object.controller) {
        parent.log().line("scene \"" + parent.scene().name + "\": <animregion> of " + parent.label() +
                          ": the object is not animated; skipped.");
        return;
    }
    const char* name = in.text("name");
    // Defaults for absent attributes: frames 0 to 100, no loop flag, nloops 0 (reported as "for
    // ever"), and forward.
    std::int32_t start = 0, end = 100, loops = 0;
    bool loop = false, forward = true;
    in.read("start", start);
    in.read("end", end);
    in.read("loop", loop);
    in.read("nloops", loops);
    in.read("forward", forward);
    // An element without a name adds a region with an empty name.
    object.controller->addRegion(name ? name : "", std::uint32_t(start), std::uint32_t(end), loop, loops, forward);
    // Example: name walk, end 40 and nloops 2 report "\"walk\" frames 0..40, 2 loops, forward".
    in.report("animregion", std::string("\"") + (name ? name : "") + "\" frames " + Shown(start) + ".." + Shown(end) +
                                ", " + (loops == 0 ? std::string("for ever") : Shown(loops) + " loops") +
                                (forward ? ", forward" : ", backward"));
}

void ApplyObject(SceneObject& object, const Reader& in, const TiXmlElement& element)
{
    // The attribute's presence alone makes the object an impostor.
    if (in.has("impostor")) {
        object.impostor = true;
        in.report("impostor", Shown(true));
    }
    in.number("S", object.S);
    in.number("D", object.D);
    if (const TiXmlElement* particle = element.FirstChildElement("particle"))
        ApplyParticle(object, in.child(*particle), *particle);
    // With applyEffects set, the scene is partitioned again for every object element, after a
    // particle child has made the object an emitter.
    if (in.options().applyEffects) partitionTransparent(in.scene());
    Children(element, "animregion", [&](const TiXmlElement& region) { ApplyRegion(object, in, region); });
}
}  // namespace

void ApplyScript(Scene& scene, const TiXmlElement& sceneElement, ScriptLog& log, const ScriptOptions& options)
{
    Reader self(scene, sceneElement, scene, "scene " + scene.name, log, options);
    // Both values are read before the flag is combined, so giving either one sets it. Once an
    // earlier call has set the flag, it stays set.
    const bool nearGiven = self.number("near", scene.near);
    const bool farGiven = self.number("far", scene.far);
    scene.clipFromScript = scene.clipFromScript || nearGiven || farGiven;
    self.number("showfps", scene.showFps);
    self.number("fixedaspect", scene.fixedAspect);
    self.number("fps", scene.updateRate);
    // framespeed is not stored in a field; it is set through SetSceneValue under the scene's own
    // name.
    if (float frames = 0.0f; self.number("framespeed", frames)) SetSceneValue(scene, scene.name, VEK_VALUE_FRAME_SPEED, frames);
    // Recorded cameras first, so that camera elements can configure them too.
    if (const TiXmlElement* element = sceneElement.FirstChildElement("camerafile")) {
        // Only the first camerafile element is read.
        const char* file = element->Attribute("file");
        if (!file) {
            log.line("scene \"" + scene.name + "\": <camerafile> without file; skipped.");
        } else {
            const std::filesystem::path path(file);
            // A relative path is taken from options.folder: folder d and file c give d/c. An
            // absolute path, or an empty folder, keeps the file as written.
            const std::string inFolder = options.folder.empty() || path.is_absolute()
                                             ? std::string(file)
                                             : (std::filesystem::path(options.folder) / path).string();
            AddCameraFile(scene, inFolder);
            self.report("camerafile", inFolder);
        }
    }
    // Camera, light, material and object elements each look up their record by name. A missing or
    // unknown name logs one line and skips that element.
    Children(sceneElement, "camera", [&](const TiXmlElement& element) {
        const char* name = element.Attribute("name");
        Camera* camera = name ? scene.findCamera(name) : nullptr;
        if (!camera) return LogUnknown(scene, log, "camera", name, "camera");
        ApplyCamera(*camera, Reader(scene, element, *camera, "camera " + camera->name, log, options), element);
    });
    Children(sceneElement, "light", [&](const TiXmlElement& element) {
        const char* name = element.Attribute("name");
        OmniLight* light = name ? scene.findOmniLight(name) : nullptr;
        if (!light) return LogUnknown(scene, log, "light", name, "omni light");
        ApplyLight(*light, Reader(scene, element, *light, "light " + light->name, log, options), element);
    });
    Children(sceneElement, "material", [&](const TiXmlElement& element) {
        const char* name = element.Attribute("name");
        Material* material = name ? scene.findMaterial(name) : nullptr;
        if (!material) return LogUnknown(scene, log, "material", name, "material");
        ApplyMaterial(*material, Reader(scene, element, *material, "material " + material->name, log, options), element);
    });
    // Runs once, after every material element has been applied and before any object element.
    if (options.applyEffects) partitionTransparent(scene);
    Children(sceneElement, "object", [&](const TiXmlElement& element) {
        const char* name = element.Attribute("name");
        SceneObject* object = name ? scene.findObject(name) : nullptr;
        if (!object) return LogUnknown(scene, log, "object", name, "object");
        ApplyObject(*object, Reader(scene, element, *object, "object " + object->name, log, options), element);
    });
}

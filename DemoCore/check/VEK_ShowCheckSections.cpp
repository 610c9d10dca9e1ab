// The show checker's sections: the 2D objects, the 3D scenes (read from their files as the
// engine reads them) and the timed events that address them.
#include "VEK_CameraFile.h"
#include "VEK_EventTime.h"
#include "VEK_ParticlePool.h"
#include "VEK_ScriptNumber.h"
#include "VEK_ScriptVocabulary.h"
#include "VEK_ShowFiles.h"
#include "VEK_ShowCheckParts.h"

#include <tinyxml.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>

namespace showcheck {
namespace {
// Events look for flashes and layers in these slots only.
constexpr int kEventFlashSlots = 6;
// Events reach only layer slots 0 to 5, though Check2D accepts layers in slots 0 to 15.
constexpr int kEventLayerSlots = 6;
// Events reach skin and shader slots 0 to 30 only, though Check2D accepts z from 0 to 32, so a
// skin at z=31 or z=32 loads but no event can name it.
constexpr int kEventSkinSlots = 31;
// Check2D keeps at most this many flashes, in the order they appear; the 17th and later are warned
// about and not recorded.
constexpr int kFlashSlots = 16;

// Shorthand for AttributeText on the element.
std::string Text(const TiXmlElement& element, const char* name) { return AttributeText(element, name); }
// True whenever the attribute is present, even with an empty value, which lets callers tell a
// missing z from a given one.
bool Has(const TiXmlElement& element, const char* name) { return element.Attribute(name) != nullptr; }

template <typename Names>
std::string DidYouMean(const std::string& name, const Names& names)
{
    // The names are copied into a vector so that sets and vectors both work; when NearestName
    // finds nothing the suffix is empty and the message ends without a suggestion.
    const std::string near = vocabulary::NearestName(name, std::vector<std::string>(names.begin(), names.end()));
    return near.empty() ? "" : "; did you mean " + Quoted(near) + "?";
}

// A file the show writes when it starts (packed, converted) is written only inside the
// show's folder; false (after saying so) when it would lie outside.
bool CheckWrittenFile(Checker& checker, const TiXmlElement& element, const char* attribute, const std::string& file,
                      const char* written)
{
    // An empty refusal means the path may be written, so the element passes silently.
    const std::string why = showfiles::WriteRefusal(file);
    if (why.empty()) return true;
    checker.Problem(&element, Severity::error,
                    std::string(attribute) + "=" + Quoted(file) + " is not " + written + " and not loaded: " + why);
    return false;
}

bool AnimatedObject(const scenefile::ObjectRecord& object)
{
    // Any position, rotation or scale keys or any morph frame make the object animated; only such
    // objects become controllers that a 3D event may name.
    return object.hasPositionKeys || object.hasRotationKeys || object.hasScaleKeys || !object.morphFrames.empty();
}

// A script element that configures a record by name, when no record has that name.
template <typename Known>
void CheckRecordName(Checker& checker, const TiXmlElement& element, const Known& known, const std::string& what,
                     const std::string& scene)
{
    const std::string name = Text(element, "name");
    // Known is a set of names from the scene's records, so an element naming a record that exists
    // passes silently.
    if (known.count(name)) return;
    checker.Problem(&element, Severity::warning,
                    Quoted(name) + " names no " + what + " of scene " + Quoted(scene) + ": the element is skipped" +
                        DidYouMean(name, known));
}
}  // namespace

// ---- engine2D ----------------------------------------------------------------------------

void Checker::CheckSkin(const TiXmlElement& object)
{
    // The K2D file and the picture are both required whether or not the skin is imported.
    const std::string file = Text(object, "file"), texture = Text(object, "texturefile");
    const std::string mask = Text(object, "texturemaskfile");
    // Problem returns nothing, so each missing attribute reports and ends the check in one
    // statement.
    if (file.empty()) return Problem(&object, Severity::error, "a skin without file: nothing is loaded");
    if (texture.empty()) return Problem(&object, Severity::error, "a skin without texturefile: nothing is loaded");
    // With import="1" the file named by file is produced from the pictures, so it need not exist
    // yet; it is only checked to lie inside the show's folder, and the pictures are checked as
    // JPEGs whatever that check returns.
    if (IsOne(object, "import")) {
        // The packer writes file from these pictures when the show starts.
        CheckWrittenFile(*this, object, "file", file, "packed");
        NamedFile(object, texture, JpegProblem(texture), "the skin's picture");
        if (!mask.empty()) NamedFile(object, mask, JpegProblem(mask), "the skin's mask");
        return;
    }
    // Without import the K2D file itself must load; SkinFileProblem is told whether a mask is
    // given.
    NamedFile(object, file, SkinFileProblem(file, !mask.empty()), "the skin's K2D file");
}

void Checker::Check2D(const TiXmlElement* section)
{
    if (!section) return;
    for (const TiXmlElement* object = section->FirstChildElement("object"); object;
         object = object->NextSiblingElement("object")) {
        // Every object reads its name and its z, even classes that use no z.
        const std::string kind = Text(*object, "class"), name = Text(*object, "name");
        // z is parsed even when absent; the Has checks below tell absence apart from a real 0.
        const int z = ScriptInt(Text(*object, "z").c_str());
        if (kind == "flash") {
            // A flash's slot is its position among flash objects, so the first flash is slot 0.
            if (int(names_.flashSlots.size()) >= kFlashSlots)
                Problem(object, Severity::warning, "more than 16 flashes: this one is left out");
            else
                names_.flashSlots.push_back(name);
        } else if (kind == "skin") {
            // Skins and shaders share one slot map, so a later skin or shader at the same z
            // replaces the earlier name. The skin's files are checked even when its slot is
            // rejected.
            if (!Has(*object, "z")) Problem(object, Severity::error, "a skin without z (its slot, 0 to 32) is left out");
            else if (z < 0 || z > 32) Problem(object, Severity::warning, "skin slot z=" + std::to_string(z) + " is not 0 to 32");
            else names_.skinSlots[z] = name;
            // Checked whatever the slot outcome.
            CheckSkin(*object);
        } else if (kind == "shader") {
            // Same slot rules as skins, into the same map.
            if (!Has(*object, "z")) Problem(object, Severity::error, "a shader without z (its slot, 0 to 32) is left out");
            else if (z < 0 || z > 32) Problem(object, Severity::warning, "shader slot z=" + std::to_string(z) + " is not 0 to 32");
            else names_.skinSlots[z] = name;
            // Checked whatever the slot outcome.
            CheckShader(*object);
        } else if (kind == "layer") {
            // A layer's slot and size sit on a nested <layer> element, not on the object itself.
            const TiXmlElement* layer = object->FirstChildElement("layer");
            if (!layer) {
                Problem(object, Severity::error, "a layer without its <layer z=… xres=… yres=…/> element");
                // Without the nested element no slot can be read, so the object is dropped.
                continue;
            }
            // Read before the Has check, as with skins.
            const int slot = ScriptInt(Text(*layer, "z").c_str());
            if (!Has(*layer, "z")) Problem(layer, Severity::error, "a layer without z (its slot, 0 to 15) is left out");
            else if (slot < 0 || slot > 15) Problem(layer, Severity::warning, "layer slot z=" + std::to_string(slot) + " is not 0 to 15");
            else names_.layerSlots[slot] = name;
        } else {
            // The suggestion is drawn from the four class names, so a near miss such as "skins" is
            // answered with the right one.
            Problem(object, Severity::warning,
                    "an object of class " + Quoted(kind) + " is left out: the classes are flash, skin, shader and layer" +
                        DidYouMean(kind, std::vector<std::string>{"flash", "skin", "shader", "layer"}));
        }
    }
}

// ---- engine3D ----------------------------------------------------------------------------

void Checker::CheckParticle(const TiXmlElement& particle)
{
    // An emitter without a filename gets no check at all, maxparts included.
    const std::string file = Text(particle, "filename");
    if (file.empty()) return;
    const std::string maxparts = Text(particle, "maxparts");
    // maxparts is read as a base-10 integer; text that is not a number reads as 0 and is handed to
    // PoolSizeProblem as such.
    if (!Has(particle, "maxparts")) Problem(&particle, Severity::warning, "a particle emitter without maxparts");
    else if (const std::string problem = particlepool::PoolSizeProblem(std::strtoll(maxparts.c_str(), nullptr, 10));
             !problem.empty())
        Problem(&particle, Severity::warning, "maxparts=\"" + maxparts + "\" " + problem);
    const TiXmlElement* texture = particle.FirstChildElement("texture");
    // An imported texture means filename is packed from the texturefile pictures, so the same
    // split as for skins applies.
    if (texture && IsOne(*texture, "import")) {
        CheckWrittenFile(*this, particle, "filename", file, "packed");
        const TiXmlElement* image = texture->FirstChildElement("texturefile");
        // An import with no pictures is reported, and the loop below then does nothing.
        if (!image)
            Problem(texture, Severity::error,
                    "<texture import=\"1\"> without <texturefile file=…/> elements packs " + file + " with no image");
        // Each picture is checked as a JPEG in turn.
        for (; image; image = image->NextSiblingElement("texturefile"))
            NamedFile(*image, Text(*image, "file"), JpegProblem(Text(*image, "file")), "a particle picture");
        return;
    }
    // Without import the emitter's own sequence file must load.
    NamedFile(particle, file, SequenceFileProblem(file), "the emitter's K2D file");
}

// The cameras a camera file adds count as the scene's for the elements and events after it.
void Checker::CheckCameraFile(const TiXmlElement& element, SceneNames& scene)
{
    // Only the file attribute is read here.
    const std::string file = Text(element, "file");
    if (file.empty()) return Problem(&element, Severity::error, "a camerafile without file: no camera is added");
    scenefile::SceneRecords records;
    // CameraFileProblem fills records as it reads; a false NamedFile means the file failed and
    // nothing is added.
    if (!NamedFile(element, file, CameraFileProblem(file, records), "the recorded cameras"))
        return;
    // Cameras that cannot be flown are left out by the engine: said once, and not known.
    std::string firstLeftOut;
    std::size_t leftOut = 0;
    // Each sound camera is added to the scene; each unsound one only counts, and the reason for
    // the first one is kept.
    for (const auto& camera : records.cameras) {
        const std::string unsound = camerafile::UnsoundValue(camera);
        if (unsound.empty()) scene.cameras.insert(camera.name);
        else if (leftOut++ == 0) firstLeftOut = "camera '" + camera.name + "' is left out, " + unsound;
    }
    if (leftOut == 0) return;
    // The count is worded for the cameras after the first: 1 left out adds nothing, 2 adds "1 more
    // is", and 4 adds "3 more are".
    const std::string more = leftOut == 1   ? ""
                             : leftOut == 2 ? "; 1 more is left out for such values"
                                            : "; " + std::to_string(leftOut - 1) + " more are left out for such values";
    // All unsound cameras of one file end up in this one warning.
    Problem(&element, Severity::warning, file + " (the recorded cameras): " + firstLeftOut + more);
}

// Called after CheckScene has filled the scene's name sets, so cameras from a camera file count
// here too.
void Checker::CheckSceneChildren(const TiXmlElement& element, SceneNames& scene,
                                 const scenefile::SceneRecords& records)
{
    // Material names are gathered here only for the name check; they are not stored in the scene.
    std::set<std::string> materials;
    for (const auto& material : records.materials) materials.insert(material.name);
    for (const TiXmlElement* child = element.FirstChildElement(); child; child = child->NextSiblingElement()) {
        const std::string kind = child->Value();
        // Any light with uselensflares sets lensFlares_, even in a scene that could not be read.
        if (kind == "light" && Has(*child, "uselensflares")) lensFlares_ = true;
        // Only the object's first particle child is checked.
        if (kind == "object" && child->FirstChildElement("particle")) {
            CheckParticle(*child->FirstChildElement("particle"));
            // The emitter is recorded only when the scene's records hold an object of that name;
            // an unread scene has no objects, so its emitters stay unknown.
            if (scene.objects.count(Text(*child, "name"))) {
                scene.emitters.insert(Text(*child, "name"));
                // The engine draws an emitter's particles in place of its mesh: a maker who
                // placed a visible object there learns why it is gone.
                Problem(child, Severity::note,
                        "object " + Quoted(Text(*child, "name")) +
                            " carries a particle emitter: only its particles are drawn, not its mesh");
            }
        }
        // In an unread scene the known sets are empty and every name would be flagged, so name
        // checks run only for read scenes.
        if (!scene.read) continue;
        if (kind == "camera") CheckRecordName(*this, *child, scene.cameras, "camera", scene.name);
        else if (kind == "light") CheckRecordName(*this, *child, scene.lights, "omni light", scene.name);
        else if (kind == "material") CheckRecordName(*this, *child, materials, "material", scene.name);
        else if (kind == "object") CheckRecordName(*this, *child, scene.objects, "object", scene.name);
    }
}

// Reads the scene's records, builds its name sets, checks its textures and children, and then adds
// it to the names that events are checked against.
void Checker::CheckScene(const TiXmlElement& element)
{
    SceneNames scene;
    scene.name = Text(element, "name");
    // ASE is the source that import="1" converts into file.
    const std::string file = Text(element, "file"), ase = Text(element, "ASE");
    if (scene.name.empty()) Problem(&element, Severity::error, "a scene without name: no event can select it");
    scenefile::SceneRecords records;
    std::string problem;
    // An empty up attribute is accepted silently.
    if (const std::string up = Text(element, "up"); !up.empty() && up != "y" && up != "z")
        Problem(&element, Severity::warning, "up=" + Quoted(up) + " is neither y nor z: the file's Y is taken as up");
    // Import needs both ASE and file, and file must lie inside the show's folder; conversion is
    // tried only when all three hold.
    if (IsOne(element, "import")) {
        if (ase.empty()) Problem(&element, Severity::error, "import=\"1\" without ASE: there is nothing to convert");
        else if (file.empty()) Problem(&element, Severity::error, "import=\"1\" without file: the conversion has nowhere to go");
        else if (CheckWrittenFile(*this, element, "file", file, "converted")) {
            std::vector<std::string> refused;
            // ConvertSourceRecords fills records, or problem on failure, and lists in refused the
            // bitmaps that were not read.
            const bool converted = ConvertSourceRecords(ase, file, Text(element, "animation"), records, problem, refused);
            // NamedFile gets an empty problem on success, so scene.read follows the conversion.
            scene.read = NamedFile(element, ase, converted ? "" : problem, "the ASE scene");
            // Each refused bitmap is its own error.
            for (const std::string& bitmap : refused)
                Problem(&element, Severity::error,
                        ase + " (the ASE scene) " + bitmap + ": the material draws untextured");
        }
    } else if (file.empty()) {
        Problem(&element, Severity::error, "a scene without file: nothing is loaded");
    } else {
        // ASE is read only with import, so given alone it is ignored with a warning.
        if (!ase.empty())
            Problem(&element, Severity::warning, "ASE " + Quoted(ase) + " is converted only with import=\"1\"");
        // scene.read follows whether the scene file's records could be read.
        scene.read = NamedFile(element, file, ReadSceneRecords(file, records, problem) ? "" : problem, "the scene file");
    }
    // The file's cameras are added before the camera file's, which adds to this same set.
    for (const auto& camera : records.cameras) scene.cameras.insert(camera.name);
    // Only the first camerafile child is read.
    if (const TiXmlElement* cameraFile = element.FirstChildElement("camerafile")) CheckCameraFile(*cameraFile, scene);
    // Only omni lights are recorded, and only these are checked by name and can end a 3D event's
    // search with an error.
    for (const auto& light : records.lights)
        if (light.kind == scenefile::LightKind::omni) scene.lights.insert(light.name);
    for (const auto& object : records.objects) {
        scene.objects.insert(object.name);
        // An object with keys or morph frames also becomes a controller that 3D events can
        // address.
        if (AnimatedObject(object)) scene.controllers.insert(object.name);
    }
    // Set once any scene has an omni light.
    if (!scene.lights.empty()) omniLights_ = true;
    // A converted scene's pictures are found and made into Data/ textures by the import
    // itself when the show starts; only a scene file's textures must be there already.
    const bool converted = IsOne(element, "import");
    // A cut-out material's texture may be a PNG (it keeps its alpha); every other is a JPEG.
    const auto cutout = [&](float shine) {
        // Alpha is allowed only when the header flags true materials and the shine value carries
        // the cutout flag.
        return records.header.has(scenefile::kTrueMaterials) && (scenefile::ShineFlags(shine) & scenefile::kShineCutout);
    };
    // A converted scene's material list is swapped for an empty one, so no texture is checked for
    // it.
    for (const auto& material : converted ? std::vector<scenefile::MaterialRecord>{} : records.materials) {
        // The material's own bitmap and each sub-material's are checked, each with its own alpha
        // rule.
        std::vector<std::pair<std::string, bool>> bitmaps{{material.bitmap, cutout(material.shine)}};
        for (const auto& sub : material.subMaterials) bitmaps.emplace_back(sub.bitmap, cutout(sub.shine));
        // A material or sub-material without a bitmap is skipped.
        for (const auto& [bitmap, withAlpha] : bitmaps)
            if (!bitmap.empty())
                if (std::string missing = TextureProblem("Data/" + bitmap, withAlpha); !missing.empty())
                    Problem(&element, Severity::warning,
                            "Data/" + bitmap + " (a texture of material " + Quoted(material.name) + ") " + missing +
                                ": the material draws untextured");
    }
    // Runs after every name set is filled, so elements are checked against the file's names and
    // the camera file's.
    CheckSceneChildren(element, scene, records);
    // CheckSceneLight is given only the records of scenes that were read.
    if (scene.read) CheckSceneLight(element, scene.name, records);
    // Events are checked against names_.scenes, so a scene reaches 3D events only once it is added
    // here.
    names_.scenes.push_back(std::move(scene));
}

void Checker::Check3D(const TiXmlElement* section)
{
    if (!section) return;
    // Set as soon as the section exists, even with no scene in it.
    engine3D_ = true;
    for (const TiXmlElement* scene = section->FirstChildElement("scene"); scene;
         scene = scene->NextSiblingElement("scene"))
        CheckScene(*scene);
}

// ---- events ------------------------------------------------------------------------------

void Checker::Check2DEvent(const TiXmlElement& fx, const std::string& kind, const std::string& name)
{
    // Gathers the names an event of this kind can reach and reports the event only when its name
    // is not among them.
    std::vector<std::string> reachable;
    std::string what;
    if (kind == "flash") {
        what = "flash (slots 0 to 5)";
        // A flash's slot is its position in flashSlots, so only the first six flashes declared can
        // be named.
        for (int i = 0; i < std::min<int>(kEventFlashSlots, int(names_.flashSlots.size())); ++i)
            reachable.push_back(names_.flashSlots[std::size_t(i)]);
    } else if (kind == "skin" || kind == "shader") {
        what = kind + " (slots 0 to 30)";
        // Skins and shaders share the slot map, so a skin event may name a shader and the other
        // way round.
        for (const auto& [slot, skin] : names_.skinSlots)
            if (slot < kEventSkinSlots) reachable.push_back(skin);
    } else {
        // Every other kind is checked against layers, radial included.
        what = "layer (slots 0 to 5)";
        for (const auto& [slot, layer] : names_.layerSlots)
            if (slot < kEventLayerSlots) reachable.push_back(layer);
    }
    if (std::find(reachable.begin(), reachable.end(), name) != reachable.end()) return;
    Problem(&fx, Severity::error,
            "FX " + Quoted(name) + " names no " + what + " of engine2D: it does nothing" + DidYouMean(name, reachable));
}

void Checker::Check3DEvent(const TiXmlElement& fx, bool hitcam, const std::string& name)
{
    // Collects every name the event could have meant, for the suggestion.
    std::set<std::string> everything;
    bool unread = false;
    for (const SceneNames& scene : names_.scenes) {
        // A 3D event without hitcam may name a whole scene.
        if (!hitcam && scene.name == name) return;
        // The first scene that has the name as a camera, controller or emitter ends the search; a
        // hitcam event matches cameras only.
        if (scene.cameras.count(name) || (!hitcam && (scene.controllers.count(name) || scene.emitters.count(name))))
            return;
        // One unread scene makes a missing name uncertain, since it might be in that scene.
        unread = unread || !scene.read;
        if (!hitcam) everything.insert(scene.name);
        everything.insert(scene.cameras.begin(), scene.cameras.end());
        // A hitcam event collects only camera names and skips the light and object checks.
        if (hitcam) continue;
        everything.insert(scene.controllers.begin(), scene.controllers.end());
        everything.insert(scene.emitters.begin(), scene.emitters.end());
        // A light or unanimated object with that name is an error of its own, raised from the
        // first scene where it is found.
        if (scene.lights.count(name))
            return Problem(&fx, Severity::error, "FX " + Quoted(name) + " names a light: events cannot switch lights");
        if (scene.objects.count(name))
            return Problem(&fx, Severity::error,
                           "FX " + Quoted(name) + " names an object of scene " + Quoted(scene.name) +
                               " that has neither animation nor a particle emitter: it does nothing");
    }
    const std::string what = hitcam ? "camera" : "scene, camera, animated object or particle emitter";
    // Names in a scene that could not be read are unknown: say so once a name, without an error.
    if (unread && !uncertainNames_.insert(name).second) return;
    // When every scene was read a missing name is an error at every event that uses it.
    Problem(&fx, unread ? Severity::warning : Severity::error,
            "FX " + Quoted(name) + " names no " + what + " of engine3D" +
                (unread ? " that could be read" : ": it does nothing") + DidYouMean(name, everything));
}

void Checker::CheckEventTimes(const TiXmlElement& fx)
{
    // Missing and empty end differ: end is handed over only when present, null otherwise.
    const std::string end = Text(fx, "end");
    const std::string problem = EventTimeProblem(Text(fx, "start"), Has(fx, "end") ? &end : nullptr, musicSeconds_);
    if (!problem.empty()) Problem(&fx, Severity::warning, problem);
}

void Checker::CheckEvents(const TiXmlElement* demo)
{
    // previous holds the event with the latest start so far in list order.
    double previousStart = 0;
    const TiXmlElement* previous = nullptr;
    for (const TiXmlElement* fx = demo->FirstChildElement("FX"); fx; fx = fx->NextSiblingElement("FX")) {
        const std::string type = Text(*fx, "type"), kind = Text(*fx, "class"), name = Text(*fx, "name");
        if (type != "2d" && type != "3d") {
            Problem(fx, Severity::warning, "FX of type " + Quoted(type) + " is skipped: the types are \"2d\" and \"3d\"");
            continue;
        }
        if (!Has(*fx, "start")) Problem(fx, Severity::warning, "FX without start: it fires at 0 s");
        const double start = ScriptDouble(Text(*fx, "start").c_str());
        // An event starting before that latest start is warned against it. With starts 5, 10, 7
        // and 8, both 7 and 8 are compared with 10.
        if (previous && start < previousStart)
            Problem(fx, Severity::warning,
                    "FX at " + Text(*fx, "start") + " s comes after one at " + Text(*previous, "start") +
                        " s: events fire in list order, so it waits for that one");
        // previous moves only forward, so an out-of-order event never becomes the reference.
        if (!previous || start >= previousStart) {
            previous = fx;
            previousStart = start;
        }
        // Times are checked before the name check, so even an event skipped for lacking a name
        // gets its time warnings.
        CheckEventTimes(*fx);
        // A 2D glow or r2txt event may have no name.
        const bool needsName = !(type == "2d" && (kind == "glow" || kind == "r2txt"));
        if (needsName && name.empty()) {
            Problem(fx, Severity::warning, "FX without name is skipped");
            continue;
        }
        if (type == "2d") {
            // Glow and r2txt are accepted without a name check; radial goes through Check2DEvent
            // with the layers.
            static const std::vector<std::string> kClasses{"flash", "skin", "shader", "layer", "glow", "radial", "r2txt"};
            if (std::find(kClasses.begin(), kClasses.end(), kind) == kClasses.end())
                Problem(fx, Severity::error, "FX class " + Quoted(kind) + " is not a 2D class: the event is skipped" + DidYouMean(kind, kClasses));
            else if (kind == "flash" || kind == "skin" || kind == "shader" || kind == "layer" || kind == "radial")
                Check2DEvent(*fx, kind, name);
        } else {
            // An unknown 3D class is warned about, and the event is still checked as one without
            // hitcam.
            if (!kind.empty() && kind != "hitcam")
                Problem(fx, Severity::warning, "FX class " + Quoted(kind) + " of a 3D event is taken as no class");
            Check3DEvent(*fx, kind == "hitcam", name);
        }
    }
}

}  // namespace showcheck

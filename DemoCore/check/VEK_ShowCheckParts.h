// The show checker's parts (VEK_ShowCheck*.cpp): one Checker walks the script section by
// section and collects the names the events may address; the file readers below say why a
// file would not load, reading it the way the player and the engine do.
#pragma once

#include "VEK_SceneFile.h"
#include "VEK_ShowCheck.h"
#include "tracks/VEK_TrackFile.h"
#include "tracks/VEK_TrackStore.h"

#include <map>
#include <set>
#include <string>

class TiXmlElement;

namespace showcheck {

// What a 3D event can address in one scene, from its scene file and its script element.
struct SceneNames {
    std::string name;
    bool read = false;                  // the scene file (or its ASE) could be read
    std::set<std::string> cameras, lights, controllers, emitters, objects;
};

struct ShowNames {
    std::vector<std::string> flashSlots;   // in slot order, as the 2D reader fills them
    std::map<int, std::string> skinSlots, layerSlots;
    std::vector<SceneNames> scenes;
};

class Checker {
public:
    explicit Checker(const LoadedScript& script);
    Report Run();

    void Problem(const TiXmlElement* at, Severity severity, const std::string& text);
    void FileProblem(const std::string& file, Severity severity, const std::string& text);
    // A file named by an attribute of at: false (after saying why) when it is missing or
    // does not read as the kind of file the reader takes.
    bool NamedFile(const TiXmlElement& at, const std::string& path, const std::string& problem, const char* what);

private:
    void CheckWords(const TiXmlElement& element, const std::string& parentKey);
    void CheckValue(const TiXmlElement& element, const std::string& name, const std::string& value);
    void CheckProject(const TiXmlElement* demo);
    void CheckMusic(const TiXmlElement& demo);
    void Check2D(const TiXmlElement* section);
    void CheckSkin(const TiXmlElement& object);
    // The shader file, built when a GL context is current (demo --check opens one), and the
    // pictures of its channels.
    void CheckShader(const TiXmlElement& object);
    void CheckChannel(const TiXmlElement& channel);
    void Check3D(const TiXmlElement* section);
    void CheckScene(const TiXmlElement& element);
    void CheckSceneChildren(const TiXmlElement& element, SceneNames& scene, const scenefile::SceneRecords& records);
    // A note that the default light lights a scene without an omni light; a warning for
    // a scene whose omni lights light nothing (VEK_ShowCheckLights.cpp).
    void CheckSceneLight(const TiXmlElement& element, const std::string& sceneName,
                         const scenefile::SceneRecords& records);
    void CheckParticle(const TiXmlElement& particle);
    void CheckCameraFile(const TiXmlElement& element, SceneNames& scene);
    void CheckEvents(const TiXmlElement* demo);
    // An event the music does not reach never fires; a hold past its end is cut short.
    void CheckEventTimes(const TiXmlElement& fx);
    void Check2DEvent(const TiXmlElement& fx, const std::string& kind, const std::string& name);
    void Check3DEvent(const TiXmlElement& fx, bool hitcam, const std::string& name);
    void CheckEngineFiles();
    void CheckTracks(const TiXmlElement* demo);
    void CheckTrackUses(const std::string& file, bool read);
    void CheckKeysInMusic(const TiXmlElement& demo, const std::string& file);

    const LoadedScript& loaded_;
    std::string script_;
    Report report_;
    ShowNames names_;
    bool lensFlares_ = false;   // a light asks for escena/lens.k2d
    bool omniLights_ = false;   // some scene has omni lights, which draw the glow images
    bool engine3D_ = false;
    double musicSeconds_ = 0;   // the music's length, 0 when unknown
    std::set<std::string> uncertainNames_;   // 3D event names that may be in an unread scene
    // Values that name a value track, as the words were checked.
    struct TrackUse {
        const TiXmlElement* element;
        std::string key;         // "engine2D/object": the element's parent and its name
        std::string attribute;
        std::string track;
    };
    std::vector<TrackUse> trackUses_;
    tracks::TrackStore tracks_;
    tracks::TrackFile trackFile_;
};

// Attribute values as the readers take them.
std::string AttributeText(const TiXmlElement& element, const char* name);   // "" when absent
bool IsOne(const TiXmlElement& element, const char* name);                  // ScriptInt(value) == 1
std::string Quoted(const std::string& text);
// An attribute of a shader object that is no setting of the object but the value of one of
// its shader's float uniforms (a number or a value track).
bool IsShaderValue(const TiXmlElement& element, const std::string& attribute);

// Why the show may not read path at all: "is missing", or "leaves the show's folder" (the
// working directory) through "..", an absolute path or a link; empty when it may.
std::string AccessProblem(const std::string& path);

// Why a file would not load, or empty when it would.
// width and height, when not 0, are the only size the reader takes.
std::string JpegProblem(const std::string& path, unsigned width = 0, unsigned height = 0);
// A scene's texture: a JPEG, or, for a cut-out material (withAlpha), a PNG as well.
std::string TextureProblem(const std::string& path, bool withAlpha);
std::string SkinFileProblem(const std::string& path, bool withMask);
std::string SequenceFileProblem(const std::string& path);
std::string SlotFileProblem(const std::string& path);
std::string MusicProblem(const std::string& path);
// The length of a music file that plays (MusicProblem says nothing), in seconds.
double MusicSeconds(const std::string& path);
// Reads a file of recorded cameras as the engine does into records.
std::string CameraFileProblem(const std::string& path, scenefile::SceneRecords& records);
// Reads a scene file as the engine's loader does; false with the reason when it cannot.
bool ReadSceneRecords(const std::string& path, scenefile::SceneRecords& records, std::string& problem);
// Converts a source scene through the import plug-in as the engine would for the scene
// file output, into a temporary folder outside the show, and reads the result. The bitmaps
// the import would refuse to read (they lie outside the show's folder) are put in refused,
// each as "*BITMAP "NAME" is not read: why". animation is the scene element's choice of
// animation (empty: none).
bool ConvertSourceRecords(const std::string& path, const std::string& output, const std::string& animation,
                          scenefile::SceneRecords& records, std::string& problem, std::vector<std::string>& refused);

}  // namespace showcheck

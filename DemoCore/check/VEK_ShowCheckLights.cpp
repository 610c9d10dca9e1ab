// Whether a scene will be lit. The engine lights a scene that has no omni light with its
// default light; a scene with omni lights is lit by them alone, so it is dark when none of
// them can light anything: each is black once the script's <ambient> colour (the light's
// colour) is applied, or stands past the eight lights OpenGL has (a light takes the GL
// light of its place among the file's lights).
#include "VEK_ScriptNumber.h"
#include "VEK_ShowCheckParts.h"

#include <tinyxml.h>

#include <string>

namespace showcheck {
namespace {
constexpr std::size_t kGLLights = 8;

// The light's colour as the engine's script leaves it: the file's, replaced by the
// <ambient r g b> of each <light> element of that name (all three values, or none is taken).
scenefile::Vec3 ScriptedColour(const TiXmlElement& scene, const scenefile::LightRecord& light)
{
    scenefile::Vec3 colour = light.colour;
    for (const TiXmlElement* element = scene.FirstChildElement("light"); element;
         element = element->NextSiblingElement("light")) {
        if (AttributeText(*element, "name") != light.name) continue;
        const TiXmlElement* ambient = element->FirstChildElement("ambient");
        if (!ambient || !ambient->Attribute("r") || !ambient->Attribute("g") || !ambient->Attribute("b")) continue;
        colour = {ScriptFloat(ambient->Attribute("r")), ScriptFloat(ambient->Attribute("g")),
                  ScriptFloat(ambient->Attribute("b"))};
    }
    return colour;
}

bool Black(const scenefile::Vec3& colour) { return !(colour.x > 0) && !(colour.y > 0) && !(colour.z > 0); }

// Why an omni light lights nothing, or empty when it lights.
std::string Unlit(const TiXmlElement& scene, const scenefile::LightRecord& light, std::size_t place)
{
    if (place >= kGLLights)
        return Quoted(light.name) + " is light " + std::to_string(place + 1) + " of the file and OpenGL has " +
               std::to_string(kGLLights);
    if (Black(ScriptedColour(scene, light))) return Quoted(light.name) + " has colour 0 0 0";
    return "";
}
}  // namespace

void Checker::CheckSceneLight(const TiXmlElement& element, const std::string& sceneName,
                              const scenefile::SceneRecords& records)
{
    std::string firstReason;
    std::size_t omni = 0, unlit = 0;
    for (std::size_t place = 0; place < records.lights.size(); ++place) {
        const scenefile::LightRecord& light = records.lights[place];
        if (light.kind != scenefile::LightKind::omni) continue;
        ++omni;
        const std::string reason = Unlit(element, light, place);
        if (reason.empty()) return;   // one light that lights is enough
        if (unlit++ == 0) firstReason = reason;
    }
    if (omni == 0) {
        Problem(&element, Severity::note,
                "scene " + Quoted(sceneName) +
                    " has no omni light: the engine lights it with its default light (white, over the shoulder of "
                    "the camera it is drawn from)");
        return;
    }
    const std::string more = unlit == 1 ? "" : "; every other omni light of it lights nothing either";
    Problem(&element, Severity::warning,
            "scene " + Quoted(sceneName) + " will be dark: its omni lights light nothing (" + firstReason + more +
                "), and a scene with omni lights gets no default light");
}

}  // namespace showcheck

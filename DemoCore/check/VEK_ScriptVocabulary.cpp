/*
 * Holds the words a show script may use: each element with its parent and attributes, and which
 * attributes may name a value track instead of a number. Lookups match a parent given as a path,
 * such as "engine2D/object", against entries written plain or as a path, so that elements of the
 * same name under different parents stay apart. NearestName suggests a known word for a misspelt
 * one by edit distance, allowing about a third of the shorter word. The tables are scanned in the
 * order written, so the first matching entry wins.
 */
#include "VEK_ScriptVocabulary.h"

#include <algorithm>
#include <sstream>

namespace vocabulary {
namespace {
// The parent names the element by its place: "object" in engine2D is a 2D object, in scene
// a 3D one, so parents are written as paths where a name alone would be ambiguous.
const std::vector<ElementWords> kElements = {
    {"", "demoproject", "", "the root of the script"},
    {"demoproject", "engineDEMO", "name version mp3 mp3name v h loadactions interactive starttime bpm tracks rowsperbeat",
     "the player's settings and the timed events"},
    {"engineDEMO", "FX",
     "type class name start end fadein fadeout blendfunc maxalpha blur strenght alphamax alphamin passes power "
     "usemotion motionx motiony motiongen motioncx motioncy",
     "one timed event"},
    {"engineDEMO", "marker", "start name", "a named place on the show editor's timeline; the player passes it by"},
    {"demoproject", "engine2D", "", "flashes, skins and render-target layers"},
    {"engine2D", "object", "name class z file import texturefile texturemaskfile fadein fadeout blendfunc alpha",
     "one flash, skin, shader or layer (a shader's other attributes are values of its float uniforms)"},
    {"engine2D/object", "channel", "index kind file wrap filter layer",
     "an input of a shader: picture, music, feedback, view or layer"},
    {"engine2D/object", "color", "r g b", "the colour of a flash or skin"},
    {"engine2D/object", "layer", "z xres yres blenda blendb blendc blendd blur strenght",
     "the render target of a layer"},
    {"demoproject", "engine3D", "", "the 3D scenes"},
    {"engine3D", "scene", "name file ASE import animation up near far showfps fps framespeed",
     "one scene file and its settings"},
    {"scene", "camerafile", "file", "a file of recorded cameras added to the scene"},
    {"scene", "camera", "name current gravity fov walltest radius jumpforce x y width height", "a camera of the scene"},
    {"camera", "hitcam", "p q speed", "the camera sweep"},
    {"camera", "gravityforce", "x y z", "the gravity vector (stored only)"},
    {"camera", "fogosity", "start end density mode r g b", "fog seen through this camera"},
    {"camera", "drive", "eyex eyey eyez targetx targety targetz x y z angle distance height",
     "the camera driven by values or tracks: eye and target, or an orbit around a point"},
    {"scene", "light", "name attenuation attenuationmode glowstep anglecut angleexp useflare uselensflares flaresize "
                       "infsize",
     "an omni light of the scene"},
    {"light", "blocklight", "incstep decstep limitsup", "fading while the light is hidden"},
    {"light", "diffuse", "r g b", "a colour of the light"},
    {"light", "ambient", "r g b", "a colour of the light"},
    {"light", "specular", "r g b", "a colour of the light"},
    {"scene", "material",
     "name shiny blendfunc use env opacity bump multipass glossalpha glossbump combine twoside faceted alpha emission",
     "a material of the scene"},
    {"material", "submaterial", "name opacity shiny env combine blendfunc emission", "a sub-material"},
    {"material", "wire", "r g b size", "draw the material as lines"},
    {"material", "diffuse", "r g b", "a colour of the material"},
    {"material", "ambient", "r g b", "a colour of the material"},
    {"material", "specular", "r g b", "a colour of the material"},
    {"submaterial", "txt2rgba", "r g b a", "the sub-material's texture colour"},
    {"submaterial", "diffuse", "r g b", "a colour of the sub-material"},
    {"submaterial", "ambient", "r g b", "a colour of the sub-material"},
    {"submaterial", "specular", "r g b", "a colour of the sub-material"},
    {"scene", "object", "name impostor S D", "an object of the scene"},
    {"scene/object", "particle",
     "maxparts longeva gx gy gz maxsize minsize spawn userays minx miny minz maxx maxy maxz sx sy sz r g b tracex "
     "tracey mode filename",
     "makes the object a particle emitter"},
    {"particle", "texture", "import", "the images packed into the emitter's file"},
    {"texture", "texturefile", "file", "one image of the emitter"},
    {"scene/object", "animregion", "name start end loop nloops forward", "a named range of animation frames"},
};

// The values that may name a value track ("@NAME") instead of a number, by element (its
// parent's name and its own) and attribute.
struct TrackValues {
    // The parent's name and the element's own, joined by a slash and compared whole:
    // "engine2D/object", but "object/color".
    const char* element;
    // Space-separated attribute names, split afresh on every lookup.
    const char* attributes;
};
// TakesTrack answers false for any element and attribute not listed here.
const TrackValues kTrackValues[] = {
    {"engine2D/object", "alpha"},
    {"object/color", "r g b"},
    {"object/layer", "blur strenght"},
    {"engineDEMO/FX", "blur strenght alphamax alphamin"},
    {"engine3D/scene", "framespeed"},
    {"scene/camera", "fov"},
    {"camera/fogosity", "start end density r g b"},
    {"light/ambient", "r g b"},
    {"scene/material", "opacity"},
    {"material/diffuse", "r g b"},
    {"object/particle", "gx gy gz"},
    {"camera/drive", "eyex eyey eyez targetx targety targetz x y z angle distance height"},
};

// The optimal string alignment distance: edits, with a swap of neighbours counting one.
std::size_t Distance(std::string_view a, std::string_view b)
{
    // d[i][j] is the distance between the first i letters of a and the first j letters of b.
    std::vector<std::vector<std::size_t>> d(a.size() + 1, std::vector<std::size_t>(b.size() + 1));
    // Against an empty string the distance is the other string's length: i deletions or j
    // insertions.
    for (std::size_t i = 0; i <= a.size(); ++i) d[i][0] = i;
    for (std::size_t j = 0; j <= b.size(); ++j) d[0][j] = j;
    for (std::size_t i = 1; i <= a.size(); ++i)
        for (std::size_t j = 1; j <= b.size(); ++j) {
            const std::size_t cost = a[i - 1] == b[j - 1] ? 0 : 1;
            // The cheapest of a deletion, an insertion, or keeping or replacing the last letter.
            d[i][j] = std::min({d[i - 1][j] + 1, d[i][j - 1] + 1, d[i - 1][j - 1] + cost});
            // Two swapped neighbours cost one: "bmp" against "bpm" reaches 1 here from d[1][1] =
            // 0, where plain edits would need 2.
            if (i > 1 && j > 1 && a[i - 1] == b[j - 2] && a[i - 2] == b[j - 1])
                d[i][j] = std::min(d[i][j], d[i - 2][j - 2] + 1);
        }
    return d[a.size()][b.size()];
}

std::string Lower(std::string_view text)
{
    // Lowercases byte by byte, each char taken as unsigned so that bytes above 127 never reach
    // tolower as negative values.
    std::string lower(text);
    std::transform(lower.begin(), lower.end(), lower.begin(), [](unsigned char c) { return char(std::tolower(c)); });
    return lower;
}

// "engine2D/object" matches the parent "object" only inside engine2D: the caller passes
// the parent with its own parent ("engine2D/object"), and a plain entry matches the last part.
bool ParentMatches(std::string_view entry, std::string_view parent)
{
    // Exact match first: the root entry ("" under "") and path entries such as "scene/object"
    // match only this way.
    if (entry == parent) return true;
    const std::size_t slash = parent.rfind('/');
    // A plain entry matches the path's last part: "camera" matches "scene/camera", while
    // "scene/object" never matches "engine2D/object", and a parent with no slash matches only
    // exactly.
    return entry.find('/') == std::string_view::npos && slash != std::string_view::npos &&
           entry == parent.substr(slash + 1);
}
}  // namespace

const ElementWords* FindElement(std::string_view parent, std::string_view name)
{
    // The first entry of that name under a matching parent wins; nullptr when none does. The
    // pointer points into the static table.
    for (const ElementWords& element : kElements)
        if (element.name == name && ParentMatches(element.parent, parent)) return &element;
    return nullptr;
}

bool KnowsAttribute(const ElementWords& element, std::string_view attribute)
{
    // Exact and case-sensitive; the words are split anew on each call.
    const std::vector<std::string> names = AttributeNames(element);
    return std::find(names.begin(), names.end(), attribute) != names.end();
}

std::vector<std::string> ChildNames(std::string_view parent)
{
    std::vector<std::string> names;
    // In table order: "scene/camera" collects hitcam, gravityforce, fogosity and drive.
    for (const ElementWords& element : kElements)
        if (ParentMatches(element.parent, parent)) names.push_back(element.name);
    return names;
}

std::vector<std::string> AttributeNames(const ElementWords& element)
{
    std::vector<std::string> names;
    std::istringstream words(element.attributes);
    for (std::string word; words >> word;) names.push_back(word);
    return names;
}

std::string NearestName(std::string_view word, const std::vector<std::string>& candidates)
{
    // best stays empty until a candidate comes close enough, so an empty result means none did.
    std::string best;
    std::size_t bestDistance = 0;
    const std::string lowerWord = Lower(word);
    for (const std::string& candidate : candidates) {
        // Case slips count as one edit; a word of n letters may be off by about n / 3.
        const std::size_t distance = Lower(candidate) == lowerWord ? 1 : Distance(lowerWord, Lower(candidate));
        // At least one edit is allowed, else a third of the shorter word: "strenght" against
        // "strength" allows 2 and costs 1, a swap.
        const std::size_t allowed = std::max<std::size_t>(1, std::min(word.size(), candidate.size()) / 3);
        // Strictly less, so on a tie the earlier candidate stays.
        if (distance <= allowed && (best.empty() || distance < bestDistance)) {
            best = candidate;
            bestDistance = distance;
        }
    }
    return best;
}

// The table itself, in the order written, for listing every element.
const std::vector<ElementWords>& AllElements() { return kElements; }

bool TakesTrack(std::string_view element, std::string_view attribute)
{
    for (const TrackValues& entry : kTrackValues) {
        // The element must be spelled just as the table has it, such as "camera/drive", not
        // "scene/camera/drive".
        if (element != entry.element) continue;
        std::istringstream words(entry.attributes);
        for (std::string word; words >> word;)
            if (word == attribute) return true;
    }
    // Reached for any pair not listed, such as "scene/camera" with "radius".
    return false;
}

}  // namespace vocabulary

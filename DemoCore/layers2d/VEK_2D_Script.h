// The engine2D reader: sets up the flash, skin and layer objects that the engine2D
// section of the project script describes.
//
//   <engine2D>
//     <object class="flash" name="white" fadein="0.1" fadeout="0.02" blendfunc="0">
//       <color r="1" g="1" b="1"/></object>
//     <object class="skin" name="logo" z="3" file="escena/logo.k2d" import="1"
//             texturefile="Data/logo.jpg" texturemaskfile="Data/logomask.jpg"> ... </object>
//     <object class="layer" name="trail"><layer z="0" xres="256" yres="256" blenda="4"
//             blendb="1" blendc="4" blendd="4" blur="0.1" strenght="0.7"/></object>
//     <object class="shader" name="plasma" z="20" file="fx/plasma.glsl" blendfunc="3" glow="0.5">
//       <channel index="0" kind="music"/>
//       <channel index="1" kind="picture" file="Data/noise.png" wrap="repeat" filter="linear"/>
//     </object>
//   </engine2D>
//
// Reading happens in two steps: Parse2DScript turns the document into object
// descriptions (no GL, no files), Apply2DScript sets the objects up (textures, render
// targets, packing) and shows the messages.
#pragma once

#include "VEK_Object2D.h"

#include <string>
#include <vector>

class LoadedScript;
class TiXmlDocument;

namespace script2d {

inline constexpr int kFlashSlots = 16;
inline constexpr int kSkinSlots = 33;
inline constexpr int kLayerSlots = 17;       // the last is the glow layer
inline constexpr int kScriptLayerSlots = 16; // slots the script may use
inline constexpr int kGlowLayer = 16;
inline constexpr float kScreenWidth = 800.0f;
inline constexpr float kScreenHeight = 600.0f;

struct LayerSpec {
    int xres = 0, yres = 0;
    // Absent attributes keep the render target's defaults.
    int blenda = 4, blendb = 1, blendc = 4, blendd = 4;
    float blur = 0.03f, strength = 0.6f;
};

enum class Kind { flash, skin, shader, layer, ignored };

// The kinds of a shader's channel, by their names in the script.
struct NamedChannel {
    const char* name;
    shaderfx::ChannelKind kind;
};
inline constexpr NamedChannel kChannelKinds[] = {
    {"picture", shaderfx::ChannelKind::picture}, {"music", shaderfx::ChannelKind::music},
    {"feedback", shaderfx::ChannelKind::feedback}, {"view", shaderfx::ChannelKind::view},
    {"layer", shaderfx::ChannelKind::layer},
};

// The attributes of a shader object that are not uniform values.
inline constexpr const char* kShaderAttributes[] = {"name", "class", "z", "file", "fadein", "fadeout", "blendfunc", "alpha"};
// Uniform values one shader object may give; more are left out.
inline constexpr int kMaxShaderValues = 64;

// The values of an object that may follow a value track while the show plays.
enum class Bound { red, green, blue, alpha, blur, strength, uniform };

// A value written as a track's name ("@NAME") instead of a number.
struct TrackName {
    Bound value;
    std::string track;
    int uniform = -1;   // Bound::uniform: the index of the shader's value
};

// One object element as read.
struct ObjectSetup {
    Kind kind = Kind::ignored;
    int slot = 0;                      // flash: next free slot; skin, shader: z; layer: z of <layer>
    std::string name;                  // as written; objects keep 11 characters
    float red = 1.0f, green = 1.0f, blue = 1.0f;  // white without a <color> element
    bool hasFadeIn = false, hasFadeOut = false;   // absent speeds stay at 0.14
    float fadeIn = 0.0f, fadeOut = 0.0f;
    bool hasBlend = false;
    int blend = 0;
    // alpha given: the object is drawn with that alpha (or its track's value) whenever it
    // is above 0, instead of fading in and out when events start it.
    bool hasAlpha = false;
    float alpha = 0.0f;
    std::vector<TrackName> trackNames;   // the values that name a track
    std::string file, texture, mask;   // skin paths; mask empty for an unmasked skin
    bool hasMask = false;
    bool pack = false;                 // import="1"
    bool loadImage = false;            // file and texturefile are both given
    LayerSpec layer;
    shaderfx::ShaderSettings shader;       // file, channels and the other attributes as float values
    std::vector<std::string> messages; // shown (caption "XML parser") when the object is set up
};

struct Script {
    bool loaded = false;
    std::string parserError;           // when the document could not be loaded
    std::vector<ObjectSetup> objects;   // document order
    int flashesInScript = 0;           // flash objects, used or not
    int layerCount = 0;                // highest layer slot used + 1
};

Script Parse2DScript(const TiXmlDocument& document);

// The demo engine's object slots.
struct Slots {
    Object2D* flashes;  // kFlashSlots
    Object2D* skins;    // kSkinSlots
    Object2D* layers;   // kLayerSlots
};
// Sets the objects up in document order; a layer slot named by several elements is set
// up once, by the last of them. Needs a GL context for skins and layers.
void Apply2DScript(const Script& script, const Slots& slots);

// Applies the loaded script. When it could not be loaded, writes "2d_XMLScriptError.LOG"
// and configures nothing. Returns the layer count, or -1 when nothing was read.
int Read2DScript(const LoadedScript& script, const Slots& slots);
// The same on the script at path, loaded for it alone.
int Read2DScript(const char* path, const Slots& slots);

}  // namespace script2d

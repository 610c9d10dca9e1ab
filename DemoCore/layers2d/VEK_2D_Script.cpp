#include "VEK_2D_Script.h"

#include "VEK_2D_Text.h"
#include "VEK_K2DPack.h"
#include "VEK_ScriptDocument.h"
#include "VEK_ScriptLog.h"
#include "VEK_ScriptNumber.h"
#include "VEK_ShaderApi.h"
#include "VEK_ShaderProgram.h"
#include "VEK_ShowFiles.h"
#include "vekPlatform.h"

#include <tinyxml.h>

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <iterator>
#include <map>
#include <memory>
#include <string>

namespace script2d {
namespace {

bool ReadFloat(const TiXmlElement& element, const char* attribute, float& value)
{
    const char* text = element.Attribute(attribute);
    if (text) value = ScriptFloat(text);
    return text != nullptr;
}

bool ReadInt(const TiXmlElement& element, const char* attribute, int& value)
{
    const char* text = element.Attribute(attribute);
    if (text) value = ScriptInt(text);
    return text != nullptr;
}

const char* OrEmpty(const char* text) { return text ? text : ""; }

// A value that may name a track: its number (0 for a track's name), and the name noted.
bool ReadTrackedFloat(const TiXmlElement& element, const char* attribute, Bound bound, float& value,
                      ObjectSetup& setup)
{
    const char* text = element.Attribute(attribute);
    if (!text) return false;
    value = ScriptFloat(text);
    if (const std::string_view track = ScriptTrackName(text); !track.empty())
        setup.trackNames.push_back({bound, std::string(track)});
    return true;
}

std::string Format(const char* pattern, const char* first, const char* second = "")
{
    char message[512];
    std::snprintf(message, sizeof message, pattern, first, second);
    return message;
}

// Colour and speeds, common to flashes and skins.
void ReadFader(const TiXmlElement& element, ObjectSetup& setup)
{
    if (const TiXmlElement* color = element.FirstChildElement("color")) {
        // A colour element names the channels that are on; the others are 0.
        setup.red = setup.green = setup.blue = 0.0f;
        ReadTrackedFloat(*color, "r", Bound::red, setup.red, setup);
        ReadTrackedFloat(*color, "g", Bound::green, setup.green, setup);
        ReadTrackedFloat(*color, "b", Bound::blue, setup.blue, setup);
    }
    setup.hasAlpha = ReadTrackedFloat(element, "alpha", Bound::alpha, setup.alpha, setup);
    setup.hasFadeIn = ReadFloat(element, "fadein", setup.fadeIn);
    setup.hasFadeOut = ReadFloat(element, "fadeout", setup.fadeOut);
    setup.hasBlend = ReadInt(element, "blendfunc", setup.blend);
}

void ReadSkin(const TiXmlElement& element, ObjectSetup& setup)
{
    const char* z = element.Attribute("z");
    const int slot = ScriptInt(z);
    if (!z || slot < 0 || slot >= kSkinSlots) {
        setup.messages.push_back(Format(text2d::kBadSkinSlot, setup.name.c_str(), OrEmpty(z)));
        return;
    }
    setup.kind = Kind::skin;
    setup.slot = slot;
    ReadFader(element, setup);
    const char* file = element.Attribute("file");
    const char* texture = element.Attribute("texturefile");
    const char* mask = element.Attribute("texturemaskfile");
    if (!file) setup.messages.push_back(text2d::kNoSkinFile);
    if (!texture) setup.messages.push_back(text2d::kNoSkinTexture);
    // Without a file name there is nothing to write or read; without a base JPEG the
    // skin is not meant to have an image. Either way it keeps its colour and fades.
    setup.loadImage = file && texture;
    setup.file = OrEmpty(file);
    setup.texture = OrEmpty(texture);
    setup.hasMask = mask != nullptr;
    setup.mask = OrEmpty(mask);
    setup.pack = ScriptInt(element.Attribute("import")) == 1;
}

bool IsShaderAttribute(const char* name)
{
    for (const char* known : kShaderAttributes)
        if (std::strcmp(known, name) == 0) return true;
    return false;
}

void ReadChannel(const TiXmlElement& element, ObjectSetup& setup)
{
    const char* index = element.Attribute("index");
    const int channel = ScriptInt(index);
    if (!index || channel < 0 || channel >= shaderfx::kChannels) {
        setup.messages.push_back(Format(text2d::kBadChannelIndex, setup.name.c_str(), OrEmpty(index)));
        return;
    }
    const char* kind = OrEmpty(element.Attribute("kind"));
    const auto known = std::find_if(std::begin(kChannelKinds), std::end(kChannelKinds),
                                    [&](const NamedChannel& entry) { return std::strcmp(entry.name, kind) == 0; });
    if (known == std::end(kChannelKinds)) {
        setup.messages.push_back(Format(text2d::kBadChannelKind, setup.name.c_str(), kind));
        return;
    }
    shaderfx::ChannelSettings& settings = setup.shader.channels[channel];
    settings = shaderfx::ChannelSettings{};
    settings.kind = known->kind;
    settings.file = OrEmpty(element.Attribute("file"));
    settings.layer = OrEmpty(element.Attribute("layer"));
    const std::string filter = OrEmpty(element.Attribute("filter"));
    settings.sampling.repeat = std::strcmp(OrEmpty(element.Attribute("wrap")), "repeat") == 0;
    settings.sampling.linear = filter != "nearest";
    settings.sampling.mipmap = filter == "mipmap";
}

// A shader object: a skin slot, the fader's attributes, the shader file, its channels, and
// every other attribute as a float uniform value.
void ReadShader(const TiXmlElement& element, ObjectSetup& setup)
{
    const char* z = element.Attribute("z");
    const int slot = ScriptInt(z);
    if (!z || slot < 0 || slot >= kSkinSlots) {
        setup.messages.push_back(Format(text2d::kBadSkinSlot, setup.name.c_str(), OrEmpty(z)));
        return;
    }
    setup.kind = Kind::shader;
    setup.slot = slot;
    ReadFader(element, setup);
    setup.shader.file = OrEmpty(element.Attribute("file"));
    if (setup.shader.file.empty()) setup.messages.push_back(Format(text2d::kNoShaderFile, setup.name.c_str()));
    for (const TiXmlElement* channel = element.FirstChildElement("channel"); channel;
         channel = channel->NextSiblingElement("channel"))
        ReadChannel(*channel, setup);
    for (const TiXmlAttribute* attribute = element.FirstAttribute(); attribute; attribute = attribute->Next()) {
        if (IsShaderAttribute(attribute->Name())) continue;
        if (int(setup.shader.values.size()) == kMaxShaderValues) {
            setup.messages.push_back(Format(text2d::kTooManyValues, setup.name.c_str()));
            break;
        }
        // A value naming a track is 0 until the track gives it one, each frame.
        if (const std::string_view track = ScriptTrackName(attribute->Value()); !track.empty())
            setup.trackNames.push_back({Bound::uniform, std::string(track), int(setup.shader.values.size())});
        setup.shader.values.emplace_back(attribute->Name(), ScriptFloat(attribute->Value()));
    }
}

void ReadLayer(const TiXmlElement& element, ObjectSetup& setup)
{
    const TiXmlElement* layer = element.FirstChildElement("layer");
    if (!layer) {
        setup.messages.push_back(Format(text2d::kNoLayerElement, setup.name.c_str()));
        return;
    }
    const char* z = layer->Attribute("z");
    const int slot = ScriptInt(z);
    if (!z || slot < 0 || slot >= kScriptLayerSlots) {
        setup.messages.push_back(Format(text2d::kBadLayerSlot, setup.name.c_str(), OrEmpty(z)));
        return;
    }
    setup.kind = Kind::layer;
    setup.slot = slot;
    LayerSpec& values = setup.layer;
    ReadInt(*layer, "xres", values.xres);
    ReadInt(*layer, "yres", values.yres);
    ReadInt(*layer, "blenda", values.blenda);
    ReadInt(*layer, "blendb", values.blendb);
    ReadInt(*layer, "blendc", values.blendc);
    ReadInt(*layer, "blendd", values.blendd);
    ReadTrackedFloat(*layer, "blur", Bound::blur, values.blur, setup);
    ReadTrackedFloat(*layer, "strenght", Bound::strength, values.strength, setup);
}

void ShowMessages(const ObjectSetup& setup)
{
    for (const std::string& message : setup.messages) plat::ShowMessage(text2d::kScriptCaption, message.c_str());
}

void SetUpFader(Object2D& object, const ObjectSetup& setup)
{
    object.SetUpFader(kScreenWidth, kScreenHeight);
    object.SetColour(setup.red, setup.green, setup.blue);
    if (setup.hasFadeOut) object.SetFadeOutSpeed(setup.fadeOut);
    if (setup.hasFadeIn) object.SetFadeInSpeed(setup.fadeIn);
    object.SetName(setup.name.c_str());
    if (setup.hasBlend) object.SetBlendMode(setup.blend);
}

// A show packs its skins only inside its own folder: a file that leaves it would replace a
// file of someone else's. Refused with one message; the skin then has no image.
bool MayPackInto(const ObjectSetup& setup)
{
    const std::string why = showfiles::WriteRefusal(setup.file);
    if (why.empty()) return true;
    char message[1024];
    std::snprintf(message, sizeof message, text2d::kSkinPackRefused, setup.name.c_str(), setup.file.c_str(), why.c_str());
    plat::ShowMessage(text2d::kScriptCaption, message);
    return false;
}

// The skins of one reading of the script that name one file, read the same way, share one
// copy of its pixels and textures: a script that names a large picture for every skin slot
// costs it once, and a file that cannot be read is said once.
struct SkinKey {
    std::string file;
    bool withMask;
    bool smooth;
    auto operator<=>(const SkinKey&) const = default;
};
using LoadedSkins = std::map<SkinKey, std::shared_ptr<const k2d::SkinTextures>>;

void SetUpSkin(Object2D& object, const ObjectSetup& setup, LoadedSkins& loaded)
{
    SetUpFader(object, setup);
    ShowMessages(setup);
    if (!setup.loadImage || (setup.pack && !MayPackInto(setup))) return;
    const SkinKey key{setup.file, setup.hasMask, object.smooth};
    // A failed pack has shown its message; an older packed file may still be there to load.
    // A packed file is new: what was read of it before is not shared.
    if (setup.pack) {
        k2d::PackSkin(setup.file.c_str(), setup.texture.c_str(), setup.hasMask ? setup.mask.c_str() : nullptr);
        loaded.erase(key);
    }
    if (const auto found = loaded.find(key); found != loaded.end()) {
        object.ShareSkin(found->second);
        return;
    }
    object.LoadSkin(setup.file.c_str(), setup.hasMask);
    loaded.emplace(key, object.SharedSkin());
}

// A shader that does not build says why, each problem once, and draws nothing; it keeps
// its file so that a save that mends it can build it again. A driver without shaders is
// said once per reading of the script (noShadersSaid), however many shaders ask.
void SetUpShader(Object2D& object, const ObjectSetup& setup, bool& noShadersSaid)
{
    SetUpFader(object, setup);
    ShowMessages(setup);
    if (setup.shader.file.empty()) return;
    if (!gl2d::Shaders()) {
        if (!noShadersSaid) plat::ShowMessage(text2d::kShaderCaption, shaderfx::kNoShaders);
        noShadersSaid = true;
        return;
    }
    object.shader = std::make_unique<shaderfx::ShaderLayer>();
    std::vector<std::string> problems;
    object.shader->Load(setup.shader, problems);
    for (const std::string& problem : problems) plat::ShowMessage(text2d::kShaderCaption, problem.c_str());
}

void SetUpLayer(Object2D& object, const ObjectSetup& setup)
{
    const LayerSpec& values = setup.layer;
    object.SetName(setup.name.c_str());
    object.SetUpLayer(setup.slot, values.xres, values.yres, int(kScreenWidth), int(kScreenHeight), values.blenda,
                      values.blendb, values.blendc, values.blendd, values.blur, values.strength);
}
}  // namespace

Script Parse2DScript(const TiXmlDocument& document)
{
    Script script;
    script.loaded = true;
    const TiXmlElement* root = document.FirstChildElement("demoproject");
    const TiXmlElement* section = root ? root->FirstChildElement("engine2D") : nullptr;
    if (!section) return script;

    int nextFlash = 0;
    for (const TiXmlNode* node = section->FirstChild("object"); node; node = node->NextSibling("object")) {
        const TiXmlElement* element = node->ToElement();
        if (!element) continue;
        ObjectSetup setup;
        setup.name = OrEmpty(element->Attribute("name"));
        const char* kind = OrEmpty(element->Attribute("class"));
        if (std::strcmp(kind, "layer") == 0) {
            ReadLayer(*element, setup);
            if (setup.kind == Kind::layer && setup.slot + 1 > script.layerCount) script.layerCount = setup.slot + 1;
        } else if (std::strcmp(kind, "skin") == 0) {
            ReadSkin(*element, setup);
        } else if (std::strcmp(kind, "shader") == 0) {
            ReadShader(*element, setup);
        } else if (std::strcmp(kind, "flash") == 0) {
            ++script.flashesInScript;
            if (nextFlash == kFlashSlots) continue;  // reported once, after the section
            setup.kind = Kind::flash;
            setup.slot = nextFlash++;
            ReadFader(*element, setup);
        } else {
            continue;  // any other class is not an object of the 2D engine
        }
        script.objects.push_back(std::move(setup));
    }
    return script;
}

void Apply2DScript(const Script& script, const Slots& slots)
{
    // A later layer element for a slot replaces the earlier ones, so only the last is set
    // up: a script that repeats a slot many times builds its surface once.
    std::size_t lastLayer[kScriptLayerSlots];
    std::fill(std::begin(lastLayer), std::end(lastLayer), script.objects.size());
    for (std::size_t i = 0; i < script.objects.size(); ++i)
        if (script.objects[i].kind == Kind::layer) lastLayer[script.objects[i].slot] = i;

    bool noShadersSaid = false;
    LoadedSkins loadedSkins;
    for (std::size_t i = 0; i < script.objects.size(); ++i) {
        const ObjectSetup& setup = script.objects[i];
        switch (setup.kind) {
        case Kind::flash:
            SetUpFader(slots.flashes[setup.slot], setup);
            ShowMessages(setup);
            break;
        case Kind::skin: SetUpSkin(slots.skins[setup.slot], setup, loadedSkins); break;
        case Kind::shader: SetUpShader(slots.skins[setup.slot], setup, noShadersSaid); break;
        case Kind::layer:
            ShowMessages(setup);
            if (lastLayer[setup.slot] == i) SetUpLayer(slots.layers[setup.slot], setup);
            break;
        case Kind::ignored: ShowMessages(setup); break;
        }
    }
    if (script.flashesInScript > kFlashSlots) {
        char message[256];
        std::snprintf(message, sizeof message, text2d::kTooManyFlashes, script.flashesInScript, kFlashSlots);
        plat::ShowMessage(text2d::kScriptCaption, message);
    }
}

int Read2DScript(const LoadedScript& loaded, const Slots& slots)
{
    if (loaded.Error()) {
        WriteScriptErrorLog(text2d::kScriptLog, loaded.Error(), loaded.ErrorRow(), loaded.ErrorColumn());
        return -1;
    }
    const Script script = Parse2DScript(loaded.Document());
    Apply2DScript(script, slots);
    return script.layerCount;
}

int Read2DScript(const char* path, const Slots& slots) { return Read2DScript(LoadedScript(path), slots); }

}  // namespace script2d

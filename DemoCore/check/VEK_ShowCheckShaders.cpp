// The show checker on shader objects: the shader file is there and builds (its errors
// with the lines of the maker's file), and the pictures of its channels load.
#include "VEK_ShowCheckParts.h"

#include "layers2d/VEK_2D_Script.h"
#include "layers2d/VEK_ShaderProgram.h"
#include "vekPlatform.h"

#include <tinyxml.h>

#include <algorithm>
#include <cstring>
#include <iterator>

namespace showcheck {
bool IsShaderValue(const TiXmlElement& element, const std::string& attribute)
{
    const char* kind = element.Attribute("class");
    if (std::strcmp(element.Value(), "object") != 0 || !kind || std::strcmp(kind, "shader") != 0) return false;
    return std::none_of(std::begin(script2d::kShaderAttributes), std::end(script2d::kShaderAttributes),
                        [&](const char* known) { return attribute == known; });
}

void Checker::CheckChannel(const TiXmlElement& channel)
{
    const std::string index = AttributeText(channel, "index"), kind = AttributeText(channel, "kind");
    if (index.size() != 1 || index[0] < '0' || index[0] > '3')
        Problem(&channel, Severity::error, "channel index=" + Quoted(index) + " is not 0 to 3: the channel is ignored");
    if (std::none_of(std::begin(script2d::kChannelKinds), std::end(script2d::kChannelKinds),
                     [&](const script2d::NamedChannel& known) { return kind == known.name; })) {
        Problem(&channel, Severity::error,
                "channel kind=" + Quoted(kind) + " is none of picture, music, feedback, view and layer: the channel is ignored");
        return;
    }
    if (kind == "picture") {
        const std::string file = AttributeText(channel, "file");
        if (file.empty()) Problem(&channel, Severity::error, "a picture channel without file: it is black");
        else NamedFile(channel, file, TextureProblem(file, true), "the channel's picture");
    }
    if (kind == "layer" && AttributeText(channel, "layer").empty())
        Problem(&channel, Severity::error, "a layer channel without layer (the layer object's name): it is black");
}

void Checker::CheckShader(const TiXmlElement& object)
{
    for (const TiXmlElement* channel = object.FirstChildElement("channel"); channel;
         channel = channel->NextSiblingElement("channel"))
        CheckChannel(*channel);
    const std::string file = AttributeText(object, "file");
    if (file.empty()) return Problem(&object, Severity::error, "a shader without file: it draws nothing");
    if (!NamedFile(object, file, AccessProblem(file), "the shader")) return;
    // Only with a context: the player checks before its window opens, and builds each
    // shader when it sets it up, saying then what does not build.
    if (!plat::HasWindow()) return;
    for (const shaderfx::SourceError& error : shaderfx::ShaderFileErrors(file))
        report_.findings.push_back({file, error.line, 0, Severity::error, error.text});
}

}  // namespace showcheck

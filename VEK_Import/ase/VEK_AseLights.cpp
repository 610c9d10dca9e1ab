// The light section: one record per "*LIGHTOBJECT" block. "Target" lights keep their
// target; every other type ("Omni", and the directional and free lights the engine has
// no kind for) is written as an omni light at its position.
#include "VEK_AseSections.h"
#include "scene/VEK_ImportTexts.h"

namespace aseimport {
namespace {
using scenefile::Vec3;

// Reads one "*LIGHTOBJECT" block into record_; read() moves record_ out, so each reader is used
// for one read.
class LightReader {
public:
    LightReader(SectionContext& context, Span light, std::size_t index)
        : context_(context), text_(context.text), light_(light), index_(index)
    {
    }

    scenefile::LightRecord read()
    {
        // This cursor only moves forward, so the order of finds matters: the first "*TM_POS" after
        // the name is the light's position, and for a target light the next "*TM_POS" is taken as
        // its target's.
        Cursor cursor(text_, light_);
        name_ = cursor.find("*NODE_NAME") ? cursor.quoted() : std::string();
        readKind();
        context_.log.write(text::kProcessedLight, name_.c_str());
        if (cursor.find("*TM_POS")) record_.position = readLoggedVec3(cursor);
        if (record_.kind == scenefile::LightKind::target) {
            context_.log.write(text::kSpotTarget, name_.c_str());
            if (cursor.find("*TM_POS")) record_.target = readLoggedVec3(cursor);
        }
        if (cursor.find("*LIGHT_COLOR")) record_.colour = readLoggedVec3(cursor);
        // Without "*LIGHT_INTENS" the record keeps its default intensity, which is still logged.
        if (cursor.find("*LIGHT_INTENS")) record_.intensity = cursor.real();
        context_.log.write(text::kLightIntensity, record_.intensity);
        readKeys();
        record_.name = context_.recordName(name_, "Light", index_);
        return std::move(record_);
    }

private:
    void readKind()
    {
        // A fresh cursor from the block's start finds the type wherever it sits, without moving
        // the cursor that read() uses.
        Cursor cursor(text_, light_);
        // A missing type gives "", which is neither "Target" nor "Omni", so the light is still
        // written as omni and listed as approximated with "()".
        const std::string type = cursor.find("*LIGHT_TYPE") ? std::string(cursor.restOfLine()) : std::string();
        record_.kind = type == "Target" ? scenefile::LightKind::target : scenefile::LightKind::omni;
        if (type == "Target" || type == "Omni") return;
        context_.log.write(text::kLightAsOmni, name_.c_str(), type.c_str());
        // For example, a light "Sun" of type "Directional" is listed as "Sun (Directional)".
        context_.approximatedLights.push_back(name_ + " (" + type + ")");
    }

    Vec3 readLoggedVec3(Cursor& cursor)
    {
        const Vec3 value = ReadVec3(cursor);
        context_.log.write(text::kLightValue, value.x);
        context_.log.write(text::kLightValue, value.y);
        context_.log.write(text::kLightValue, value.z);
        return value;
    }

    void readKeys()
    {
        Span animation, track;
        // hasPositionKeys is set whenever the node has an animation block, even one with no
        // position track; positionKeys then stays empty and lastCount becomes 0.
        if ((record_.hasPositionKeys = FindNodeAnimation(text_, light_, name_, animation))) {
            if (FindTrack(text_, animation, "*CONTROL_POS_TRACK", track))
                record_.positionKeys = InterpolateEveryFrame(ReadVectorSamples(text_, track, "CONTROL_POS_SAMPLE"),
                                                      context_.nodeFrames, record_.position);
            context_.lastCount = std::uint32_t(record_.positionKeys.size());
            context_.log.write(text::kLightAnimation, name_.c_str(), int(record_.positionKeys.size()));
        }
        // Only target lights have a second animation, found under the node name followed by
        // ".Target".
        if (record_.kind != scenefile::LightKind::target) return;
        if ((record_.hasTargetKeys = FindNodeAnimation(text_, light_, name_ + ".Target", animation))) {
            if (FindTrack(text_, animation, "*CONTROL_POS_TRACK", track))
                record_.targetKeys = InterpolateEveryFrame(ReadVectorSamples(text_, track, "CONTROL_POS_SAMPLE"),
                                                    context_.nodeFrames, record_.target);
            context_.lastCount = std::uint32_t(record_.targetKeys.size());
            context_.log.write(text::kLightTargetAnimation, name_.c_str(), int(record_.targetKeys.size()));
        }
    }

    SectionContext& context_;
    const AseText& text_;
    Span light_;
    std::size_t index_;
    std::string name_;
    scenefile::LightRecord record_;
};
}  // namespace

std::uint32_t WriteLights(SectionContext& context)
{
    // The count returned is whatever WriteRecords returns for the light spans of the layout.
    return WriteRecords<LightReader>(context, context.layout.lights, "lights", scenefile::WriteLight);
}

}  // namespace aseimport

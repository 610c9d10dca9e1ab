#include "VEK_EventAttributes.h"

#include <sstream>

const std::vector<EventAttribute>& EventAttributes()
{
    static const std::vector<EventAttribute> attributes = {
        {"type", "*", "2d or 3d; any other value skips the element"},
        {"class", "*", "2d: flash, skin, layer, glow, radial, r2txt; 3d: none, or hitcam"},
        {"name", "flash skin layer radial 3d hitcam",
         "the object, layer, scene, camera or emitter addressed (up to 9 characters)"},
        {"start", "*", "music time in seconds at which it fires"},
        {"end", "flash skin", "end - start is the hold in seconds (0 when left out)"},
        {"fadein", "flash skin", "alpha added per update tick (90 a second); fadein and fadeout both non-zero"},
        {"fadeout", "flash skin", "alpha removed per update tick (90 a second); fadein and fadeout both non-zero"},
        {"blendfunc", "flash skin layer",
         "blend mode: 0 additive, 1, 2 tinting, 3 alpha blend, 4, 5 inverting; left out: the FX before it's"},
        {"maxalpha", "flash skin layer", "the alpha where fading in stops; left out: the FX before it's"},
        {"blur", "layer glow", "the layer's darkening alpha (trails: how much of the last frame fades)"},
        {"strenght", "layer glow", "the alpha the layer is shown with (note the spelling)"},
        {"alphamax", "radial", "the radial blur's first alpha"},
        {"alphamin", "radial", "the radial blur's last alpha"},
        {"passes", "radial", "the radial blur's number of passes"},
    };
    return attributes;
}

bool ActsOn(const EventAttribute& attribute, const std::string& lane)
{
    std::istringstream lanes(attribute.lanes);
    for (std::string word; lanes >> word;)
        if (word == "*" || word == lane) return true;
    return false;
}

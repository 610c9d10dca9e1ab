/*
 * Describes the attributes an FX event can carry, tells whether an attribute applies to a timeline
 * lane, and checks that text given to a numeric attribute is a plain number. The table is built
 * once and shared by reference; ActsOn reads its space-separated lanes field, and ValueRefusal
 * reads its number flag.
 */
#include "VEK_EventAttributes.h"

#include <charconv>
#include <cmath>
#include <sstream>

const std::vector<EventAttribute>& EventAttributes()
{
    // A function-local static, built on the first call; the returned reference stays valid for the
    // rest of the program.
    static const std::vector<EventAttribute> attributes = {
        {"type", "*", "2d or 3d; any other value skips the element"},
        {"class", "*", "2d: flash, skin, layer, glow, radial, r2txt; 3d: none, or hitcam"},
        {"name", "flash skin layer radial 3d hitcam",
         "the object, layer, scene, camera or emitter addressed (up to 9 characters)"},
        {"start", "*", "music time in seconds at which it fires", true},
        {"end", "flash skin", "end - start is the hold in seconds (0 when left out)", true},
        {"fadein", "flash skin", "alpha added per update tick (90 a second); fadein and fadeout both non-zero", true},
        {"fadeout", "flash skin", "alpha removed per update tick (90 a second); fadein and fadeout both non-zero", true},
        {"blendfunc", "flash skin layer",
         "blend mode: 0 additive, 1, 2 tinting, 3 alpha blend, 4, 5 inverting; left out: the FX before it's", true},
        {"maxalpha", "flash skin layer", "the alpha where fading in stops; left out: the FX before it's", true},
        {"blur", "layer glow", "the layer's darkening alpha (trails: how much of the last frame fades)", true},
        {"strenght", "layer glow", "the alpha the layer is shown with (note the spelling)", true},
        {"alphamax", "radial", "the radial blur's first alpha", true},
        {"alphamin", "radial", "the radial blur's last alpha", true},
        {"passes", "radial", "the radial blur's number of passes", true},
    };
    return attributes;
}

bool ActsOn(const EventAttribute& attribute, const std::string& lane)
{
    std::istringstream lanes(attribute.lanes);
    // "*" matches every lane, "other" included.
    for (std::string word; lanes >> word;)
        if (word == "*" || word == lane) return true;
    return false;
}

// A number as it is written: an optional sign, digits with at most one decimal point, no
// other character (what would read as a number only up to its first stray character, as
// "0.020.03" does, is refused rather than saved).
std::string ValueRefusal(const EventAttribute& attribute, const std::string& value)
{
    // Attributes that are not numbers, and empty values, are never refused.
    if (!attribute.number || value.empty()) return {};
    const char* begin = value.data();
    const char* end = begin + value.size();
    double number = 0.0;
    // from_chars takes no leading '+', so begin skips one; a lone "+" then parses nothing and is
    // refused. The fixed format also refuses exponents such as "1e3".
    const auto [stop, failure] = std::from_chars(begin + (value[0] == '+'), end, number, std::chars_format::fixed);
    // stop == end requires every character to be read: in "0.020.03" parsing stops at the second
    // '.', so the value is refused.
    if (failure == std::errc() && stop == end && std::isfinite(number)) return {};
    return std::string(attribute.name) + " takes a number, not \"" + value + "\"";
}

// Numbers in the project script, read one way by every reader (the player's sections, the
// engine's, the show checker, the show editor): as atoi and atof read them, a number at the
// start of the text after blanks ("12abc" is 12, "" and "abc" are 0), in decimal only
// ("0x10" is 0) and whatever the process's locale ("4,5" is 4). An integer beyond its type's
// range is held at the nearest end of it, never wrapped ("4294967297" is INT_MAX); a real
// number too large for its type, or not a finite number at all ("1e39" as a float, "inf",
// "nan"), counts as 0.
#pragma once

#include <algorithm>
#include <limits>
#include <string_view>
#include <type_traits>

long long ScriptInteger(const char* text);   // held within long long's range
int ScriptInt(const char* text);
double ScriptDouble(const char* text);
float ScriptFloat(const char* text);

// A value the player reads while the show plays may name a value track instead of giving a
// number: "@NAME" (blanks around it are left out). The track's name, or empty when the text
// is a number (or null). As a number such a text reads as 0.
constexpr char kTrackSign = '@';
std::string_view ScriptTrackName(const char* text);

// The number of a field's type (a switch is an integer that is on when not 0). A null
// text is 0.
template <typename T>
T ScriptNumber(const char* text)
{
    if constexpr (std::is_same_v<T, bool>) {
        return ScriptInt(text) != 0;
    } else if constexpr (std::is_same_v<T, float>) {
        return ScriptFloat(text);
    } else if constexpr (std::is_floating_point_v<T>) {
        return T(ScriptDouble(text));
    } else {
        static_assert(std::is_integral_v<T> && sizeof(T) < sizeof(long long), "a field of a type the script can fill");
        return T(std::clamp<long long>(ScriptInteger(text), std::numeric_limits<T>::min(), std::numeric_limits<T>::max()));
    }
}

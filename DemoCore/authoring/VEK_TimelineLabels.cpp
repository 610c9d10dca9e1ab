/*
 * Shortens a label to the longest prefix, plus "~", that the caller's width function says fits, by
 * halving over byte lengths and then stepping back to a whole UTF-8 character.
 */
#include "VEK_TimelineLabels.h"

namespace {
constexpr const char* kCut = "~";

// UTF-8 continuation bytes have the form 10xxxxxx; cutting before one would split a character.
bool ContinuesCharacter(char byte) { return (static_cast<unsigned char>(byte) & 0xC0) == 0x80; }
}  // namespace

std::string FitLabel(const std::string& label, float room, const std::function<float(const std::string&)>& widthOf)
{
    if (widthOf(label) <= room) return label;
    // The longest start that fits, found by halving: widths grow with the length.
    std::size_t fits = 0, tooLong = label.size();
    // fits always fits and tooLong never does; the loop stops once the two are adjacent.
    while (tooLong - fits > 1) {
        const std::size_t middle = (fits + tooLong) / 2;
        if (widthOf(label.substr(0, middle) + kCut) <= room) fits = middle;
        else tooLong = middle;
    }
    while (fits > 0 && ContinuesCharacter(label[fits])) --fits;
    return fits == 0 ? std::string() : label.substr(0, fits) + kCut;
}

/*
 * Checks an event's start, then its optional hold end, against the music's length and reports the
 * first one that falls past it; a length of zero or below skips both checks.
 */
#include "VEK_EventTime.h"

#include "VEK_ScriptNumber.h"

#include <cstdio>

std::string EventTimeProblem(const std::string& start, const std::string* end, double musicSeconds)
{
    if (musicSeconds <= 0) return {};
    char length[32];
    std::snprintf(length, sizeof length, "%.2f", musicSeconds);
    // Only a time strictly later than the end counts, so an event exactly at the music's end
    // passes.
    if (ScriptDouble(start.c_str()) > musicSeconds)
        return "FX at " + start + " s comes after the music's end at " + length + " s: it never fires";
    if (end && ScriptDouble(end->c_str()) > musicSeconds)
        return "FX holds to " + *end + " s, after the music's end at " + length + " s: the hold is cut short";
    return {};
}

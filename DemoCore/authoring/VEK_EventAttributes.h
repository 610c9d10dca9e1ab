// The attributes of an FX event and what each does, for the editor's side panel (short
// texts from the script reference, docs/script.md).
#pragma once

#include <string>
#include <vector>

struct EventAttribute {
    const char* name;
    const char* lanes;     // the lanes (EditEvent::Lane) it acts on, space-separated; "*" all
    const char* meaning;
    bool number = false;   // its value is a number: nothing else is taken
};

const std::vector<EventAttribute>& EventAttributes();
// True when the attribute acts on events of the lane.
bool ActsOn(const EventAttribute& attribute, const std::string& lane);
// Why value cannot be the attribute's ("fadein takes a number, not \"0.020.03\""); empty
// when it can. An empty value (the attribute removed) always can.
std::string ValueRefusal(const EventAttribute& attribute, const std::string& value);

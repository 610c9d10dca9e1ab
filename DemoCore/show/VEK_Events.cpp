/*
 * Keeps a fixed array of event records that Append fills in order, with a cursor that Fire moves
 * on by one record once the time reaches that record's start. current names the record fired last,
 * which the player reads through the Current accessors and marks with MarkFired. Seek and Rewind
 * move the cursor for jumps and restarts.
 */
#include "VEK_Events.h"

#include "VEK_Text.h"

#include <cstring>

static_assert(sizeof(EventRecord::name) == EventList::kNameLength + 1, "a name field holds kNameLength characters");

void EventList::Reset()
{
    std::memset(entries, 0, sizeof entries);
    cursor = count = current = dropped = 0;
}

bool EventList::Append(unsigned char type, unsigned char eventClass, float start, float end, const char* name,
                       const float* parameters, const unsigned short* parameterTracks)
{
    // A full list refuses the event instead of overwriting a record, and only the dropped count
    // keeps a trace of it.
    if (count >= kCapacity) {
        ++dropped;
        return false;
    }
    EventRecord& event = entries[count];
    event.start = start;
    event.end = end;
    for (int i = 0; i < kParameterCount; ++i) {
        event.parameters[i] = parameters ? parameters[i] : 0.0f;
        event.parameterTracks[i] = parameterTracks ? parameterTracks[i] : 0;
    }
    CopyText(event.name, name);
    event.type = type;
    event.eventClass = eventClass;
    event.fired = 0;
    ++count;
    return true;
}

bool EventList::Fire(float time)
{
    if (cursor == count) return false;
    if (time < entries[cursor].start) return false;
    entries[cursor].fired = 0;
    current = cursor;
    ++cursor;
    return true;
}

void EventList::Seek(float time)
{
    if (cursor == count) return;
    int k = 0;
    while (k < count && entries[k].start <= time) ++k;
    cursor = k;
}

void EventList::MarkFired() { entries[current].fired = 1; }

void EventList::Rewind()
{
    cursor = current = 0;
    for (int i = 0; i < count; ++i) entries[i].fired = 0;
}

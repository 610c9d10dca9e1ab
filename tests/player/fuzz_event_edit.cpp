// Feeds arbitrary text to the show editor's model: whatever it accepts, it writes back
// byte for byte without an edit, and after edits (of events and markers) it writes a script
// that it reads again with the same events and markers.
#include "authoring/VEK_EventEdit.h"

#include <cstddef>
#include <cstdint>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size)
{
    const std::string text(reinterpret_cast<const char*>(data), size);
    EventEdit model;
    std::string error;
    if (!model.Load(text, error)) return 0;
    if (model.Text() != text) __builtin_trap();
    // Edits picked by the input's own bytes, so the fuzzer steers them too.
    const int count = model.Count();
    const unsigned pick = size > 0 ? data[size - 1] : 0;
    if (count > 0) model.Move(int(pick % unsigned(count)), double(pick % 13));
    if (count > 1) model.Delete(int((pick / 3) % unsigned(count)));
    if (count > 0) model.Duplicate({int((pick / 7) % unsigned(count))}, double(pick % 5) * 0.5);
    EditEvent added;
    added.Set("type", "2d");
    added.Set("start", "1.5");
    model.Add(added);
    model.SetBpm(double(pick));
    if (!model.Markers().empty()) model.SetMarker(int(pick % model.Markers().size()), {double(pick % 11), "m & n"}, error);
    model.AddMarker({2.25, "added"}, error);
    if (model.Markers().size() > 1) model.DeleteMarker(0, error);
    EventEdit again;
    if (!again.Load(model.Text(), error)) __builtin_trap();
    if (again.Events().size() != model.Events().size() || again.Markers() != model.Markers()) __builtin_trap();
    for (std::size_t i = 0; i < model.Events().size(); ++i)
        if (again.Events()[i].attributes != model.Events()[i].attributes) __builtin_trap();
    return 0;
}

// Feeds arbitrary text to the engine2D reader's description step.
#include "layers2d/VEK_2D_Script.h"
#include "VEK_ScriptDocument.h"

#include <tinyxml.h>

#include <cstddef>
#include <cstdint>
#include <string>

// Each input is taken as script text. A true result from ParseScriptText ends the run before
// Parse2DScript sees the document. For every other input, each object's slot must lie inside its
// own kind's table, and the layer count must be from 0 to kScriptLayerSlots inclusive.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size)
{
    const std::string text(reinterpret_cast<const char*>(data), size);
    TiXmlDocument document;
    if (ParseScriptText(document, text)) return 0;
    const script2d::Script script = script2d::Parse2DScript(document);
    for (const script2d::ObjectSetup& setup : script.objects) {
        // __builtin_trap stops the process at once, so the fuzzer records the input as a crash.
        // The bound changes with the kind: flashes, skins and layers each have their own slot
        // count.
        if (setup.kind == script2d::Kind::flash && (setup.slot < 0 || setup.slot >= script2d::kFlashSlots)) __builtin_trap();
        if (setup.kind == script2d::Kind::skin && (setup.slot < 0 || setup.slot >= script2d::kSkinSlots)) __builtin_trap();
        if (setup.kind == script2d::Kind::layer && (setup.slot < 0 || setup.slot >= script2d::kScriptLayerSlots))
            __builtin_trap();
    }
    if (script.layerCount < 0 || script.layerCount > script2d::kScriptLayerSlots) __builtin_trap();
    return 0;
}

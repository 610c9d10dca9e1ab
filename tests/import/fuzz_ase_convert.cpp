// libFuzzer target: any bytes into the ASE converter. A conversion either fails with a
// message or gives a scene file that reads back completely, and the same bytes converted
// while they arrive a few at a time (as the plug-in converts a file while it is read)
// give the same result. The bytes followed by a block longer than the part of the text the
// index reads at a time convert the same way, so that the objects they close are read
// while the rest of the text is still to come.
#include "ase/VEK_AseConverter.h"
#include "VEK_SceneFile.h"

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <string>

namespace {
// A conversion either fails with a message or gives a scene file that reads back completely.
void ExpectWhole(const aseimport::ConvertResult& result)
{
    if (!result.ok) {
        if (result.message.empty() || !result.bytes.empty()) std::abort();
        return;
    }
    scenefile::SceneRecords scene;
    if (!scenefile::ReadScene(result.bytes.data(), result.bytes.size(), scene, nullptr, false)) std::abort();
}

// A helper block after the fuzzed text, longer than a window of the block index.
const std::string& Trailer()
{
    static const std::string trailer = [] {
        std::string text = "\n*HELPEROBJECT {\n";
        while (text.size() < (std::size_t(80) << 10)) text += "\t*HELPER_CLASS \"Dummy\"\n";
        return text + "}\n";
    }();
    return trailer;
}
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    aseimport::ConvertOptions options;
    options.inputName = "fuzz.ase";
    options.maxOutputBytes = std::size_t(8) << 20;
    aseimport::ImportLog silent;
    const char* bytes = reinterpret_cast<const char*>(data);
    const auto result = aseimport::ConvertAse(std::string_view(bytes, size), options, silent);
    const std::size_t step = size == 0 ? 1 : 1 + data[size - 1] % 64;   // the last byte picks the step
    const auto arriving = aseimport::ConvertAse(
        bytes, [&](std::size_t count) { return count >= size ? size : std::min(size, (count + step - 1) / step * step); },
        options, silent);
    if (arriving.ok != result.ok || arriving.message != result.message || arriving.bytes != result.bytes) std::abort();
    ExpectWhole(result);
    ExpectWhole(aseimport::ConvertAse(std::string(bytes, size) + Trailer(), options, silent));
    return 0;
}

// libFuzzer target of the reader of what a sync-tracker editor sends. The first byte gives
// the number of tracks asked for (its low 7 bits) and whether the greeting is put in front
// of the rest (bit 7), so that most inputs reach the commands. Any bytes are read or
// refused with a reason; every command handed on is valid; and the bytes read in pieces
// of changing sizes give the same commands and the same verdict as read whole.
#include "sync/VEK_SyncReader.h"

#include <cmath>
#include <cstdint>
#include <string>
#include <vector>

namespace {

struct Outcome {
    std::vector<SyncCommand> commands;
    bool accepted = true;
    std::string fault;
};

Outcome Read(const std::string& bytes, std::size_t trackCount, std::size_t firstPiece)
{
    SyncReader reader(trackCount);
    Outcome outcome;
    const SyncReader::Sink sink = [&](const SyncCommand& command) {
        const bool hasTrack = command.kind == syncwire::kSetKey || command.kind == syncwire::kDeleteKey;
        if (hasTrack && (command.track < 0 || std::size_t(command.track) >= trackCount)) __builtin_trap();
        if (command.row < 0 || !std::isfinite(command.value) || command.interpolation > SyncInterpolation::ramp)
            __builtin_trap();
        outcome.commands.push_back(command);
    };
    const auto* data = reinterpret_cast<const uint8_t*>(bytes.data());
    std::size_t piece = firstPiece;
    for (std::size_t at = 0; at < bytes.size() && outcome.accepted;) {
        const std::size_t size = std::min(piece, bytes.size() - at);
        outcome.accepted = reader.Feed(data + at, size, sink, outcome.fault);
        at += size;
        piece = piece % 19 + 1;
    }
    if (!outcome.accepted && outcome.fault.empty()) __builtin_trap();   // a refusal always says why
    return outcome;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size == 0) return 0;
    const std::size_t trackCount = data[0] & 0x7f;
    std::string bytes = (data[0] & 0x80) ? std::string("hello, demo!") : std::string();
    bytes.append(reinterpret_cast<const char*>(data + 1), size - 1);
    const Outcome whole = Read(bytes, trackCount, bytes.size() + 1);
    const Outcome cut = Read(bytes, trackCount, 1 + data[0] % 13);
    if (whole.accepted != cut.accepted || whole.fault != cut.fault || !(whole.commands == cut.commands))
        __builtin_trap();
    return 0;
}

// libFuzzer target of the tracks file reader: any bytes are read or refused with a reason,
// never past the text, and what is read writes back, after edits of every kind (only their
// lines spliced into the text, or the whole document printed), to a file that reads the
// same keys.
#include "tracks/VEK_TrackFile.h"

#include <cstdint>
#include <string>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    tracks::TrackFile file;
    tracks::TrackStore store;
    std::vector<tracks::Problem> problems;
    const std::string text(reinterpret_cast<const char*>(data), size);
    if (!file.Parse(text, store, problems)) {
        if (problems.empty()) __builtin_trap();   // a refused file always says why
        return 0;
    }
    // Written after an edit and read again, the keys are those the store holds.
    if (store.Count() == 0) return 0;
    store.SetKey(0, 0, 1.5f, tracks::Interpolation::linear);
    const int last = int(store.Count()) - 1;
    if (store.At(last).Keys().size() > 1) store.DeleteKey(last, store.At(last).Keys().back().row);
    if (store.TrackIndex("fuzz.added") == tracks::TrackStore::kNoTrack)
        store.SetKey(store.AddTrack("fuzz.added"), 7, -2.0f, tracks::Interpolation::ramp);
    tracks::TrackFile again;
    tracks::TrackStore reread;
    std::vector<tracks::Problem> ignored;
    if (!again.Parse(file.Text(store), reread, ignored) || reread.Count() != store.Count()) __builtin_trap();
    for (std::size_t i = 0; i < store.Count(); ++i)
        if (reread.At(int(i)).Keys() != store.At(int(i)).Keys()) __builtin_trap();
    return 0;
}

/*
 * Feeds a sync-tracker client's requests into the show: keys go into the demo's value-track store,
 * seeks and pauses go to the authoring controls, and saves go to the tracks file. Start takes the
 * track names the store holds and hands this object to the client as its target. Pass, called once
 * per player pass, reports the current row and whether the show plays; when keys changed while
 * paused it has the held frame drawn again.
 */
#include "VEK_TrackSync.h"

#include "show/VEK_DemoEngine.h"

#include <cmath>
#include <cstdio>

TrackSync::TrackSync(DemoEngine& demo, Authoring& authoring, SyncSettings settings)
    : demo_(demo), authoring_(authoring), settings_(std::move(settings))
{
}

bool TrackSync::Start(const SyncAddress& address)
{
    names_ = demo_.valueTracks.Names();
    SyncTarget& target = *this;   // the client sees only what the editor may change
    client_ = std::make_unique<SyncClient>(target, names_, settings_);
    return client_->Start(address);
}

void TrackSync::Pass()
{
    if (!client_) return;
    // The row comes from the music position through the row clock and is floored, so a row of 12.7
    // is reported as 12.
    const double row = demo_.valueTracks.clock.Row(demo_.sound.Position());
    client_->Frame(int(std::floor(row)), !authoring_.Paused());
    // The flag is cleared on every pass, so keys set while the show plays are shown by its next
    // drawn frame with nothing extra.
    if (keysChanged_ && authoring_.Paused()) authoring_.HoldFrame();
    keysChanged_ = false;
}

int TrackSync::StoreIndex(int track)
{
    if (track < 0 || std::size_t(track) >= names_.size()) return tracks::TrackStore::kNoTrack;
    // The editor's number picks a name from the list taken at Start, and the name is looked up in
    // the store's present order.
    return demo_.valueTracks.AddTrack(names_[std::size_t(track)]);
}

void TrackSync::ClearTrack(int track)
{
    const int index = StoreIndex(track);
    if (index == tracks::TrackStore::kNoTrack) return;
    // The keys are held in a copy while they are deleted one row at a time; clearing an empty
    // track marks nothing changed.
    const std::vector<tracks::Key> keys = demo_.valueTracks.At(index).Keys();
    for (const tracks::Key& key : keys) demo_.valueTracks.DeleteKey(index, key.row);
    keysChanged_ = keysChanged_ || !keys.empty();
}

void TrackSync::SetKey(int track, int row, float value, SyncInterpolation interpolation)
{
    const int index = StoreIndex(track);
    if (index == tracks::TrackStore::kNoTrack) return;
    demo_.valueTracks.SetKey(index, row, value, tracks::Interpolation(int(interpolation)));
    keysChanged_ = true;
}

void TrackSync::DeleteKey(int track, int row)
{
    const int index = StoreIndex(track);
    if (index == tracks::TrackStore::kNoTrack) return;
    // Only a delete that reports a removed key marks the keys changed.
    keysChanged_ = demo_.valueTracks.DeleteKey(index, row) || keysChanged_;
}

// The row becomes seconds through the same clock that Pass uses to report rows.
void TrackSync::SeekRow(int row) { authoring_.Seek(demo_.valueTracks.clock.Seconds(row)); }

void TrackSync::SetPaused(bool paused) { authoring_.SetPaused(paused); }

// The outcome is only reported on standard error; nothing is returned to the editor.
void TrackSync::SaveTracks()
{
    if (demo_.tracksFile.empty()) {
        std::fprintf(stderr, "demo: sync: the editor asked to save the tracks, but the show names no tracks file "
                             "(engineDEMO tracks=\"FILE\")\n");
        return;
    }
    std::string error;
    if (demo_.valueTrackFile.Save(demo_.tracksFile, demo_.valueTracks, error))
        std::fprintf(stderr, "demo: sync: the tracks are saved in %s\n", demo_.tracksFile.c_str());
    else
        std::fprintf(stderr, "demo: sync: the tracks are not saved: %s\n", error.c_str());
}

// TrackSync: a sync-tracker editor drives the playing show. Its keys go into the show's
// value tracks (the next drawn frame shows them), its row seeks the show exactly, its
// pause pauses the show, and its save writes the show's tracks file. The player asks for
// every track its show has; the editor numbers them in that order.
#pragma once

#include "VEK_Authoring.h"
#include "sync/VEK_SyncClient.h"

#include <memory>
#include <string>
#include <vector>

class DemoEngine;

class TrackSync final : private SyncTarget {
public:
    TrackSync(DemoEngine& demo, Authoring& authoring, SyncSettings settings = {});

    // Looks the editor's host up (this may wait on name lookup: call it before the show
    // plays) and connects from the next pass on. False, with one message, when the host
    // is unknown; the show then plays from its own tracks.
    bool Start(const SyncAddress& address);
    // One pass of the player: what the editor sent is applied, and the row the show
    // plays is reported to it.
    void Pass();
    SyncClient::State State() const { return client_ ? client_->GetState() : SyncClient::State::off; }

private:
    void ClearTrack(int track) override;
    void SetKey(int track, int row, float value, SyncInterpolation interpolation) override;
    void DeleteKey(int track, int row) override;
    void SeekRow(int row) override;
    void SetPaused(bool paused) override;
    void SaveTracks() override;

    // The store's index of the editor's track: tracks are asked for by name, and a script
    // read again may hold them in another order.
    int StoreIndex(int track);

    DemoEngine& demo_;
    Authoring& authoring_;
    SyncSettings settings_;
    std::vector<std::string> names_;   // in the order asked for
    std::unique_ptr<SyncClient> client_;
    bool keysChanged_ = false;         // a paused show's held picture is drawn again
};

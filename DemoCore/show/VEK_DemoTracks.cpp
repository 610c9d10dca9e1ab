// The show's value tracks: reading the tracks file the project names, binding the values
// of the 2D objects that name a track, and setting them for the time of each drawn frame.
#include "VEK_DemoEngine.h"

#include <cstdio>

void DemoEngine::LoadValueTracks()
{
    // Keys set while the show plays are the maker's: a script read again keeps them.
    if (valueTracks.Edited()) {
        valueTracks.clock = rowClock;
        return;
    }
    valueTracks = tracks::TrackStore{};
    valueTrackFile = tracks::TrackFile{};
    if (!tracksFile.empty()) {
        std::vector<tracks::Problem> problems;
        valueTrackFile.Load(tracksFile, valueTracks, problems);
        for (const tracks::Problem& problem : problems)
            std::fprintf(stderr, "%s\n", tracks::FormatProblem(tracksFile, problem).c_str());
    }
    valueTracks.clock = rowClock;
}

int DemoEngine::TrackForValue(std::string_view name)
{
    const int track = valueTracks.TrackIndex(name);
    if (track == tracks::TrackStore::kNoTrack)
        std::fprintf(stderr, "%s: the value track \"%.*s\" is not in %s; the value is 0\n", kProjectFile,
                     int(name.size()), name.data(), tracksFile.empty() ? "the show (no tracks file)" : tracksFile.c_str());
    return track;
}

void DemoEngine::BindObjectValues(const script2d::Script& script)
{
    using script2d::Bound;
    using script2d::Kind;
    scriptBindings_.Clear();
    for (const script2d::ObjectSetup& setup : script.objects) {
        Object2D* object = nullptr;
        unsigned char* enabled = nullptr;
        switch (setup.kind) {
        case Kind::flash:
            object = &flashes[setup.slot];
            if (setup.slot < kDrawnFlashes) enabled = &flashEnabled[setup.slot];
            break;
        case Kind::skin:
            object = &skins[setup.slot];
            enabled = &skinEnabled[setup.slot];
            break;
        case Kind::layer:
            // A later element for the same slot replaces an earlier one, bindings too.
            object = &layers[setup.slot];
            scriptBindings_.Unbind(*object, Bound::blur);
            scriptBindings_.Unbind(*object, Bound::strength);
            break;
        case Kind::ignored: continue;
        }
        if (setup.hasAlpha && setup.kind != Kind::layer)
            scriptBindings_.Bind({object, enabled, Bound::alpha, tracks::TrackStore::kNoTrack, setup.alpha});
        for (const script2d::TrackName& named : setup.trackNames)
            if (const int track = TrackForValue(named.track); track != tracks::TrackStore::kNoTrack)
                scriptBindings_.Bind({object, enabled, named.value, track, 0.0f});
    }
    bindings_ = scriptBindings_;
}

void DemoEngine::ApplyValueTracks(double showSeconds) { bindings_.Apply(valueTracks, showSeconds); }

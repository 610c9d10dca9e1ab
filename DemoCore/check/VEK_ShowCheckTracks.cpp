// The show checker's part on value tracks: the tracks file reads, every value that names a
// track names one the file has and may name one at all, every track is used, and no key
// lies after the music's end.
#include "VEK_ScriptNumber.h"
#include "VEK_ScriptVocabulary.h"
#include "VEK_ShowCheckParts.h"

#include <tinyxml.h>

#include <algorithm>
#include <cstdio>

namespace showcheck {

// Runs the track checks in order: the tracks file must be named and readable, every @track value
// is checked against it, and key times are checked against the music only when the file loaded.
void Checker::CheckTracks(const TiXmlElement* demo)
{
    // A missing <engineDEMO> element is treated like one that names no tracks file.
    const std::string file = demo ? AttributeText(*demo, "tracks") : "";
    if (file.empty()) {
        // With no tracks file every @track value is an error at its own element.
        for (const TrackUse& use : trackUses_)
            Problem(use.element, Severity::error,
                    use.attribute + "=\"@" + use.track +
                        "\" names a value track, but <engineDEMO> names no tracks file (tracks=\"FILE\"): it is 0");
        return;
    }
    bool read = false;
    // When the file cannot be reached read stays false, so no track is known and unknown-name
    // errors are not raised.
    if (const std::string problem = AccessProblem(file); !problem.empty()) {
        Problem(demo, Severity::error, file + " (the value tracks) " + problem);
    } else {
        std::vector<tracks::Problem> problems;
        // Load fills tracks_ and gives each problem with its line and column in the tracks file.
        read = trackFile_.Load(file, tracks_, problems);
        for (const tracks::Problem& problem : problems)
            report_.findings.push_back({file, problem.line, problem.column, Severity::error, problem.text});
    }
    // Runs even when the file did not load, so values that cannot take a track are still reported.
    CheckTrackUses(file, read);
    // Reached only when the file name was read from demo, so demo is not null here.
    if (read) CheckKeysInMusic(*demo, file);
}

// Rows count by the script's tempo, as the player counts them.
void Checker::CheckKeysInMusic(const TiXmlElement& demo, const std::string& file)
{
    // Without a known music length there is nothing to compare against.
    if (musicSeconds_ <= 0) return;
    tracks::RowClock clock;
    // The clock keeps its own defaults unless the script gives a positive bpm or rowsperbeat.
    if (const double bpm = ScriptDouble(demo.Attribute("bpm")); bpm > 0.0) clock.bpm = bpm;
    if (const int rows = ScriptInt(demo.Attribute("rowsperbeat")); rows > 0) clock.rowsPerBeat = rows;
    for (std::size_t i = 0; i < tracks_.Count(); ++i) {
        const tracks::Track& track = tracks_.At(int(i));
        if (track.Keys().empty()) continue;
        // Only each track's last key is compared with the music's end.
        const int last = track.Keys().back().row;
        const double seconds = clock.Seconds(last);
        if (seconds <= musicSeconds_) continue;
        char text[160];
        std::snprintf(text, sizeof text, "has a key at row %d (%.2f s), after the music's end at %.2f s: it is never reached",
                      last, seconds, musicSeconds_);
        // The warning points at the place in the tracks file where the track is named.
        const tracks::Problem place = trackFile_.PlaceOf(track.Name());
        report_.findings.push_back({file, place.line, place.column, Severity::warning, "the track \"" + track.Name() + "\" " + text});
    }
}

void Checker::CheckTrackUses(const std::string& file, bool read)
{
    // used is marked through TrackIndex, so it relies on Names() listing tracks in the same index
    // order.
    const std::vector<std::string> names = tracks_.Names();
    std::vector<bool> used(names.size(), false);
    for (const TrackUse& use : trackUses_) {
        const std::string value = use.attribute + "=\"@" + use.track + "\"";
        // A value that cannot take a track is an error whether or not the track exists; a shader
        // object's own attributes (outside kShaderAttributes) may always take one.
        if (!vocabulary::TakesTrack(use.key, use.attribute) && !IsShaderValue(*use.element, use.attribute)) {
            Problem(use.element, Severity::error,
                    value + ": " + use.attribute + " of <" + use.element->Value() +
                        "> takes a number, not a track (docs/script.md lists the values that do); it reads as 0");
            continue;
        }
        const int index = tracks_.TrackIndex(use.track);
        if (index != tracks::TrackStore::kNoTrack) {
            used[std::size_t(index)] = true;
            continue;
        }
        if (!read) continue;   // the file's own finding says why no track is known
        std::string text = value + ": " + file + " has no track \"" + use.track + "\" (the value is 0)";
        if (const std::string near = vocabulary::NearestName(use.track, names); !near.empty())
            text += "; did you mean \"" + near + "\"?";
        Problem(use.element, Severity::error, text);
    }
    // Each track that no value marked is warned about at its place in the file.
    for (std::size_t i = 0; i < names.size(); ++i) {
        if (used[i]) continue;
        const tracks::Problem place = trackFile_.PlaceOf(names[i]);
        report_.findings.push_back({file, place.line, place.column, Severity::warning,
                                    "the track \"" + names[i] + "\" is used by no value of " + script_});
    }
}

}  // namespace showcheck

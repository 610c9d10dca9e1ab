// The tracks file: the sync-tracker editor's own XML, so that one file opens in that
// editor and in ours.
//
//   <?xml version="1.0" encoding="utf-8"?>
//   <sync rows="2048">
//       <tracks>
//           <track name="fog.end">
//               <key row="0" value="700" interpolation="2"/>
//               <key row="64" value="300" interpolation="0"/>
//           </track>
//       </tracks>
//   </sync>
//
// interpolation is 0 step, 1 linear, 2 smooth, 3 ramp. Reading takes what it can: a key or
// a track that is wrong is left out with a problem naming its line and column, and the rest
// is read. Writing keeps the file's bytes when nothing was edited; after edits only the key
// lines of the tracks whose keys changed are written anew (a new track goes at the end of the
// list once it has a key), so every other byte stays as it was; and it never overwrites a
// file that changed on disk since it was read.
#pragma once

#include "VEK_TrackStore.h"

#include <optional>
#include <string>
#include <string_view>
#include <vector>

class TiXmlDocument;
class TiXmlElement;

namespace tracks {

struct Problem {
    int line = 0;     // 0: the file could not be read at all; the text names it
    int column = 0;
    std::string text;
};

// "FILE:LINE:COLUMN: text", or the text alone for a file that could not be read.
std::string FormatProblem(const std::string& file, const Problem& problem);

class TrackFile {
public:
    // Reads the file at path, a path of the show (inside its folder, a regular file of at
    // most showfiles::kMaxValueTrackBytes), into store (emptied first). False when nothing
    // could be read (missing, not a file, does not parse, not a tracks file); problems
    // then holds why. Keys that are wrong are problems too, but do not make it false.
    bool Load(const std::string& path, TrackStore& store, std::vector<Problem>& problems);
    // The same on text already in memory.
    bool Parse(std::string_view text, TrackStore& store, std::vector<Problem>& problems);
    // The same on the file's bytes as another program left them on disk (read apart): Save
    // replaces them from now on, as it would bytes Load read. Those that do not read leave
    // no keys to splice into: Save then writes every key.
    bool ParseOnDisk(std::string_view text, TrackStore& store, std::vector<Problem>& problems);

    // The bytes of the file for store: the text read, when the store holds what it read;
    // otherwise that text with the key lines of each changed track written from the store
    // (or, for a text whose layout cannot take that, its document with every key written).
    std::string Text(const TrackStore& store) const;

    // Writes Text(store) to path, atomically, and marks the store saved. Refused (false,
    // why in error) for a path outside the show's folder, and for a file whose bytes are no
    // longer those read or last saved (another program changed it: its edits would be lost).
    bool Save(const std::string& path, TrackStore& store, std::string& error);

    // The bytes read or last saved (empty when none were).
    const std::string& Bytes() const { return text_; }
    // Every track of the store has the keys those bytes hold (a track they lack, none).
    bool Holds(const TrackStore& store) const;

    // Where the track of that name was read (its first element), for messages about it;
    // line 0 when it was not read from the file.
    Problem PlaceOf(std::string_view track) const;

private:
    struct TrackPlace {
        std::string name;
        int line = 0, column = 0;
    };
    struct TrackKeys {
        std::string name;
        std::vector<Key> keys;
    };
    std::optional<std::string> SplicedText(const TrackStore& store) const;
    std::string PrintedText(const TrackStore& store) const;
    void RememberKeys(const TrackStore& store);

    std::vector<TrackPlace> places_;
    std::vector<TrackKeys> written_;   // each track's keys as text_ holds them
    std::string text_;      // the bytes read or last saved
    bool onDisk_ = false;   // text_ came from (or went to) the file
};

}  // namespace tracks

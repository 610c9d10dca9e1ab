// EditedTracks: the show's tracks file as the show editor holds it, beside the script
// (EditedScript), so that a track edit is never lost either: unsaved key edits count as
// unsaved edits, are kept in an autosave file beside the tracks file every few seconds and
// offered back when editing starts again; the first save keeps the file as it was before
// the editing as FILE~; and a file another program changed since it was read is never
// overwritten unasked: it is seen, and its keys are taken or the edits here kept. The keys
// are the show's own store (TrackEdit edits it), and the file's bytes as read or saved are
// the show's TrackFile, which `demo --sync` saves through too.
#pragma once

#include "VEK_EditedScript.h"
#include "VEK_TrackEdit.h"
#include "tracks/VEK_TrackFile.h"

#include <chrono>
#include <memory>
#include <optional>
#include <string>

class EditedTracks {
public:
    using Clock = EditedScript::Clock;

    // The show's keys and its file; path: the show's tracks file (empty: the show names
    // none, and there is nothing to edit).
    void Attach(tracks::TrackStore& store, tracks::TrackFile& file, std::string path);
    bool Attached() const { return edit_ != nullptr; }
    const std::string& Path() const { return path_; }
    std::string AutosavePath() const { return path_ + ".autosave"; }

    TrackEdit& Edit() { return *edit_; }
    const TrackEdit& Edit() const { return *edit_; }

    // The keys differ from the file's as last read or written.
    bool Modified() const;
    // Writes the edited keys (only the changed tracks' lines change); the autosave goes.
    // False with the reason, nothing written, when the file changed on disk or cannot be
    // written.
    bool Save(std::string& error);

    // ---- the file changed by another program ----
    // The file's bytes when they are not those last read or written here (another program,
    // or a sync-tracker editor's save, changed it); nullopt when they are, or when it cannot
    // be read.
    std::optional<std::string> ChangedOnDisk() const;
    // Their keys taken, as one step of undo (Ctrl+Z has the edits made here back): a track
    // their file lacks has no keys now. A drag of keys going on ends where it is first. False
    // with the reason, naming the file's line, when their bytes are no tracks file.
    bool TakeTheirs(const std::string& theirs, std::string& error);
    // Asked while there are unsaved edits: they stay; the next save replaces their bytes
    // knowingly (every key as the edits have it), and the edits count as unsaved while they
    // differ from their keys.
    void KeepMine(const std::string& theirs);

    // As EditedScript's: written when there are unsaved edits not yet in it (the editor's,
    // or a sync-tracker editor's), looked at every EditedScript::kAutosaveEvery; a failure
    // said once in error.
    bool AutosaveIfDue(Clock::time_point now, std::string& error);
    // An autosave left by a session that did not end with a save, when its keys differ
    // from the file's.
    std::optional<std::string> LeftAutosave() const;
    // Its keys taken back as one step of undo.
    bool Restore(const std::string& autosaved, std::string& error);
    void RemoveAutosave();

private:
    std::optional<std::string> ReadText(const std::string& path) const;

    tracks::TrackStore* store_ = nullptr;
    tracks::TrackFile* file_ = nullptr;
    std::string path_;
    std::unique_ptr<TrackEdit> edit_;
    bool backupWritten_ = false;
    std::string autosaved_;   // the text last autosaved (empty: none since a save)
    std::optional<Clock::time_point> lastAutosave_;
    bool autosaveFailed_ = false;
};

// EditedScript: the one copy of the project script that the show editor, the camera
// recorder and the script watch share while a show is edited. It knows what the file on
// disk held when it was last read or written, so an edit is never lost: it says when the
// script has unsaved edits, keeps them in an autosave file beside the script every few
// seconds, offers that file back when editing starts again, and sees when another program
// changed the file, so that the maker decides instead of a save overwriting it.
#pragma once

#include "VEK_EventEdit.h"

#include <chrono>
#include <optional>
#include <string>

class EditedScript {
public:
    using Clock = std::chrono::steady_clock;
    // While there are unsaved edits, the autosave is written at most this often.
    static constexpr std::chrono::seconds kAutosaveEvery{3};

    explicit EditedScript(std::string path) : path_(std::move(path)) {}

    // Reads the script from its file; false with the reason when it cannot be edited.
    bool Open(std::string& error);
    bool IsOpen() const { return open_; }
    const std::string& Path() const { return path_; }
    std::string AutosavePath() const { return path_ + ".autosave"; }

    EventEdit& Edit() { return edit_; }
    const EventEdit& Edit() const { return edit_; }

    // The edited script differs from the file as last read or written.
    bool Modified() const;

    // Writes the edited script; the autosave goes. False with the reason, nothing written.
    bool Save(std::string& error);

    // ---- the file changed by another program ----
    // The file's text when it is not the text last read or written (another program, or
    // the camera recorder without the editor, changed it); nullopt when it is, or when it
    // cannot be read.
    std::optional<std::string> ChangedOnDisk() const;
    // Their text is taken, as one step of undo (the edits made here can be had back with
    // Ctrl+Z); false with the reason when it cannot be edited.
    bool TakeTheirs(const std::string& theirs, std::string& error);
    // The edits here stay; the next save replaces their text knowingly.
    void KeepMine(const std::string& theirs) { onDisk_ = theirs; }

    // ---- the autosave ----
    // Writes the autosave when there are unsaved edits not yet in it and kAutosaveEvery has
    // passed since the last one; true when it wrote. A failure is said once in error.
    bool AutosaveIfDue(Clock::time_point now, std::string& error);
    // An autosave left by an editing session that did not end with a save: its text when it
    // differs from the script; nullopt otherwise.
    std::optional<std::string> LeftAutosave() const;
    // Taken back as one step of undo: the script then has unsaved edits again.
    bool Restore(const std::string& autosaved, std::string& error);
    void RemoveAutosave();

private:
    std::optional<std::string> ReadText(const std::string& path, std::string* error) const;

    std::string path_;
    bool open_ = false;
    EventEdit edit_;
    std::string onDisk_;   // the file's text as last read or written here
    // Modified() by revision, so that asking every frame costs nothing.
    mutable unsigned modifiedRevision_ = ~0u;
    mutable bool modified_ = false;
    unsigned autosavedRevision_ = 0;
    std::optional<Clock::time_point> lastAutosave_;
    bool autosaveFailed_ = false;
};

// Writes an edited file's autosave beside it, atomically and only inside the show. A failure
// is said in error once (failed remembers it), not at every try; again after one that worked.
bool WriteAutosave(const std::string& path, const std::string& text, bool& failed, std::string& error);

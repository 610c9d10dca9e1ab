/*
 * Holds the edited script together with the text last read from or written to its file. It
 * compares against that text to decide what is unsaved, what another program changed and what an
 * autosave holds. Modified caches its answer by the editor's revision. Save and TakeTheirs replace
 * the on-disk text and reset that cache. AutosaveIfDue writes through WriteAutosave, which reports
 * a failure once until a write succeeds. Until Open succeeds, Modified reports false.
 */
#include "VEK_EditedScript.h"

#include "VEK_OutputFile.h"
#include "VEK_ShowFiles.h"

#include <cstdint>
#include <filesystem>
#include <system_error>
#include <vector>

// Read as the script's readers read it (the player holds the show: only inside its folder).
std::optional<std::string> EditedScript::ReadText(const std::string& path, std::string* error) const
{
    std::vector<std::uint8_t> bytes;
    if (!showfiles::ReadRegularFile(path, showfiles::kMaxScriptBytes, bytes, error)) return std::nullopt;
    return std::string(bytes.begin(), bytes.end());
}

bool EditedScript::Open(std::string& error)
{
    std::string why;
    std::optional<std::string> text = ReadText(path_, &why);
    // The comma expression sets error and returns false in one statement.
    if (!text) return error = path_ + " cannot be read: " + why, false;
    if (!edit_.Load(*text, error)) return false;
    // Taken only after Load accepted the text, so a rejected text leaves onDisk_ as it was.
    onDisk_ = std::move(*text);
    // The loaded revision counts as autosaved, so nothing is autosaved before an edit.
    autosavedRevision_ = edit_.Revision();
    open_ = true;
    return true;
}

bool EditedScript::Modified() const
{
    if (!open_) return false;
    if (modifiedRevision_ != edit_.Revision()) {
        modified_ = edit_.Text() != onDisk_;
        modifiedRevision_ = edit_.Revision();
    }
    return modified_;
}

bool EditedScript::Save(std::string& error)
{
    if (!edit_.Save(path_, error)) return false;
    onDisk_ = edit_.Text();
    // ~0u matches no revision the cache has seen, so the next Modified compares again against the
    // new onDisk_.
    modifiedRevision_ = ~0u;
    RemoveAutosave();
    return true;
}

std::optional<std::string> EditedScript::ChangedOnDisk() const
{
    std::optional<std::string> text = ReadText(path_, nullptr);
    if (!text || *text == onDisk_) return std::nullopt;
    return text;
}

bool EditedScript::TakeTheirs(const std::string& theirs, std::string& error)
{
    if (!edit_.ReplaceText(theirs, error)) return false;
    // Modified then compares the edits against their text; the reset below makes it compare again.
    onDisk_ = theirs;
    modifiedRevision_ = ~0u;
    return true;
}

bool EditedScript::AutosaveIfDue(Clock::time_point now, std::string& error)
{
    if (!Modified() || edit_.Revision() == autosavedRevision_) return false;
    if (lastAutosave_ && now - *lastAutosave_ < kAutosaveEvery) return false;
    // Stamped before writing, so a failing write is retried only after another interval.
    lastAutosave_ = now;
    if (!WriteAutosave(AutosavePath(), edit_.Text(), autosaveFailed_, error)) return false;
    autosavedRevision_ = edit_.Revision();
    return true;
}

bool WriteAutosave(const std::string& path, const std::string& text, bool& failed, std::string& error)
{
    std::string why = showfiles::WriteRefusal(path);
    if (!why.empty()) why = path + " " + why;
    if (!why.empty() || !outputfile::WriteAtomically(path, text.data(), text.size(), why)) {
        // Said once, not every few seconds; said again after an autosave that worked.
        if (!failed) error = "no autosave: " + why;
        failed = true;
        return false;
    }
    failed = false;
    return true;
}

std::optional<std::string> EditedScript::LeftAutosave() const
{
    std::optional<std::string> text = ReadText(AutosavePath(), nullptr);
    if (!text || *text == onDisk_) return std::nullopt;
    return text;
}

bool EditedScript::Restore(const std::string& autosaved, std::string& error)
{
    if (!edit_.ReplaceText(autosaved, error)) return error = AutosavePath() + ": " + error, false;
    autosavedRevision_ = edit_.Revision();   // the autosave holds these edits already
    return true;
}

void EditedScript::RemoveAutosave()
{
    // Only a regular file of that name is ours to remove (a link is not followed).
    std::error_code code;
    // symlink_status does not follow a link, and the error_code overloads report failures in code
    // instead of throwing.
    if (std::filesystem::is_regular_file(std::filesystem::symlink_status(AutosavePath(), code)))
        std::filesystem::remove(AutosavePath(), code);
}

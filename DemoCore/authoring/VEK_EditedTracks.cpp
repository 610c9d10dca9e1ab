#include "VEK_EditedTracks.h"

#include "VEK_OutputFile.h"
#include "VEK_ShowFiles.h"

#include <cstdint>
#include <filesystem>
#include <system_error>
#include <vector>

namespace {
// What a reader says of a tracks text it could not read: its first problem, at the file.
std::string FirstProblem(const std::string& path, const std::vector<tracks::Problem>& problems)
{
    return tracks::FormatProblem(path, problems.empty() ? tracks::Problem{} : problems.front());
}
}  // namespace

void EditedTracks::Attach(tracks::TrackStore& store, tracks::TrackFile& file, std::string path)
{
    if (path.empty()) return;
    store_ = &store;
    file_ = &file;
    path_ = std::move(path);
    edit_ = std::make_unique<TrackEdit>(store);
}

std::optional<std::string> EditedTracks::ReadText(const std::string& path) const
{
    std::vector<std::uint8_t> bytes;
    if (!showfiles::ReadRegularFile(path, showfiles::kMaxValueTrackBytes, bytes)) return std::nullopt;
    return std::string(bytes.begin(), bytes.end());
}

bool EditedTracks::Modified() const { return Attached() && store_->Edited() && !file_->Holds(*store_); }

bool EditedTracks::Save(std::string& error)
{
    if (!Attached()) return error = "the show names no tracks file", false;
    // The file as it was before the editing is kept once, before anything replaces it; a
    // file changed by another program is left to TrackFile::Save to refuse.
    const std::optional<std::string> onDisk = ReadText(path_);
    if (!backupWritten_ && onDisk && *onDisk == file_->Bytes()) {
        const std::string backup = path_ + "~";
        std::string refusal = showfiles::WriteRefusal(backup);
        if (!refusal.empty()) return error = backup + " " + refusal, false;
        if (!outputfile::WriteAtomically(backup, onDisk->data(), onDisk->size(), error)) return false;
        backupWritten_ = true;
    }
    if (!file_->Save(path_, *store_, error)) return false;
    RemoveAutosave();
    return true;
}

std::optional<std::string> EditedTracks::ChangedOnDisk() const
{
    if (!Attached()) return std::nullopt;
    std::optional<std::string> text = ReadText(path_);
    if (!text || *text == file_->Bytes()) return std::nullopt;
    return text;
}

bool EditedTracks::TakeTheirs(const std::string& theirs, std::string& error)
{
    tracks::TrackFile read;
    tracks::TrackStore keys;
    std::vector<tracks::Problem> problems;
    if (!read.ParseOnDisk(theirs, keys, problems))
        return error = FirstProblem(path_, problems), false;
    for (const std::string& name : store_->Names()) keys.AddTrack(name);   // none where their file has none
    // The keys a drag has moved so far are a step of their own, under theirs.
    if (edit_->Moving()) edit_->EndMove();
    edit_->ReplaceKeys(keys);
    *file_ = std::move(read);
    return true;
}

void EditedTracks::KeepMine(const std::string& theirs)
{
    tracks::TrackStore keys;
    std::vector<tracks::Problem> problems;
    file_->ParseOnDisk(theirs, keys, problems);
}

// The keys are compared as the file's text, not by the edits counted here: keys a
// sync-tracker editor set are the maker's too.
bool EditedTracks::AutosaveIfDue(Clock::time_point now, std::string& error)
{
    if (!Modified()) return false;
    if (lastAutosave_ && now - *lastAutosave_ < EditedScript::kAutosaveEvery) return false;
    lastAutosave_ = now;
    const std::string text = file_->Text(*store_);
    if (text == autosaved_) return false;
    if (!WriteAutosave(AutosavePath(), text, autosaveFailed_, error)) return false;
    autosaved_ = text;
    return true;
}

std::optional<std::string> EditedTracks::LeftAutosave() const
{
    if (!Attached()) return std::nullopt;
    std::optional<std::string> text = ReadText(AutosavePath());
    if (!text) return std::nullopt;
    tracks::TrackFile autosave;
    tracks::TrackStore keys;
    std::vector<tracks::Problem> problems;
    if (!autosave.Parse(*text, keys, problems) || file_->Holds(keys)) return std::nullopt;
    return text;
}

bool EditedTracks::Restore(const std::string& autosaved, std::string& error)
{
    tracks::TrackFile autosave;
    tracks::TrackStore keys;
    std::vector<tracks::Problem> problems;
    if (!autosave.Parse(autosaved, keys, problems))
        return error = FirstProblem(AutosavePath(), problems), false;
    edit_->ReplaceKeys(keys);
    autosaved_ = file_->Text(*store_);   // the autosave holds these edits already
    return true;
}

void EditedTracks::RemoveAutosave()
{
    if (!Attached()) return;
    autosaved_.clear();
    std::error_code code;
    if (std::filesystem::is_regular_file(std::filesystem::symlink_status(AutosavePath(), code)))
        std::filesystem::remove(AutosavePath(), code);
}

#include "VEK_OutputFile.h"

#include <sys/stat.h>
#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>

namespace outputfile {
namespace {
std::string Reason() { return std::strerror(errno); }

// Makes the rename itself survive a power cut; a failure here is not worth refusing for.
void SyncFolder(const std::string& folder)
{
    const int descriptor = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY);
    if (descriptor < 0) return;
    ::fsync(descriptor);
    ::close(descriptor);
}
}  // namespace

bool SameFile(const std::string& a, const std::string& b)
{
    struct stat first {}, second {};
    if (::stat(a.c_str(), &first) != 0 || ::stat(b.c_str(), &second) != 0) return false;
    return first.st_dev == second.st_dev && first.st_ino == second.st_ino;
}

std::string OverwritesInput(const std::string& output, const std::vector<std::string>& inputs)
{
    for (const std::string& input : inputs)
        if (SameFile(output, input)) return output + " is the input " + input + ": it would be overwritten";
    return {};
}

std::string FolderInsteadOfFile(const std::string& path)
{
    std::error_code error;
    return std::filesystem::is_directory(path, error) ? path + " is a folder" : std::string();
}

std::string ResolvedPath(const std::string& path)
{
    std::error_code error;
    std::filesystem::path resolved = std::filesystem::absolute(path, error);
    if (error) return {};
    // weakly_canonical follows every symbolic link of the part that exists; a last link
    // whose target does not exist yet is followed here.
    for (int hops = 0;; ++hops) {
        resolved = std::filesystem::weakly_canonical(resolved, error);
        if (error || hops > 40) return {};
        if (!std::filesystem::is_symlink(std::filesystem::symlink_status(resolved, error))) break;
        const std::filesystem::path target = std::filesystem::read_symlink(resolved, error);
        if (error) return {};
        resolved = target.is_absolute() ? target : resolved.parent_path() / target;
    }
    return resolved.string();
}

bool LiesInside(const std::string& path, const std::string& folder)
{
    const std::filesystem::path inner(ResolvedPath(path)), outer(ResolvedPath(folder));
    if (inner.empty() || outer.empty()) return false;
    const auto [end, rest] = std::mismatch(outer.begin(), outer.end(), inner.begin(), inner.end());
    return end == outer.end() && rest != inner.end();
}

AtomicFile::AtomicFile(std::string path, bool durable) : path_(std::move(path)), durable_(durable) {}

AtomicFile::~AtomicFile() { Discard(); }

bool AtomicFile::Open(std::string& error)
{
    if (std::string folder = FolderInsteadOfFile(path_); !folder.empty()) return error = folder, false;
    const std::filesystem::path target(path_);
    const std::string extension = target.extension().string();
    std::filesystem::path pattern = target.parent_path() / ("." + target.stem().string() + ".XXXXXX" + extension);
    std::string name = pattern.string();
    const int descriptor = ::mkstemps(name.data(), int(extension.size()));
    if (descriptor < 0) return error = "cannot write " + path_ + ": " + Reason(), false;
    // mkstemps makes the file readable by its owner only; an output gets the usual rights.
    const mode_t mask = ::umask(0);
    ::umask(mask);
    ::fchmod(descriptor, 0666 & ~mask);
    stream_ = ::fdopen(descriptor, "wb");
    temporary_ = name;
    if (!stream_) {
        ::close(descriptor);
        Discard();
        return error = "cannot write " + path_ + ": " + Reason(), false;
    }
    return true;
}

void AtomicFile::CloseStream()
{
    if (stream_) std::fclose(stream_);
    stream_ = nullptr;
}

bool AtomicFile::Commit(std::string& error)
{
    bool written = !temporary_.empty();
    if (stream_) {
        written = std::fflush(stream_) == 0 && (!durable_ || ::fsync(::fileno(stream_)) == 0);
        written = std::fclose(stream_) == 0 && written;
        stream_ = nullptr;
    } else if (written && durable_) {
        const int descriptor = ::open(temporary_.c_str(), O_RDONLY);
        written = descriptor >= 0 && ::fsync(descriptor) == 0;
        if (descriptor >= 0) ::close(descriptor);
    }
    if (!written || std::rename(temporary_.c_str(), path_.c_str()) != 0) {
        error = "cannot write " + path_ + ": " + Reason();
        Discard();
        return false;
    }
    temporary_.clear();
    if (durable_) {
        const std::string folder = std::filesystem::path(path_).parent_path().string();
        SyncFolder(folder.empty() ? "." : folder);
    }
    return true;
}

void AtomicFile::Discard()
{
    CloseStream();
    if (!temporary_.empty()) std::remove(temporary_.c_str());
    temporary_.clear();
}

bool WriteAtomically(const std::string& path, const void* bytes, std::size_t size, std::string& error, bool durable)
{
    AtomicFile file(path, durable);
    if (!file.Open(error)) return false;
    if (std::fwrite(bytes, 1, size, file.stream()) != size) {
        error = "cannot write " + path + ": " + Reason();
        return false;
    }
    return file.Commit(error);
}

std::string BackupName(const std::string& path) { return path + "~"; }

bool ReplaceKeepingBackup(const std::string& path, const void* bytes, std::size_t size, std::string& error,
                          bool* keptBackup)
{
    if (keptBackup) *keptBackup = false;
    std::error_code missing;
    if (std::filesystem::exists(path, missing)) {
        // Only a regular file is replaced (a FIFO would never end, a folder is no file), and
        // only once all of it was read into the backup.
        std::error_code sized;
        const auto expected = std::filesystem::is_regular_file(path, sized) ? std::filesystem::file_size(path, sized)
                                                                             : std::uintmax_t(-1);
        if (expected == std::uintmax_t(-1)) return error = "cannot replace " + path + ": not a regular file", false;
        std::ifstream in(path, std::ios::binary);
        const std::string previous((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        if (!in.is_open() || previous.size() != expected) return error = "cannot read " + path + " whole", false;
        if (!WriteAtomically(BackupName(path), previous.data(), previous.size(), error)) return false;
        if (keptBackup) *keptBackup = true;
    }
    return WriteAtomically(path, bytes, size, error);
}

}  // namespace outputfile

#include "VEK_OutputFile.h"

#include "VEK_TemporaryFiles.h"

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
namespace fs = std::filesystem;

std::string Reason() { return std::strerror(errno); }

// Makes the rename itself survive a power cut; a failure here is not worth refusing for.
void SyncFolder(const std::string& folder)
{
    const int descriptor = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY);
    if (descriptor < 0) return;
    ::fsync(descriptor);
    ::close(descriptor);
}

std::string FolderOf(const std::string& path)
{
    const std::string folder = fs::path(path).parent_path().string();
    return folder.empty() ? "." : folder;
}

// Where the bytes for path land: path itself, or the file its symbolic link leads to when
// that lies inside the link's folder. False with why otherwise.
bool WriteTarget(const std::string& path, std::string& target, std::string& error)
{
    struct stat info {};
    if (::lstat(path.c_str(), &info) != 0 || !S_ISLNK(info.st_mode)) {
        target = path;
        return true;
    }
    target = ResolvedPath(path);
    if (!target.empty() && LiesInside(target, FolderOf(path))) return true;
    error = path + " is a symbolic link leading out of its folder: it is not written through";
    return false;
}

// The user may change the file: a read-only file is refused even where the folder would
// let it be replaced, and even for the superuser.
bool Writable(const std::string& path, const struct stat& info)
{
    return (info.st_mode & 0222) != 0 && ::access(path.c_str(), W_OK) == 0;
}

unsigned UsualRights()
{
    const mode_t mask = ::umask(0);
    ::umask(mask);
    return 0666u & ~unsigned(mask);
}

bool WriteAll(int descriptor, const char* bytes, std::size_t size)
{
    while (size > 0) {
        const ssize_t n = ::write(descriptor, bytes, size);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return false;
        bytes += n;
        size -= std::size_t(n);
    }
    return true;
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
    return fs::is_directory(path, error) ? path + " is a folder" : std::string();
}

std::string ResolvedPath(const std::string& path)
{
    std::error_code error;
    fs::path resolved = fs::absolute(path, error);
    if (error) return {};
    // weakly_canonical follows every symbolic link of the part that exists; a last link
    // whose target does not exist yet is followed here.
    for (int hops = 0;; ++hops) {
        resolved = fs::weakly_canonical(resolved, error);
        if (error || hops > 40) return {};
        if (!fs::is_symlink(fs::symlink_status(resolved, error))) break;
        const fs::path target = fs::read_symlink(resolved, error);
        if (error) return {};
        resolved = target.is_absolute() ? target : resolved.parent_path() / target;
    }
    return resolved.string();
}

bool LiesInside(const std::string& path, const std::string& folder)
{
    const fs::path inner(ResolvedPath(path)), outer(ResolvedPath(folder));
    if (inner.empty() || outer.empty()) return false;
    const auto [end, rest] = std::mismatch(outer.begin(), outer.end(), inner.begin(), inner.end());
    return end == outer.end() && rest != inner.end();
}

AtomicFile::AtomicFile(std::string path, bool durable) : path_(std::move(path)), durable_(durable) {}

AtomicFile::~AtomicFile() { Discard(); }

bool AtomicFile::Open(std::string& error)
{
    if (std::string folder = FolderInsteadOfFile(path_); !folder.empty()) return error = folder, false;
    if (!WriteTarget(path_, target_, error)) return false;
    struct stat info {};
    const bool replaced = ::stat(target_.c_str(), &info) == 0;
    if (replaced) {
        if (S_ISCHR(info.st_mode) || S_ISFIFO(info.st_mode)) return OpenDirect(error);
        if (!S_ISREG(info.st_mode)) return error = path_ + " is not a regular file: it is not replaced", false;
        if (!Writable(target_, info)) return error = path_ + " is read-only: it is not replaced", false;
        if (rights_ < 0) rights_ = int(info.st_mode & 07777);
        inPlace_ = info.st_nlink > 1;
        device_ = info.st_dev;
        inode_ = info.st_ino;
    } else if (errno != ENOENT) {
        return error = "cannot write " + path_ + ": " + Reason(), false;
    }
    if (rights_ < 0) rights_ = int(UsualRights());
    // The temporary file sits beside the file written, so the rename stays within one file
    // system; it keeps the extension of the name the caller gave, for writers that tell
    // the format by it.
    const std::string extension = fs::path(path_).extension().string();
    const fs::path target(target_);
    std::string name = (target.parent_path() / ("." + target.stem().string() + ".XXXXXX" + extension)).string();
    const int descriptor = CreateTemporaryFile(name, int(extension.size()), listing_);
    if (descriptor < 0) return error = "cannot write " + path_ + ": " + Reason(), false;
    temporary_ = name;
    // mkstemps makes the file readable by its owner only: the output gets the owner (where
    // the system allows it) and the rights of the file it replaces, the rights last, as a
    // change of owner clears some of them.
    if (replaced && (info.st_uid != ::geteuid() || info.st_gid != ::getegid())) {
        [[maybe_unused]] const bool sameOwner = ::fchown(descriptor, info.st_uid, info.st_gid) == 0;
    }
    ::fchmod(descriptor, mode_t(rights_));
    stream_ = ::fdopen(descriptor, "wb");
    if (!stream_) {
        ::close(descriptor);
        Discard();
        return error = "cannot write " + path_ + ": " + Reason(), false;
    }
    return true;
}

bool AtomicFile::OpenDirect(std::string& error)
{
    // O_NONBLOCK: a FIFO no program reads is refused at once instead of waiting for ever.
    const int descriptor = ::open(target_.c_str(), O_WRONLY | O_NOCTTY | O_CLOEXEC | O_NONBLOCK);
    if (descriptor < 0) {
        if (errno == ENXIO) return error = path_ + " is a FIFO that no program reads: nothing is written", false;
        return error = "cannot write " + path_ + ": " + Reason(), false;
    }
    ::fcntl(descriptor, F_SETFL, ::fcntl(descriptor, F_GETFL) & ~O_NONBLOCK);
    stream_ = ::fdopen(descriptor, "wb");
    if (!stream_) {
        ::close(descriptor);
        return error = "cannot write " + path_ + ": " + Reason(), false;
    }
    direct_ = true;
    return true;
}

void AtomicFile::CloseStream()
{
    if (stream_) std::fclose(stream_);
    stream_ = nullptr;
}

// Copies the complete temporary file into the file with several names, through the inode
// examined at Open (never through a link or another file put there since).
bool AtomicFile::PutInPlace(std::string& error)
{
    const int source = ::open(temporary_.c_str(), O_RDONLY | O_CLOEXEC);
    const int descriptor = ::open(target_.c_str(), O_WRONLY | O_NOFOLLOW | O_NOCTTY | O_CLOEXEC | O_NONBLOCK);
    struct stat info {};
    bool written = source >= 0 && descriptor >= 0 && ::fstat(descriptor, &info) == 0 && info.st_dev == device_ &&
                   info.st_ino == inode_;
    if (!written) error = "cannot write " + path_ + ": it was replaced while it was written";
    off_t size = 0;
    char chunk[1 << 16];
    while (written) {
        const ssize_t n = ::read(source, chunk, sizeof chunk);
        if (n == 0) break;
        if (n < 0 && errno == EINTR) continue;
        written = n > 0 && WriteAll(descriptor, chunk, std::size_t(n));
        size += n > 0 ? off_t(n) : 0;
    }
    written = written && ::ftruncate(descriptor, size) == 0 && (!durable_ || ::fsync(descriptor) == 0);
    if (!written && error.empty()) error = "cannot write " + path_ + " in place: " + Reason();
    if (source >= 0) ::close(source);
    if (descriptor >= 0) ::close(descriptor);
    return written;
}

bool AtomicFile::Commit(std::string& error, const ReplaceCheck& mayReplace)
{
    if (direct_) {
        const bool written = stream_ && std::fflush(stream_) == 0;
        CloseStream();
        if (!written) error = "cannot write " + path_ + ": " + Reason();
        return written;
    }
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
    if (!written) error = "cannot write " + path_ + ": " + Reason();
    else if (mayReplace && !mayReplace(error)) written = false;
    else if (inPlace_) written = PutInPlace(error);
    else if (std::rename(temporary_.c_str(), target_.c_str()) != 0) {
        error = "cannot write " + path_ + ": " + Reason();
        written = false;
    }
    if (!written || inPlace_) {
        Discard();
        return written;
    }
    Unlist(listing_);
    temporary_.clear();
    if (durable_) SyncFolder(FolderOf(target_));
    return true;
}

void AtomicFile::Discard()
{
    CloseStream();
    if (!temporary_.empty()) std::remove(temporary_.c_str());
    Unlist(listing_);
    temporary_.clear();
}

bool WriteAtomically(const std::string& path, const void* bytes, std::size_t size, std::string& error, bool durable,
                     const ReplaceCheck& mayReplace)
{
    AtomicFile file(path, durable);
    if (!file.Open(error)) return false;
    if (file.writesDirectly() && mayReplace && !mayReplace(error)) {
        file.Discard();
        return false;
    }
    if (std::fwrite(bytes, 1, size, file.stream()) != size) {
        error = "cannot write " + path + ": " + Reason();
        return false;
    }
    return file.Commit(error, file.writesDirectly() ? ReplaceCheck() : mayReplace);
}

std::string BackupName(const std::string& path) { return path + "~"; }

bool ReplaceKeepingBackup(const std::string& path, const void* bytes, std::size_t size, std::string& error,
                          bool* keptBackup)
{
    if (keptBackup) *keptBackup = false;
    // Only a regular file is replaced (a FIFO would never end, a folder is no file), and
    // only once all of it was read into the backup.
    struct stat info {};
    const bool exists = ::stat(path.c_str(), &info) == 0;
    if (exists && !S_ISREG(info.st_mode)) return error = "cannot replace " + path + ": not a regular file", false;
    AtomicFile file(path);
    if (!file.Open(error)) return false;
    if (exists) {
        std::ifstream in(path, std::ios::binary);
        const std::string previous((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        if (!in.is_open() || previous.size() != std::size_t(info.st_size)) return error = "cannot read " + path + " whole", false;
        AtomicFile backup(BackupName(path));
        backup.SetRights(info.st_mode);
        if (!backup.Open(error)) return false;
        if (std::fwrite(previous.data(), 1, previous.size(), backup.stream()) != previous.size())
            return error = "cannot write " + BackupName(path) + ": " + Reason(), false;
        if (!backup.Commit(error)) return false;
        if (keptBackup) *keptBackup = true;
    }
    if (std::fwrite(bytes, 1, size, file.stream()) != size) return error = "cannot write " + path + ": " + Reason(), false;
    return file.Commit(error);
}

}  // namespace outputfile

// Writing an output file safely: a tool never writes over one of its own inputs, and an
// output appears under its name only when it is complete. A failure or an interrupted
// run (also by Ctrl+C or a termination request) leaves the old file (or none) in place,
// never a half-written one and no temporary file.
//
// What an output replaces: only a regular file the user may write (a read-only one is
// refused), keeping its permission bits. A symbolic link named as the output stays a link:
// the file it leads to is written, when that file lies inside the link's own folder (a
// link leading elsewhere is refused, so a show's link never reaches a file outside it).
// A file with several hard links is written in place, so every name sees the new
// contents. A character device or a FIFO named as the output ("/dev/null", a pipe to
// another program) is written directly, as a shell redirection would; any other kind of
// file is refused.
#pragma once

#include <cstddef>
#include <cstdio>
#include <functional>
#include <string>
#include <vector>

namespace outputfile {

// The exit status of a tool asked to write over one of its inputs.
constexpr int kOverwritesInputStatus = 2;

// True when both paths name one existing file (device and inode), however they are spelt:
// through symbolic links, hard links, "./" or "..".
bool SameFile(const std::string& a, const std::string& b);

// "OUT is the input IN: it would be overwritten" for the first input that is the same file
// as output; empty when there is none.
std::string OverwritesInput(const std::string& output, const std::vector<std::string>& inputs);

// "PATH is a folder" when path names a folder; empty otherwise.
std::string FolderInsteadOfFile(const std::string& path);

// The absolute path of the file path names once every symbolic link on its way is
// followed, the last one too even when its target does not exist yet (a write would create
// that). Relative paths start at the working directory. Empty when it cannot be told (a
// loop of links, a folder that cannot be read).
std::string ResolvedPath(const std::string& path);

// True when path, once resolved, lies inside folder (resolved too), not being folder itself.
bool LiesInside(const std::string& path, const std::string& folder);

// Asked, once an output is wholly written and on the disk, whether it may take its name:
// false (with why in error) gives it up, and the old file (or none) stays. Lets a check of
// the bytes run while they are written and synced instead of before.
using ReplaceCheck = std::function<bool(std::string& error)>;

// An output written into a temporary file in the folder of its final path (so the rename
// stays within one file system) and renamed into place by Commit. The temporary file keeps
// the final name's extension, for writers that tell the format by it.
class AtomicFile {
public:
    // durable: flush the data to the disk before the rename (skipped for long runs of
    // pictures, where each file is still complete or absent).
    explicit AtomicFile(std::string path, bool durable = true);
    ~AtomicFile();  // removes the temporary file unless it was committed
    AtomicFile(const AtomicFile&) = delete;
    AtomicFile& operator=(const AtomicFile&) = delete;

    // The permission bits the written file gets, instead of those of the file it replaces
    // (or the usual rights of a new file). Set before Open.
    void SetRights(unsigned rights) { rights_ = int(rights & 07777); }

    // Creates the temporary file (opens the device or FIFO); false with the reason in error.
    bool Open(std::string& error);
    std::FILE* stream() const { return stream_; }
    // For writers that open files by name themselves: the temporary file's path (the
    // device's or FIFO's own when it is written directly). Commit then only puts it in
    // place (the stream is closed here first).
    const std::string& temporaryPath() const { return direct_ ? target_ : temporary_; }
    // A device or FIFO, which takes the bytes as they are written (Open tells).
    bool writesDirectly() const { return direct_; }
    void CloseStream();
    // Flushes, closes and renames the temporary file to the final path; false with the
    // reason in error (the temporary file is removed then). mayReplace, when given, is asked
    // just before the rename (not for a device or FIFO: ask before writing to one).
    bool Commit(std::string& error, const ReplaceCheck& mayReplace = {});
    // Gives up: removes the temporary file.
    void Discard();

private:
    bool OpenDirect(std::string& error);
    bool PutInPlace(std::string& error);

    std::string path_;
    std::string target_;      // where the data lands: path_, or the file its link leads to
    std::string temporary_;
    std::FILE* stream_ = nullptr;
    bool durable_;
    int rights_ = -1;         // -1: those of the replaced file, or the usual ones
    bool direct_ = false;     // a device or FIFO, written as it is
    bool inPlace_ = false;    // a file with several hard links, copied into at Commit
    unsigned long long device_ = 0, inode_ = 0;   // the file written in place
    int listing_ = -1;        // the temporary file's place in the list removed on a signal
};

// The whole of bytes written to path through an AtomicFile; mayReplace as for Commit (a
// device or FIFO is asked before the bytes are written to it).
bool WriteAtomically(const std::string& path, const void* bytes, std::size_t size, std::string& error,
                     bool durable = true, const ReplaceCheck& mayReplace = {});

// The name a file's previous contents are kept under: path with "~" after it.
std::string BackupName(const std::string& path);

// Replaces the file at path by bytes, keeping what it held as BackupName(path) (written
// atomically too, over an older backup, with the same permission bits as path). Both
// steps go through AtomicFile, so a failure never leaves a half-written file: when path
// may not be replaced (not a regular file, read-only, a link leading out of its folder) or
// the backup cannot be written nothing is changed, and when the new file cannot be, path
// still holds its old bytes. A path that does not exist yet is written without a backup;
// keptBackup says whether one was made.
bool ReplaceKeepingBackup(const std::string& path, const void* bytes, std::size_t size, std::string& error,
                          bool* keptBackup = nullptr);

}  // namespace outputfile

// What a show's files may be: every file the player and the engine read is a regular file
// of a size fitting its kind, checked before a byte is read (a FIFO, a device or a folder
// would block, never end, or lie about its size); every path a show names, to read or to
// write, stays inside the show's folder (the working directory), because a show is a
// folder anyone can hand on and must not carry its maker's other files away.
#pragma once

#include <condition_variable>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace showfiles {

// Size bounds by kind of file, far above any real show's and far below the machine's memory.
constexpr std::uint64_t kMaxScriptBytes = 64ull << 20;      // demotest.xml
constexpr std::uint64_t kMaxSceneBytes = 1ull << 30;        // binary scene files and ASE exports
constexpr std::uint64_t kMaxKeyTrackBytes = 1ull << 20;     // a hand-written key track
constexpr std::uint64_t kMaxValueTrackBytes = 16ull << 20;  // the value tracks (sync-tracker XML)
constexpr std::uint64_t kMaxImageFileBytes = 256ull << 20;  // JPEG and K2D images

// The folders a show's files may be read from; none means the working directory.
using Folders = std::vector<std::string>;

// Opens path for reading when it is a regular file of at most maxBytes; otherwise null,
// with why in *error ("FILE is not a regular file", "FILE is larger than … bytes"). Never
// blocks on a FIFO.
std::FILE* OpenRegularFile(const std::string& path, std::uint64_t maxBytes, std::string* error = nullptr);

// The same open as a descriptor (blocking, close-on-exec), for readers that read by
// descriptor (the audio decoder); -1 with why in *error.
int OpenRegularDescriptor(const std::string& path, std::uint64_t maxBytes, std::string* error = nullptr);

// Reads a whole regular file of at most maxBytes. A file that changes while it is read is
// read as far as it then goes (never past maxBytes).
bool ReadRegularFile(const std::string& path, std::uint64_t maxBytes, std::vector<std::uint8_t>& bytes,
                     std::string* error = nullptr);

// A whole regular file of at most maxBytes, opened as OpenRegularDescriptor opens it and
// read on another thread in large chunks, into memory that is not zero-filled first, so
// that a reader works on the part already read while the rest comes in (a big text file
// costs its reader little more than the read itself). As with ReadRegularFile, a file that
// changes meanwhile is read as far as it then goes.
class FileReadInBackground {
public:
    FileReadInBackground() = default;
    ~FileReadInBackground() { close(); }
    FileReadInBackground(const FileReadInBackground&) = delete;
    FileReadInBackground& operator=(const FileReadInBackground&) = delete;

    // Starts reading path; false, with why in *error, when it cannot be opened.
    bool open(const std::string& path, std::uint64_t maxBytes, std::string* error = nullptr);
    // Waits until at least count bytes are read or the read has ended, and returns how
    // many are read: fewer than count only once the read has ended.
    std::size_t arrived(std::size_t count);
    // The bytes; the first arrived() of them may be read.
    const std::uint8_t* data() const { return bytes_.get(); }
    // Waits for the end of the read; false, with why in *error, when reading failed.
    bool finish(std::string* error = nullptr);
    // Stops reading (waiting for the chunk being read) and lets the bytes go.
    void close();

private:
    void readAll(int descriptor);
    void stop();

    std::string path_;
    std::size_t size_ = 0;
    std::unique_ptr<std::uint8_t[]> bytes_;
    std::mutex lock_;
    std::condition_variable more_;
    std::size_t read_ = 0;   // guarded by lock_, as are the two below
    bool ended_ = true;      // nothing is being read
    bool failed_ = false;
    bool stopping_ = false;
    std::thread reader_;
};

// The bytes of one whole regular file of at most maxBytes, read into memory of their own
// that is not zero-filled first (in 2 MB pages when large), for as long as this lives and
// is not closed: all at once, or a piece at a time as its reader asks for them. Refuses
// what OpenRegularFile refuses, with the same words. A file that changes meanwhile is taken
// as far as it then goes (never past the size it had when opened).
class WholeFile {
public:
    WholeFile() = default;
    ~WholeFile() { close(); }
    WholeFile(const WholeFile&) = delete;
    WholeFile& operator=(const WholeFile&) = delete;

    // Opens the file and reads all of it.
    bool open(const std::string& path, std::uint64_t maxBytes, std::string* error = nullptr);
    // Opens the file and takes its size, reading nothing yet: readTo reads it in. The file
    // stays open until it is read to its end or this is closed.
    bool openPiecewise(const std::string& path, std::uint64_t maxBytes, std::string* error = nullptr);
    // Reads on until at least the first count bytes are in, or the file has ended (or
    // could not be read further); the bytes in. It reads whole pieces, so more may come.
    std::size_t readTo(std::size_t count);
    void close();
    const std::uint8_t* data() const { return data_; }
    // The bytes read so far.
    std::size_t size() const { return size_; }
    // The file's size when it was opened: room for this many bytes is at data().
    std::size_t expected() const { return expected_; }

private:
    void closeDescriptor();

    std::string path_;
    std::uint8_t* data_ = nullptr;
    std::size_t size_ = 0;
    std::size_t expected_ = 0;   // also the bytes allocated at data_
    int descriptor_ = -1;        // open while bytes are still to be read
    bool failed_ = false;        // a read failed (not merely ended)
};

// Run by WholeFile, once it has taken the file's size, before each read it makes, with the
// offset the read starts at; none by default. Tests change the file right then, as another
// program may (a copy over a scene while a jump reloads it), to show that what the reads
// find is all that is used.
using ReadHook = void (*)(const std::string& path, std::size_t offset, void* user);
void SetReadHook(ReadHook hook, void* user);

// Empty when the show may read path: taken from the working directory, it lies inside one
// of folders (the working directory when there are none), also after following every
// symbolic link on its way, so that neither ".." nor a link leads out. Otherwise why not
// ("FILE leaves the show's folder"). A path that does not exist yet is judged as a write
// would take it.
std::string ReadRefusal(const std::string& path, const Folders& folders = {});

// While a ShowFolderReads lives, every open above refuses a file that does not lie inside
// the show's folder (the working directory when it was made), whoever names the file: the
// script, a scene file, a fixed name of the engine that the show ships as a link. The player
// and the engine make one for as long as they hold a show; tools, which read what their
// user names, make none.
class ShowFolderReads {
public:
    ShowFolderReads();
    ~ShowFolderReads();
    ShowFolderReads(const ShowFolderReads&) = delete;
    ShowFolderReads& operator=(const ShowFolderReads&) = delete;

private:
    std::string folder_;
};

// A folder the program made for itself (a private temporary one) that stays readable while
// reads are confined to the show's folder, for as long as this lives.
class PrivateFolderReads {
public:
    explicit PrivateFolderReads(const std::string& folder);
    ~PrivateFolderReads();
    PrivateFolderReads(const PrivateFolderReads&) = delete;
    PrivateFolderReads& operator=(const PrivateFolderReads&) = delete;

private:
    std::string folder_;
};

// Empty when the show may write path: a relative path that stays inside the working
// directory, also after following symbolic links. Otherwise why not ("is an absolute
// path", "leaves the show's folder").
std::string WriteRefusal(const std::string& path);

}  // namespace showfiles

#include "VEK_ShowFiles.h"

#include "VEK_LargePages.h"
#include "VEK_OutputFile.h"

#include <algorithm>
#include <cstdint>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <mutex>
#include <sys/mman.h>
#include <sys/stat.h>
#include <system_error>
#include <unistd.h>

namespace showfiles {
namespace {
bool Fail(std::string* error, std::string text)
{
    if (error) *error = std::move(text);
    return false;
}

// The pages of size bytes at memory taken 2 MB at a time where the kernel offers that: a
// big scene read into 4 KB pages spends more time on page faults than on copying.
void AdviseHugePages(const void* memory, std::size_t size)
{
    constexpr std::uintptr_t kHugePage = std::uintptr_t(2) << 20;
    const auto begin = reinterpret_cast<std::uintptr_t>(memory);
    const std::uintptr_t first = (begin + kHugePage - 1) & ~(kHugePage - 1);
    const std::uintptr_t last = (begin + size) & ~(kHugePage - 1);
    // Advice only: without transparent huge pages the read goes on as before.
    if (last > first) ::madvise(reinterpret_cast<void*>(first), last - first, MADV_HUGEPAGE);
}

// Has the system put fresh pages under [at, at + count) for writing, all in one call,
// instead of taking a fault for each 4 KB page as a read fills them. Advice only: a system
// without it takes the faults as before.
void PopulateForWriting(std::uint8_t* at, std::size_t count)
{
#ifdef MADV_POPULATE_WRITE
    const std::uintptr_t kPage = std::uintptr_t(::sysconf(_SC_PAGESIZE));
    const auto first = reinterpret_cast<std::uintptr_t>(at) & ~(kPage - 1);
    const auto end = reinterpret_cast<std::uintptr_t>(at) + count;
    if (count > 0) ::madvise(reinterpret_cast<void*>(first), end - first, MADV_POPULATE_WRITE);
#else
    (void)at;
    (void)count;
#endif
}

// Room for a file of size bytes.
void ReserveForFile(std::vector<std::uint8_t>& bytes, std::size_t size)
{
    bytes.reserve(size);
    AdviseHugePages(bytes.data(), size);
}

// One read() of at most count bytes into at, repeated when a signal interrupts it: the
// bytes read, 0 at the end of the file, -1 on an error.
ssize_t ReadSome(int descriptor, std::uint8_t* at, std::size_t count)
{
    while (true) {
        const ssize_t n = ::read(descriptor, at, count);
        if (n >= 0 || errno != EINTR) return n;
    }
}

// The show folders reads are confined to, and the program's own folders also readable
// meanwhile, resolved; no confinement while there is no show folder. Reads may come from
// the audio thread while the main thread holds the show.
std::mutex confinementLock;
Folders showFolders;
Folders privateFolders;

// The folders reads may come from; none when reads are not confined.
Folders ReadableFolders()
{
    const std::lock_guard<std::mutex> hold(confinementLock);
    if (showFolders.empty()) return {};
    Folders readable = showFolders;
    readable.insert(readable.end(), privateFolders.begin(), privateFolders.end());
    return readable;
}

void Add(Folders& folders, const std::string& folder)
{
    if (folder.empty()) return;   // a working directory removed meanwhile: nothing to confine to
    const std::lock_guard<std::mutex> hold(confinementLock);
    folders.push_back(folder);
}

void Remove(Folders& folders, const std::string& folder)
{
    const std::lock_guard<std::mutex> hold(confinementLock);
    const auto found = std::find(folders.begin(), folders.end(), folder);
    if (found != folders.end()) folders.erase(found);
}

// Where an open descriptor really leads, taken from the kernel: a link swapped between the
// check of a path and its open cannot lead elsewhere unseen. Empty where the system does
// not tell (no /proc).
std::string OpenedPath(int descriptor)
{
    std::error_code error;
    const std::filesystem::path opened =
        std::filesystem::read_symlink("/proc/self/fd/" + std::to_string(descriptor), error);
    return error ? std::string() : opened.string();
}

bool InsideOneOf(const std::string& resolvedPath, const Folders& resolvedFolders)
{
    for (const std::string& folder : resolvedFolders)
        if (!folder.empty() && resolvedPath.size() > folder.size() && resolvedPath.compare(0, folder.size(), folder) == 0 &&
            (folder.back() == '/' || resolvedPath[folder.size()] == '/'))
            return true;
    return false;
}

// A descriptor of a regular file within the bound, or -1 with why.
int OpenBounded(const std::string& path, std::uint64_t maxBytes, std::string* error)
{
    // Judged before the open, so that nothing outside is even opened (opening some devices
    // does something), and again on the descriptor, where a swapped link shows.
    const Folders readable = ReadableFolders();
    if (!readable.empty()) {
        if (const std::string refusal = ReadRefusal(path, readable); !refusal.empty()) {
            Fail(error, refusal);
            return -1;
        }
    }
    // O_NONBLOCK: opening a FIFO for reading must not wait for a writer; it is refused below.
    const int descriptor = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    if (descriptor < 0) {
        Fail(error, "cannot open " + path + " (" + std::strerror(errno) + ")");
        return -1;
    }
    struct stat info;
    std::string problem;
    const std::string opened = readable.empty() ? std::string() : OpenedPath(descriptor);
    if (!opened.empty() && !InsideOneOf(opened, readable)) problem = path + " leaves the show's folder";
    else if (fstat(descriptor, &info) != 0) problem = "cannot read " + path;
    else if (!S_ISREG(info.st_mode))
        problem = path + (S_ISDIR(info.st_mode) ? " is a folder, not a file" : " is not a regular file");
    else if (std::uint64_t(info.st_size) > maxBytes)
        problem = path + " is larger than " + std::to_string(maxBytes) + " bytes";
    if (problem.empty()) {
        // Back to blocking reads: a regular file never waits, but stdio expects them.
        const int flags = fcntl(descriptor, F_GETFL);
        if (flags >= 0) fcntl(descriptor, F_SETFL, flags & ~O_NONBLOCK);
        return descriptor;
    }
    ::close(descriptor);
    Fail(error, problem);
    return -1;
}

}  // namespace

int OpenRegularDescriptor(const std::string& path, std::uint64_t maxBytes, std::string* error)
{
    return OpenBounded(path, maxBytes, error);
}

std::FILE* OpenRegularFile(const std::string& path, std::uint64_t maxBytes, std::string* error)
{
    const int descriptor = OpenBounded(path, maxBytes, error);
    if (descriptor < 0) return nullptr;
    std::FILE* file = fdopen(descriptor, "rb");
    if (!file) {
        ::close(descriptor);
        Fail(error, "cannot open " + path);
    }
    return file;
}

bool ReadRegularFile(const std::string& path, std::uint64_t maxBytes, std::vector<std::uint8_t>& bytes,
                     std::string* error)
{
    bytes.clear();
    const int descriptor = OpenBounded(path, maxBytes, error);
    if (descriptor < 0) return false;
    struct stat info;
    const std::size_t expected = fstat(descriptor, &info) == 0 ? std::size_t(info.st_size) : 0;
    ReserveForFile(bytes, expected);
    bytes.resize(expected);
    std::size_t got = 0;
    bool failed = false;
    // Reads what is there now: a file shortened meanwhile ends early, one that grew is
    // taken up to the size it had when opened (or the bound, whichever is first).
    while (got < bytes.size()) {
        const ssize_t n = ReadSome(descriptor, bytes.data() + got, bytes.size() - got);
        if (n <= 0) {
            failed = n < 0;
            break;
        }
        got += std::size_t(n);
    }
    ::close(descriptor);
    bytes.resize(got);
    bytes.shrink_to_fit();
    return failed ? Fail(error, "cannot read " + path) : true;
}

void FileReadInBackground::stop()
{
    if (!reader_.joinable()) return;
    {
        const std::lock_guard<std::mutex> hold(lock_);
        stopping_ = true;
    }
    reader_.join();
}

void FileReadInBackground::close()
{
    stop();
    bytes_.reset();
    size_ = read_ = 0;
    ended_ = true;
}

bool FileReadInBackground::open(const std::string& path, std::uint64_t maxBytes, std::string* error)
{
    close();
    const int descriptor = OpenBounded(path, maxBytes, error);
    if (descriptor < 0) return false;
    struct stat info;
    path_ = path;
    size_ = fstat(descriptor, &info) == 0 ? std::size_t(info.st_size) : 0;
    // Not zero-filled: every byte handed out has been read into it. In 4 KB pages, put in
    // place a chunk at a time by the reading thread: fresh 2 MB pages, which the system
    // takes from memory it has handed back to the machine's host (as a virtual machine does
    // with memory left free a while), took over a second to clear for a 75 MB file, where
    // 4 KB pages took about 50 ms.
    bytes_ = std::make_unique_for_overwrite<std::uint8_t[]>(std::max<std::size_t>(size_, 1));
    read_ = 0;
    ended_ = failed_ = stopping_ = false;
    try {
        reader_ = std::thread(&FileReadInBackground::readAll, this, descriptor);
    } catch (const std::system_error&) {
        readAll(descriptor);   // no thread to be had: read here, all at once
    }
    return true;
}

namespace {
ReadHook readHook = nullptr;
void* readHookUser = nullptr;

// A piecewise read goes on 1 MB at a time: few calls, and each piece is still in the
// processor's cache when its reader takes it up.
constexpr std::size_t kPiece = std::size_t(1) << 20;
}  // namespace

void SetReadHook(ReadHook hook, void* user)
{
    readHook = hook;
    readHookUser = user;
}

// Read, not mapped: a mapped file that another program cuts short in place (a copy over
// it) ends the program at its next byte (SIGBUS), where a read one just ends early and is
// reported as damaged.
bool WholeFile::open(const std::string& path, std::uint64_t maxBytes, std::string* error)
{
    if (!openPiecewise(path, maxBytes, error)) return false;
    readTo(expected_);
    const bool failed = failed_;
    closeDescriptor();
    if (!failed) return true;
    close();
    return Fail(error, "cannot read " + path);
}

bool WholeFile::openPiecewise(const std::string& path, std::uint64_t maxBytes, std::string* error)
{
    close();
    descriptor_ = OpenBounded(path, maxBytes, error);
    if (descriptor_ < 0) return false;
    struct stat info;
    expected_ = fstat(descriptor_, &info) == 0 ? std::size_t(info.st_size) : 0;
    path_ = path;
    if (expected_ == 0) return true;
    // Into memory of its own, not zero-filled first: the reads fill it.
    data_ = static_cast<std::uint8_t*>(largepages::Allocate(expected_));
    return true;
}

std::size_t WholeFile::readTo(std::size_t count)
{
    const std::size_t pieces = count / kPiece + (count % kPiece != 0);
    const std::size_t goal = std::min(expected_, pieces * kPiece);
    while (size_ < goal && descriptor_ >= 0) {
        if (readHook) readHook(path_, size_, readHookUser);
        const ssize_t n = ReadSome(descriptor_, data_ + size_, goal - size_);
        if (n > 0) {
            size_ += std::size_t(n);
            continue;
        }
        // The end, sooner than the size said (cut short meanwhile), or an error: what is
        // there is all there is.
        failed_ = n < 0;
        closeDescriptor();
    }
    if (size_ == expected_) closeDescriptor();
    return size_;
}

void WholeFile::closeDescriptor()
{
    if (descriptor_ >= 0) ::close(descriptor_);
    descriptor_ = -1;
}

void FileReadInBackground::readAll(int descriptor)
{
    // Chunks of a huge page: few wake-ups of the reader, and the first text is there soon.
    constexpr std::size_t kChunk = std::size_t(2) << 20;
    std::size_t got = 0;
    bool failed = false;
    while (got < size_) {
        const std::size_t count = std::min(kChunk, size_ - got);
        PopulateForWriting(bytes_.get() + got, count);
        const ssize_t n = ReadSome(descriptor, bytes_.get() + got, count);
        failed = n < 0;
        if (n <= 0) break;
        got += std::size_t(n);
        const std::lock_guard<std::mutex> hold(lock_);
        read_ = got;
        more_.notify_all();
        if (stopping_) break;
    }
    ::close(descriptor);
    const std::lock_guard<std::mutex> hold(lock_);
    ended_ = true;
    failed_ = failed;
    more_.notify_all();
}

std::size_t FileReadInBackground::arrived(std::size_t count)
{
    std::unique_lock<std::mutex> hold(lock_);
    more_.wait(hold, [&] { return ended_ || read_ >= count; });
    return read_;
}

bool FileReadInBackground::finish(std::string* error)
{
    arrived(SIZE_MAX);
    stop();
    return failed_ ? Fail(error, "cannot read " + path_) : true;
}

void WholeFile::close()
{
    closeDescriptor();
    largepages::Release(data_, expected_);
    data_ = nullptr;
    size_ = expected_ = 0;
    failed_ = false;
    path_.clear();
}

std::string ReadRefusal(const std::string& path, const Folders& folders)
{
    if (path.empty()) return "has no file name";
    // Followed through every symbolic link, also a last one whose target a write would create.
    if (outputfile::ResolvedPath(path).empty()) return "cannot tell where " + path + " is";
    if (folders.empty()) return outputfile::LiesInside(path, ".") ? "" : path + " leaves the show's folder";
    for (const std::string& folder : folders)
        if (outputfile::LiesInside(path, folder)) return {};
    return path + " leaves the show's folder";
}

ShowFolderReads::ShowFolderReads() : folder_(outputfile::ResolvedPath(".")) { Add(showFolders, folder_); }

ShowFolderReads::~ShowFolderReads() { Remove(showFolders, folder_); }

PrivateFolderReads::PrivateFolderReads(const std::string& folder) : folder_(outputfile::ResolvedPath(folder))
{
    Add(privateFolders, folder_);
}

PrivateFolderReads::~PrivateFolderReads() { Remove(privateFolders, folder_); }

std::string WriteRefusal(const std::string& path)
{
    if (!path.empty() && std::filesystem::path(path).is_absolute()) return path + " is an absolute path";
    return ReadRefusal(path);
}

}  // namespace showfiles

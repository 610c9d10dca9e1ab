// The child writes its result as: its size (u64), ok (u8), message, notice, and when ok the
// scene file's bytes and the texture files; the parent reads it back (the scene file
// through the strict reader).
#include "VEK_IsolatedImport.h"

#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <exception>
#include <filesystem>
#include <fstream>
#include <limits>
#include <new>
#include <string>
#include <thread>

namespace aseimport {
namespace {
constexpr int kChildThrew = 3;
constexpr int kChildOutOfMemory = 4;

// ---- the child's side -----------------------------------------------------------------

void PutBytes(scenefile::ByteWriter& out, const void* data, std::size_t size)
{
    out.u32(std::uint32_t(size >> 32));
    out.u32(std::uint32_t(size));
    out.raw(data, size);
}

void PutText(scenefile::ByteWriter& out, const std::string& text) { PutBytes(out, text.data(), text.size()); }

// The result in three parts, so the scene file's bytes (most of it) are written to the
// pipe as they are: what comes before them, the bytes, what comes after.
struct Serialised {
    scenefile::ByteWriter head;
    std::vector<std::uint8_t> scene;
    scenefile::ByteWriter tail;
    std::uint64_t size() const { return head.size() + scene.size() + tail.size(); }
};

void Serialise(AssimpResult& result, const std::string& inputPath, Serialised& out)
{
    if (result.ok) {
        const std::string problem = scenefile::ProblemForWriting(result.scene.records);
        if (!problem.empty()) {
            result.ok = false;
            result.message = "The file " + inputPath + " cannot be converted: " + problem;
        }
    }
    out.head.u8(result.ok ? 1 : 0);
    PutText(out.head, result.message);
    PutText(out.head, result.notice);
    if (!result.ok) return;
    out.scene = scenefile::WriteScene(result.scene.records);
    out.head.u32(std::uint32_t(std::uint64_t(out.scene.size()) >> 32));
    out.head.u32(std::uint32_t(out.scene.size()));
    out.tail.u32(std::uint32_t(result.scene.textures.size()));
    for (const TextureFile& texture : result.scene.textures) {
        PutText(out.tail, texture.name);
        out.tail.u32(texture.width);
        out.tail.u32(texture.height);
        PutText(out.tail, texture.rgba);
    }
}

bool WriteAll(int fd, const std::uint8_t* data, std::size_t size)
{
    while (size > 0) {
        const ssize_t written = ::write(fd, data, size);
        if (written < 0 && errno == EINTR) continue;
        if (written <= 0) return false;
        data += written;
        size -= std::size_t(written);
    }
    return true;
}

// The data the process holds now (VmData), so that the limit is a budget on top of it.
std::size_t DataBytesNow()
{
    std::ifstream status("/proc/self/status");
    std::string word;
    while (status >> word)
        if (word == "VmData:") {
            std::size_t kilobytes = 0;
            status >> kilobytes;
            return kilobytes << 10;
        }
    return 0;
}

// Set in the child when an allocation passed its budget. The reader may catch the
// std::bad_alloc and go on without what it could not read (a mesh, say) as if the file
// held nothing more: a result made so is not the file's, and is refused.
std::atomic<bool> allocationRefused{false};

void NoteRefusedAllocation()
{
    allocationRefused = true;
    throw std::bad_alloc();
}

// Reads on a thread of its own: its allocations come from a heap arena of their own, all
// of it new and counted against the limit. On the forking thread they would first take
// up the heap its process had freed before, which the limit does not see.
AssimpResult ReadOnFreshHeap(const AssimpOptions& options, ImportLog& log)
{
    AssimpResult result;
    std::exception_ptr failure;
    std::thread reader([&] {
        try {
            result = ImportWithAssimp(options, log);
        } catch (...) {
            failure = std::current_exception();
        }
    });
    reader.join();
    if (failure) std::rethrow_exception(failure);
    return result;
}

// The child never returns into its caller's code: whatever it throws (out of memory
// while reporting running out of memory, say) ends it with a status of its own.
[[noreturn]] void RunChild(int fd, const AssimpOptions& options, ImportLog& log, std::size_t memoryBudget)
{
    try {
        const rlim_t most = DataBytesNow() + memoryBudget;
        const rlimit limit{most, most};
        setrlimit(RLIMIT_DATA, &limit);
        std::set_new_handler(NoteRefusedAllocation);
        AssimpResult result = ReadOnFreshHeap(options, log);
        if (allocationRefused) _exit(kChildOutOfMemory);
        Serialised out;
        Serialise(result, options.inputPath, out);
        log.close();
        scenefile::ByteWriter size;   // first, so the parent takes it in one buffer
        size.u32(std::uint32_t(out.size() >> 32));
        size.u32(std::uint32_t(out.size()));
        const bool sent = WriteAll(fd, size.bytes().data(), size.size()) &&
                          WriteAll(fd, out.head.bytes().data(), out.head.size()) &&
                          WriteAll(fd, out.scene.data(), out.scene.size()) &&
                          WriteAll(fd, out.tail.bytes().data(), out.tail.size());
        _exit(sent ? 0 : 1);
    } catch (const std::bad_alloc&) {
        _exit(kChildOutOfMemory);
    } catch (...) {
        _exit(kChildThrew);
    }
}

// ---- the parent's side ----------------------------------------------------------------

bool ReadExactly(int fd, std::uint8_t* data, std::size_t size)
{
    while (size > 0) {
        const ssize_t got = ::read(fd, data, size);
        if (got < 0 && errno == EINTR) continue;
        if (got <= 0) return false;
        data += got;
        size -= std::size_t(got);
    }
    return true;
}

// The child's result: its size, then that many bytes. Empty when it sent less, or more
// than the child could have made within its budget.
std::vector<std::uint8_t> ReadResult(int fd, std::size_t memoryBudget)
{
    std::uint8_t prefix[8];
    if (!ReadExactly(fd, prefix, sizeof prefix)) return {};
    std::uint32_t high = 0, low = 0;
    scenefile::ByteReader in(prefix, sizeof prefix);
    in.u32(high), in.u32(low);
    const std::uint64_t size = (std::uint64_t(high) << 32) | low;
    if (size > memoryBudget) return {};
    std::vector<std::uint8_t> bytes(static_cast<std::size_t>(size));
    if (!ReadExactly(fd, bytes.data(), bytes.size())) return {};
    return bytes;
}

bool GetBytes(scenefile::ByteReader& in, std::vector<std::uint8_t>& out)
{
    std::uint32_t high = 0, low = 0;
    if (!in.u32(high) || !in.u32(low)) return false;
    const std::uint64_t size = (std::uint64_t(high) << 32) | low;
    if (!in.fits(size, 1)) return false;
    out.assign(in.data() + in.offset(), in.data() + in.offset() + size);
    return in.skip(std::size_t(size));
}

bool GetText(scenefile::ByteReader& in, std::string& text)
{
    std::vector<std::uint8_t> bytes;
    if (!GetBytes(in, bytes)) return false;
    text.assign(bytes.begin(), bytes.end());
    return true;
}

// The bytes of the regular files in folder, links not followed: what a reader may open
// beside its input (a glTF file's buffers and pictures, say).
std::uintmax_t FolderBytes(const std::filesystem::path& folder)
{
    std::uintmax_t bytes = 0;
    std::error_code error;
    for (std::filesystem::directory_iterator entry(folder, error), end; !error && entry != end; entry.increment(error)) {
        std::error_code failed;
        if (entry->is_symlink(failed) || !entry->is_regular_file(failed)) continue;
        const std::uintmax_t size = entry->file_size(failed);
        if (!failed) bytes += size;
    }
    return bytes;
}

std::string Megabytes(std::uintmax_t bytes) { return std::to_string((bytes + (1 << 20) - 1) >> 20) + " MB"; }

std::string HowItEnded(int status, std::size_t memoryBudget)
{
    if (WIFSIGNALED(status))
        return "the reader stopped with signal " + std::to_string(WTERMSIG(status)) + " (" +
               strsignal(WTERMSIG(status)) + "; a damaged file or more memory than its budget of " +
               Megabytes(memoryBudget) + ")";
    if (WEXITSTATUS(status) == kChildThrew) return "the reader failed with an unexpected error";
    if (WEXITSTATUS(status) == kChildOutOfMemory)
        return "the reader needs more memory than the file's budget of " + Megabytes(memoryBudget) +
               " (a damaged file, or one that claims far more data than it holds)";
    return "the reader ended with status " + std::to_string(WEXITSTATUS(status));
}
}  // namespace

bool ReadChildResult(const std::vector<std::uint8_t>& bytes, AssimpResult& result)
{
    scenefile::ByteReader in(bytes.data(), bytes.size());
    std::uint8_t ok = 0;
    if (!in.u8(ok) || !GetText(in, result.message) || !GetText(in, result.notice)) return false;
    if (!ok) return true;
    std::vector<std::uint8_t> scene;
    std::uint32_t textures = 0;
    if (!GetBytes(in, scene) || !in.u32(textures)) return false;
    if (!scenefile::ReadScene(scene.data(), scene.size(), result.scene.records, nullptr, true)) return false;
    result.scene.fileBytes = std::move(scene);   // read back whole: they are written as they are
    for (std::uint32_t i = 0; i < textures; ++i) {
        TextureFile texture;
        if (!GetText(in, texture.name) || !in.u32(texture.width) || !in.u32(texture.height) ||
            !GetText(in, texture.rgba) || texture.rgba.size() != std::size_t(texture.width) * texture.height * 4)
            return false;
        result.scene.textures.push_back(std::move(texture));
    }
    result.message.clear();
    result.ok = true;
    return true;
}

std::size_t ImportMemoryBudget(const std::string& path)
{
    const std::filesystem::path input(path);
    std::uintmax_t bytes = FolderBytes(input.has_parent_path() ? input.parent_path() : ".");
    if (bytes == 0) {   // no folder to list: the input alone
        std::error_code failed;
        const std::uintmax_t size = std::filesystem::file_size(input, failed);
        bytes = failed ? 0 : size;
    }
    const std::uintmax_t most = std::numeric_limits<std::size_t>::max() / kImportMemoryPerByte;
    return std::max(kImportMemoryFloor, std::size_t(std::min(bytes, most)) * kImportMemoryPerByte);
}

AssimpResult ImportIsolated(const AssimpOptions& options, ImportLog& log, std::size_t memoryBudget)
{
    if (memoryBudget == 0) memoryBudget = ImportMemoryBudget(options.inputPath);
    AssimpResult result;
    const std::string cannot = "The file " + options.inputPath + " cannot be converted: ";
    int pipeEnds[2];
    if (::pipe(pipeEnds) != 0) {
        result.message = cannot + std::strerror(errno);
        return result;
    }
    log.checkpoint();   // nothing buffered is written twice, by the parent and the child
    std::fflush(nullptr);
    const pid_t child = ::fork();
    if (child == 0) {
        ::close(pipeEnds[0]);
        RunChild(pipeEnds[1], options, log, memoryBudget);
    }
    ::close(pipeEnds[1]);
    if (child < 0) {
        ::close(pipeEnds[0]);
        result.message = cannot + std::strerror(errno);
        return result;
    }
    const std::vector<std::uint8_t> bytes = ReadResult(pipeEnds[0], memoryBudget);
    ::close(pipeEnds[0]);
    int status = 0;
    while (::waitpid(child, &status, 0) < 0 && errno == EINTR) {
    }
    const bool exited = WIFEXITED(status) && WEXITSTATUS(status) == 0;
    if (!exited || !ReadChildResult(bytes, result)) {
        result = {};
        result.message =
            cannot + (exited ? std::string("its result could not be read back") : HowItEnded(status, memoryBudget));
        log.write("\n\n****Conversion failed: %s", result.message.c_str());
    }
    return result;
}

}  // namespace aseimport

/*
 * Gives assimp its file reads through a gate. Exists and Open first ask showfiles::ReadRefusal
 * whether a path lies within the readable folders, noting each distinct reason in refusals_. Open
 * then opens the file through showfiles::OpenRegularFile, bounded by kMaxSceneBytes, and wraps the
 * FILE in a read-only stream that Close deletes. Writing modes are refused outright. A file that
 * is merely missing gives null without a refusal.
 */
#include "VEK_ShowFileSystem.h"

#include <assimp/IOStream.hpp>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <sys/stat.h>

namespace aseimport {
namespace {
// A file opened by the bounded open, read through stdio.
class ShowFileStream final : public Assimp::IOStream {
public:
    explicit ShowFileStream(std::FILE* file) : file_(file) {}
    // The stream owns the FILE: Close deletes the stream, and this destructor closes the file
    // once.
    ~ShowFileStream() override { std::fclose(file_); }

    size_t Read(void* buffer, size_t size, size_t count) override
    {
        // A zero element size gives 0 without calling fread; the result counts whole elements, not
        // bytes.
        return size == 0 ? 0 : std::fread(buffer, size, count, file_);
    }
    size_t Write(const void*, size_t, size_t) override { return 0; }
    aiReturn Seek(size_t offset, aiOrigin origin) override
    {
        // Any origin other than current or end is taken as from the start.
        const int whence = origin == aiOrigin_CUR ? SEEK_CUR : origin == aiOrigin_END ? SEEK_END : SEEK_SET;
        return fseeko(file_, off_t(offset), whence) == 0 ? aiReturn_SUCCESS : aiReturn_FAILURE;
    }
    size_t Tell() const override { return size_t(ftello(file_)); }
    size_t FileSize() const override
    {
        struct stat info;
        // The size comes from the open descriptor, so it is the file being read; 0 when fstat
        // fails.
        return fstat(fileno(file_), &info) == 0 ? size_t(info.st_size) : 0;
    }
    void Flush() override {}

private:
    std::FILE* file_;
};
}  // namespace

std::string ShowFileSystem::refusal(const char* path) const
{
    std::string why = showfiles::ReadRefusal(path, readable_);
    // Each distinct reason is noted once, however often assimp asks about the same file.
    if (!why.empty() && std::find(refusals_.begin(), refusals_.end(), why) == refusals_.end()) refusals_.push_back(why);
    return why;
}

bool ShowFileSystem::Exists(const char* path) const
{
    // In this order, a refused path never reaches DefaultIOSystem::Exists.
    return path && refusal(path).empty() && DefaultIOSystem::Exists(path);
}

Assimp::IOStream* ShowFileSystem::Open(const char* path, const char* mode)
{
    if (!path || !mode || std::strchr(mode, 'w') || std::strchr(mode, 'a') || std::strchr(mode, '+')) return nullptr;
    // A missing file is assimp's to judge (an OBJ may go on without its materials).
    if (!refusal(path).empty() || !DefaultIOSystem::Exists(path)) return nullptr;
    std::string why;
    std::FILE* file = showfiles::OpenRegularFile(path, showfiles::kMaxSceneBytes, &why);
    if (!file) {
        // The open's own reason is noted without the duplicate check refusal() makes.
        refusals_.push_back(std::move(why));
        return nullptr;
    }
    return new ShowFileStream(file);
}

void ShowFileSystem::Close(Assimp::IOStream* stream) { delete stream; }

}  // namespace aseimport

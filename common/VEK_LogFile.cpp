#include "VEK_LogFile.h"

#include <sys/stat.h>
#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <mutex>
#include <set>

namespace logfile {
namespace {
// True the first time a refusal of path is told: a log started again and again (the
// transparency log after every object of a script) is refused on standard error once,
// so a show cannot fill the terminal with the same line.
bool FirstTelling(const std::string& path)
{
    static std::mutex guard;
    static std::set<std::string> told;
    const std::lock_guard<std::mutex> lock(guard);
    return told.insert(path).second;
}

std::FILE* Refuse(const std::string& path, const std::string& why, Opening opening, std::string* error)
{
    const std::string text = path + " " + why + ": the log is not written";
    // Appending follows a start of the same log, which already said so.
    if (opening == Opening::replace && FirstTelling(path)) std::fprintf(stderr, "[log] %s\n", text.c_str());
    if (error) *error = text;
    return nullptr;
}

// Why an open log may not be written; empty when it may.
std::string Refusal(int descriptor)
{
    struct stat info {};
    if (::fstat(descriptor, &info) != 0) return "cannot be examined";
    if (!S_ISREG(info.st_mode)) return "is not a regular file";
    if (info.st_nlink > 1) return "is one of several names of a file";
    return {};
}
}  // namespace

std::FILE* Open(const std::string& path, Opening opening, std::string* error)
{
    // O_NONBLOCK: a FIFO without a reader fails at once instead of waiting for one.
    const int flags = O_WRONLY | O_CREAT | O_NOFOLLOW | O_NOCTTY | O_CLOEXEC | O_NONBLOCK |
                      (opening == Opening::append ? O_APPEND : 0);
    const int descriptor = ::open(path.c_str(), flags, 0666);
    if (descriptor < 0) {
        if (errno == ELOOP) return Refuse(path, "is a symbolic link", opening, error);
        if (errno == ENXIO) return Refuse(path, "is not a regular file", opening, error);
        if (error) *error = "cannot write " + path + ": " + std::strerror(errno);
        return nullptr;
    }
    if (const std::string why = Refusal(descriptor); !why.empty()) {
        ::close(descriptor);
        return Refuse(path, why, opening, error);
    }
    ::fcntl(descriptor, F_SETFL, ::fcntl(descriptor, F_GETFL) & ~O_NONBLOCK);
    // Emptied only now that it is known to be the log's own regular file.
    if (opening == Opening::replace && ::ftruncate(descriptor, 0) != 0) {
        if (error) *error = "cannot write " + path + ": " + std::strerror(errno);
        ::close(descriptor);
        return nullptr;
    }
    std::FILE* log = ::fdopen(descriptor, opening == Opening::append ? "a" : "w");
    if (!log) {
        if (error) *error = "cannot write " + path + ": " + std::strerror(errno);
        ::close(descriptor);
    }
    return log;
}

std::string OneLine(std::string_view text)
{
    std::string line(text);
    for (char& c : line)
        if (static_cast<unsigned char>(c) < 0x20 || c == 0x7f) c = '?';
    return line;
}

}  // namespace logfile

/*
 * Manages the log's FILE. create replaces the file and keeps its path for checkpoint, which closes
 * and reopens it for appending so earlier lines reach disk; close releases it. ReadLogFile reads a
 * log back through a descriptor that refuses links.
 */
#include "VEK_ImportLog.h"

#include <sys/stat.h>
#include <fcntl.h>
#include <unistd.h>

namespace aseimport {

bool ImportLog::create(const std::string& path)
{
    close();
    path_ = path;
    file_ = logfile::Open(path, logfile::Opening::replace);
    return file_ != nullptr;
}

void ImportLog::checkpoint()
{
    if (!file_) return;
    std::fclose(file_);
    // If reopening fails, file_ stays null and later writes go nowhere.
    file_ = logfile::Open(path_, logfile::Opening::append);
}

void ImportLog::close()
{
    if (file_) std::fclose(file_);
    file_ = nullptr;
}

std::string ReadLogFile(const std::string& path)
{
    std::string text;
    // Only the log's own regular file: a link planted in its place is not read back.
    const int descriptor = ::open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
    struct stat info {};
    if (descriptor < 0) return text;
    if (::fstat(descriptor, &info) == 0 && S_ISREG(info.st_mode)) {
        char chunk[4096];
        ssize_t got = 0;
        while ((got = ::read(descriptor, chunk, sizeof chunk)) > 0) text.append(chunk, std::size_t(got));
    }
    ::close(descriptor);
    return text;
}

}  // namespace aseimport

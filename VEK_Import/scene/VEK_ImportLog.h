// The plug-in's progress log, "debug.log" in the working directory. A log without a file
// (the default) discards what is written, so the converter can run silently.
#pragma once

#include "VEK_LogFile.h"

#include <cstdio>
#include <string>

namespace aseimport {

class ImportLog {
public:
    ImportLog() = default;
    ~ImportLog() { close(); }
    ImportLog(const ImportLog&) = delete;
    ImportLog& operator=(const ImportLog&) = delete;

    // Starts the file afresh (emptying it; never through a link, see logfile::Open); false
    // when it cannot be created or is refused.
    bool create(const std::string& path);
    // Closes and reopens the file for appending, so what was written is on disk.
    void checkpoint();
    void close();

    // printf-style; the texts among the arguments (names read from a scene) are written
    // as one line each.
    template <typename... Arguments>
    void write(const char* format, const Arguments&... arguments)
    {
        logfile::Print(file_, format, arguments...);
    }

private:
    std::FILE* file_ = nullptr;
    std::string path_;
};

// The whole text of a log file; empty when it cannot be read.
std::string ReadLogFile(const std::string& path);

}  // namespace aseimport

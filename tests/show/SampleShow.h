// The bundled sample show, made once per test run by scripts/make-show.sh into
// VEK_TEST_SHOW_DIR (the CTest fixture "sample_show"); every test plays its own copy.
#pragma once

#include "DemoRun.h"
#include "TempDir.h"

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

// Copies the made show into dir; false when the show has not been made.
inline bool CopySampleShow(const TempDir& dir)
{
    const std::filesystem::path show = VEK_TEST_SHOW_DIR;
    if (!std::filesystem::exists(show / "music.ogg")) return false;
    std::filesystem::copy(show, dir.path(), std::filesystem::copy_options::recursive);
    return true;
}

// How every test plays the show: headless, in batch mode, with its key track.
inline std::string ShowArguments(int framesPerSecond)
{
    return "--no-dialog --window --batch --keys keys.txt --fixed-fps " + std::to_string(framesPerSecond);
}

// The peak memory of one run of the player in folder, in kilobytes, and its output.
struct MeasuredRun {
    long peakKilobytes = -1;
    int exitCode = -1;
    std::string output;
};

inline MeasuredRun RunMeasured(const TempDir& folder, const std::vector<std::string>& arguments)
{
    MeasuredRun measured;
    const std::string outputFile = (folder / "run.txt").string();
    // Under AddressSanitizer freed memory waits in a quarantine that grows the peak with
    // every allocation; without it the peak is the memory in use, as in a normal build.
    const char* sanitizer = std::getenv("ASAN_OPTIONS");
    const std::string sanitizerOptions = std::string(sanitizer ? sanitizer : "") + ":quarantine_size_mb=0";
    const pid_t child = fork();
    if (child == 0) {
        if (chdir(folder.path().c_str()) != 0 || setenv("ASAN_OPTIONS", sanitizerOptions.c_str(), 1) != 0) _exit(126);
        std::FILE* out = std::freopen(outputFile.c_str(), "w", stdout);
        if (!out || dup2(fileno(stdout), STDERR_FILENO) < 0) _exit(126);
        std::vector<char*> argv{const_cast<char*>(VEK_TEST_BIN_DIR "/demo")};
        for (const std::string& argument : arguments) argv.push_back(const_cast<char*>(argument.c_str()));
        argv.push_back(nullptr);
        execv(argv[0], argv.data());
        _exit(127);
    }
    int status = 0;
    rusage usage{};
    if (child < 0 || wait4(child, &status, 0, &usage) != child) return measured;
    measured.peakKilobytes = usage.ru_maxrss;
    measured.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    measured.output = TempDir::ReadFile(outputFile);
    return measured;
}

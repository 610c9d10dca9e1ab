#include "VEK_TemporaryFiles.h"

#include <pthread.h>
#include <signal.h>
#include <stdlib.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstring>
#include <filesystem>

namespace outputfile {
namespace {
namespace fs = std::filesystem;

// The signal handler may only touch lock-free atomics and fixed buffers, so the paths of
// the temporary files being written live in a small table of their own.
constexpr int kCleanupSlots = 32;
constexpr std::size_t kCleanupPathBytes = 4096;
enum SlotState { kFree, kFilling, kReady };
struct CleanupSlot {
    std::atomic<int> state{kFree};
    char path[kCleanupPathBytes];
};
CleanupSlot gCleanup[kCleanupSlots];

// What a signal did before this code's handler took it: the default (ending the program),
// or the handler of another copy of this code (the player, the engine and the import
// plug-in each hold one), which removes that copy's files in turn.
void (*gPreviousHandler[NSIG])(int) = {};

void RemoveTemporaryFilesAndEnd(int signal)
{
    for (CleanupSlot& slot : gCleanup)
        if (slot.state.load() == kReady) ::unlink(slot.path);
    // The handler was reset to the default on entry: the signal, raised again, ends the
    // program as it meant to once this handler returns.
    if (signal > 0 && signal < NSIG && gPreviousHandler[signal]) gPreviousHandler[signal](signal);
    else ::raise(signal);
}

// Installed at each new temporary file where the signal is at its default (ending the
// program; also when a program set it back). The first time, it also takes over from the
// handler of another copy of this code (marked by SA_RESETHAND, which a program's own
// lasting handler does not use) and calls it in turn; never later, so two copies never
// call each other in a circle. A program that handles the signal itself ends its writes
// itself, one that ignores it goes on ignoring it.
bool gInstalled[NSIG] = {};

void RemoveTemporaryFilesOnSignals()
{
    for (const int signal : {SIGINT, SIGTERM, SIGHUP}) {
        struct sigaction current {};
        if (::sigaction(signal, nullptr, &current) != 0 || (current.sa_flags & SA_SIGINFO)) continue;
        if (current.sa_handler == RemoveTemporaryFilesAndEnd) continue;
        const bool another = current.sa_handler != SIG_DFL && current.sa_handler != SIG_IGN &&
                             (current.sa_flags & SA_RESETHAND);
        if (current.sa_handler != SIG_DFL && !(another && !gInstalled[signal])) continue;
        gPreviousHandler[signal] = another ? current.sa_handler : nullptr;
        gInstalled[signal] = true;
        struct sigaction removal {};
        removal.sa_handler = RemoveTemporaryFilesAndEnd;
        sigemptyset(&removal.sa_mask);
        removal.sa_flags = SA_RESETHAND;
        ::sigaction(signal, &removal, nullptr);
    }
}

int List(const std::string& temporary)
{
    std::error_code error;
    const std::string path = fs::absolute(temporary, error).string();
    if (error || path.size() >= kCleanupPathBytes) return -1;
    for (int i = 0; i < kCleanupSlots; ++i) {
        int expected = kFree;
        if (!gCleanup[i].state.compare_exchange_strong(expected, kFilling)) continue;
        std::memcpy(gCleanup[i].path, path.c_str(), path.size() + 1);
        gCleanup[i].state.store(kReady);
        return i;
    }
    return -1;
}
}  // namespace

int CreateTemporaryFile(std::string& pattern, int suffixLength, int& listing)
{
    sigset_t ending {}, previous {};
    sigemptyset(&ending);
    for (const int signal : {SIGINT, SIGTERM, SIGHUP}) sigaddset(&ending, signal);
    // The signals wait meanwhile: one that comes in between finds the file listed.
    ::pthread_sigmask(SIG_BLOCK, &ending, &previous);
    RemoveTemporaryFilesOnSignals();
    const int descriptor = ::mkstemps(pattern.data(), suffixLength);
    const int error = errno;
    if (descriptor >= 0) listing = List(pattern);
    ::pthread_sigmask(SIG_SETMASK, &previous, nullptr);
    errno = error;
    return descriptor;
}

void Unlist(int& listing)
{
    if (listing >= 0) gCleanup[listing].state.store(kFree);
    listing = -1;
}

}  // namespace outputfile

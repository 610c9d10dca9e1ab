/*
 * Counts requests to watch files; watching lasts until each WatchFiles(true) is matched by a
 * WatchFiles(false).
 */
#include "vekPlatform.h"

#include <atomic>

namespace plat {
namespace {
std::atomic<int> watchers{0};
}  // namespace

void WatchFiles(bool on)
{
    if (on)
        ++watchers;
    else if (watchers.load() > 0)
        --watchers;
}

bool AreFilesWatched() { return watchers.load() > 0; }

}  // namespace plat

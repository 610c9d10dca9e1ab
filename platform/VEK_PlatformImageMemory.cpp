#include "vekPlatform.h"

#include <mutex>

namespace plat {
namespace {
// Far above what a show's images need, and well below what a set of hostile image headers
// would make the process allocate.
constexpr std::size_t kDefaultCap = std::size_t(1) << 30;   // 1 GB

struct Account {
    std::mutex lock;   // images are read on one thread, but the account is shared
    std::size_t cap = kDefaultCap;
    std::size_t inUse = 0;
};

Account& TheAccount()
{
    static Account account;
    return account;
}
}  // namespace

bool ReserveImageMemory(std::size_t bytes)
{
    Account& a = TheAccount();
    std::lock_guard<std::mutex> guard(a.lock);
    if (bytes > a.cap || a.inUse > a.cap - bytes) return false;
    a.inUse += bytes;
    return true;
}

void ReleaseImageMemory(std::size_t bytes)
{
    Account& a = TheAccount();
    std::lock_guard<std::mutex> guard(a.lock);
    a.inUse = bytes > a.inUse ? 0 : a.inUse - bytes;
}

std::size_t ImageMemoryInUse()
{
    Account& a = TheAccount();
    std::lock_guard<std::mutex> guard(a.lock);
    return a.inUse;
}

std::size_t ImageMemoryCap()
{
    Account& a = TheAccount();
    std::lock_guard<std::mutex> guard(a.lock);
    return a.cap;
}

void SetImageMemoryCap(std::size_t bytes)
{
    Account& a = TheAccount();
    std::lock_guard<std::mutex> guard(a.lock);
    a.cap = bytes;
}

}  // namespace plat

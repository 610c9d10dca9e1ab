#include "VEK_LargePages.h"

#include "VEK_AddressSanitizer.h"

#include <array>
#include <cstdint>
#include <mutex>
#include <sys/mman.h>

namespace largepages {
namespace {
#ifdef VEK_ADDRESS_SANITIZER
constexpr bool kSanitized = true;
#else
constexpr bool kSanitized = false;
#endif

constexpr std::size_t kPage = std::size_t(4) << 10;

std::size_t MappedSize(std::size_t bytes)
{
    const std::size_t unit = bytes >= kLargePagesFrom ? kLargePage : kPage;
    return (bytes + unit - 1) & ~(unit - 1);
}

void* MapFresh(std::size_t size)
{
    if (size < kLargePagesFrom) {
        void* mapped = ::mmap(nullptr, size, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
        if (mapped == MAP_FAILED) throw std::bad_alloc();
        return mapped;
    }
    // One large page more than needed, so that a run of size bytes starting on a 2 MB
    // boundary lies inside; the rest is given back at once.
    void* mapped = ::mmap(nullptr, size + kLargePage, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (mapped == MAP_FAILED) throw std::bad_alloc();
    const auto start = reinterpret_cast<std::uintptr_t>(mapped);
    const std::uintptr_t aligned = (start + kLargePage - 1) & ~std::uintptr_t(kLargePage - 1);
    const std::uintptr_t end = start + size + kLargePage;
    if (aligned > start) ::munmap(mapped, aligned - start);
    if (end > aligned + size) ::munmap(reinterpret_cast<void*>(aligned + size), end - (aligned + size));
    // Advice only: where the system has no 2 MB pages to give, the array takes 4 KB ones.
    ::madvise(reinterpret_cast<void*>(aligned), size, MADV_HUGEPAGE);
    return reinterpret_cast<void*>(aligned);
}

// Room given back and kept for the next array of its size; the engine and the plug-in
// allocate from one thread each, but the lock keeps any caller safe.
class KeptRoom {
public:
    ~KeptRoom()
    {
        releaseAll();
        alive_ = false;
    }
    static bool alive() { return alive_; }

    void* take(std::size_t size)
    {
        const std::lock_guard<std::mutex> hold(lock_);
        for (std::size_t i = count_; i-- > 0;) {   // the room given back last first
            if (rooms_[i].size != size) continue;
            void* memory = rooms_[i].memory;
            rooms_[i] = rooms_[--count_];
            bytes_ -= size;
            ::madvise(memory, size, MADV_KEEPONFORK);
            return memory;
        }
        return nullptr;
    }
    bool keep(void* memory, std::size_t size)
    {
        const std::lock_guard<std::mutex> hold(lock_);
        if (count_ == rooms_.size() || size > kKeptAtMost - bytes_) return false;
        // A child process (the import plug-in converts in one) gets empty pages here instead
        // of sharing these: shared, every page would be copied or at least faulted on at its
        // next use, as the parent would share them until it writes.
        ::madvise(memory, size, MADV_WIPEONFORK);
        rooms_[count_++] = {memory, size};
        bytes_ += size;
        return true;
    }
    std::size_t bytes()
    {
        const std::lock_guard<std::mutex> hold(lock_);
        return bytes_;
    }
    void releaseAll() noexcept
    {
        const std::lock_guard<std::mutex> hold(lock_);
        for (std::size_t i = 0; i < count_; ++i) ::munmap(rooms_[i].memory, rooms_[i].size);
        count_ = bytes_ = 0;
    }

private:
    struct Room {
        void* memory = nullptr;
        std::size_t size = 0;
    };
    // Set once the process (or the plug-in) lets this go: room given back later is unmapped.
    static inline bool alive_ = true;
    std::mutex lock_;
    std::array<Room, 256> rooms_{};
    std::size_t count_ = 0;
    std::size_t bytes_ = 0;
};

KeptRoom& KeptRooms()
{
    static KeptRoom kept;
    return kept;
}
}  // namespace

bool Maps(std::size_t bytes) { return !kSanitized && bytes >= kMappedFrom; }

bool MapsLargePages(std::size_t bytes) { return Maps(bytes) && bytes >= kLargePagesFrom; }

void* Allocate(std::size_t bytes)
{
    if (!Maps(bytes)) return ::operator new(bytes);
    if (bytes > std::size_t(-1) - 2 * kLargePage) throw std::bad_alloc();
    const std::size_t size = MappedSize(bytes);
    if (KeptRoom::alive())
        if (void* kept = KeptRooms().take(size)) return kept;
    return MapFresh(size);
}

void Release(void* memory, std::size_t bytes) noexcept
{
    if (!memory) return;
    if (!Maps(bytes)) {
        ::operator delete(memory);
        return;
    }
    const std::size_t size = MappedSize(bytes);
    if (!KeptRoom::alive() || !KeptRooms().keep(memory, size)) ::munmap(memory, size);
}

std::size_t Kept() { return KeptRoom::alive() ? KeptRooms().bytes() : 0; }

void ReleaseKept() noexcept
{
    if (KeptRoom::alive()) KeptRooms().releaseAll();
}

}  // namespace largepages

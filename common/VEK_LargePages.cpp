#include "VEK_LargePages.h"

#include "VEK_AddressSanitizer.h"

#include <cstdint>
#include <mutex>
#include <utility>
#include <sys/mman.h>

namespace largepages {
namespace {
#ifdef VEK_ADDRESS_SANITIZER
constexpr bool kSanitized = true;
#else
constexpr bool kSanitized = false;
#endif

std::size_t MappedSize(std::size_t bytes) { return (bytes + kLargePage - 1) & ~(kLargePage - 1); }

// The memory kept by Recycle (none: null).
struct Spare {
    std::mutex lock;
    void* memory = nullptr;
    std::size_t held = 0;
};
Spare spare;
}  // namespace

bool Maps(std::size_t bytes) { return !kSanitized && bytes >= kMappedFrom; }

void* Allocate(std::size_t bytes)
{
    if (!Maps(bytes)) return ::operator new(bytes);
    if (bytes > std::size_t(-1) - 2 * kLargePage) throw std::bad_alloc();
    const std::size_t size = MappedSize(bytes);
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

void Release(void* memory, std::size_t bytes) noexcept
{
    if (!memory) return;
    if (Maps(bytes))
        ::munmap(memory, MappedSize(bytes));
    else
        ::operator delete(memory);
}

void* AllocateReusable(std::size_t bytes, std::size_t& held)
{
    bytes = bytes > 0 ? bytes : 1;
    void* unfit = nullptr;
    std::size_t unfitHeld = 0;
    {
        const std::lock_guard<std::mutex> hold(spare.lock);
        if (spare.memory && spare.held >= bytes && spare.held / 2 <= bytes) {
            held = spare.held;
            return std::exchange(spare.memory, nullptr);
        }
        unfit = std::exchange(spare.memory, nullptr);
        unfitHeld = spare.held;
    }
    // A spare of another size goes: two big arrays are never held for one.
    Release(unfit, unfitHeld);
    held = bytes;
    return Allocate(bytes);
}

void Recycle(void* memory, std::size_t held) noexcept
{
    if (!memory) return;
    if (!Maps(held) || ::madvise(memory, MappedSize(held), MADV_FREE) != 0) {
        Release(memory, held);
        return;
    }
    void* older = nullptr;
    std::size_t olderHeld = 0;
    {
        const std::lock_guard<std::mutex> hold(spare.lock);
        older = std::exchange(spare.memory, memory);
        olderHeld = std::exchange(spare.held, held);
    }
    Release(older, olderHeld);
}

}  // namespace largepages

#include "VEK_LargePages.h"

#include "VEK_AddressSanitizer.h"

#include <cstdint>
#include <sys/mman.h>

namespace largepages {
namespace {
#ifdef VEK_ADDRESS_SANITIZER
constexpr bool kSanitized = true;
#else
constexpr bool kSanitized = false;
#endif

std::size_t MappedSize(std::size_t bytes) { return (bytes + kLargePage - 1) & ~(kLargePage - 1); }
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

}  // namespace largepages

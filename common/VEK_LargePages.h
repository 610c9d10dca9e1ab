// Memory for the big arrays a loader fills once and the engine then reads (a mesh's
// vertices and faces, a file's bytes read into memory). From 1 MB up it is mapped in 2 MB
// pages, its size rounded up to whole ones: a fresh array is filled page by page, and in
// 4 KB pages the page faults cost more than the filling (a 200,000-triangle scene takes some
// 4,000 of them, about 4 ms, against under 1 ms in 2 MB pages). Rounding up costs at most
// the size again, and only where the system hands out 2 MB pages; elsewhere only the pages
// touched are taken. Smaller arrays come from the heap, and so does every array in a build
// with the address sanitizer, so that it sees each overrun.
#pragma once

#include <cstddef>
#include <new>

namespace largepages {

// Arrays of at least this many bytes are mapped in 2 MB pages.
constexpr std::size_t kMappedFrom = std::size_t(1) << 20;
constexpr std::size_t kLargePage = std::size_t(2) << 20;

// Room for bytes, aligned for any type; throws std::bad_alloc as operator new does.
void* Allocate(std::size_t bytes);
// Gives back what Allocate(bytes) returned, told the same bytes.
void Release(void* memory, std::size_t bytes) noexcept;
// Whether Allocate(bytes) maps 2 MB pages in this build.
bool Maps(std::size_t bytes);

// The allocator of std::vector for such arrays.
template <typename T>
struct Allocator {
    static_assert(alignof(T) <= __STDCPP_DEFAULT_NEW_ALIGNMENT__);
    using value_type = T;

    Allocator() = default;
    template <typename U>
    Allocator(const Allocator<U>&) noexcept
    {
    }
    T* allocate(std::size_t count)
    {
        if (count > std::size_t(-1) / sizeof(T)) throw std::bad_array_new_length();
        return static_cast<T*>(Allocate(count * sizeof(T)));
    }
    void deallocate(T* items, std::size_t count) noexcept { Release(items, count * sizeof(T)); }
    template <typename U>
    bool operator==(const Allocator<U>&) const noexcept
    {
        return true;
    }
};

}  // namespace largepages

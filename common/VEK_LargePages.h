// Memory for the big arrays a loader fills once and the engine then reads (a mesh's
// vertices, faces and texture corners, a file's bytes read into memory). From 128 KB up it
// is mapped, and from 1 MB up in 2 MB pages, its size rounded up to whole ones: a fresh
// array is filled page by page, and in 4 KB pages the page faults cost more than the
// filling (a 200,000-triangle scene takes some 4,000 of them, about 4 ms, against under
// 1 ms in 2 MB pages). Rounding up costs at most the size again, and only where the system
// hands out 2 MB pages; elsewhere only the pages touched are taken. Smaller arrays come
// from the heap, and so does every array in a build with the address sanitizer, so that it
// sees each overrun.
//
// Mapped room that is given back is kept for the next array of the same mapped size, up to
// kKeptAtMost bytes in all: a show that reloads its scenes (a jump, a restart) frees every
// mesh and the next load asks for the same sizes again, and fresh memory costs the system
// a page fault and the zero-filling of every page (a fifth of loading a big scene; the
// heap gives arrays of a few hundred kilobytes fresh pages each time too, as it hands them
// back to the system when they are freed). What is kept is not filled with zeros again:
// every user of this memory fills it itself. A child process gets kept room empty rather
// than shared, so that a fork (the plug-in converts in a child) costs the next load nothing.
#pragma once

#include <cstddef>
#include <new>

namespace largepages {

// Arrays of at least this many bytes are mapped, and kept for reuse when given back.
constexpr std::size_t kMappedFrom = std::size_t(128) << 10;
// Arrays of at least this many bytes are mapped in 2 MB pages.
constexpr std::size_t kLargePagesFrom = std::size_t(1) << 20;
constexpr std::size_t kLargePage = std::size_t(2) << 20;
// Most mapped room kept for reuse once given back; beyond it, room goes back to the system.
constexpr std::size_t kKeptAtMost = std::size_t(128) << 20;

// Room for bytes, aligned for any type; throws std::bad_alloc as operator new does.
void* Allocate(std::size_t bytes);
// Gives back what Allocate(bytes) returned, told the same bytes.
void Release(void* memory, std::size_t bytes) noexcept;
// Whether Allocate(bytes) maps its room in this build.
bool Maps(std::size_t bytes);
// Whether that room is in 2 MB pages.
bool MapsLargePages(std::size_t bytes);
// Bytes of mapped room kept for reuse right now.
std::size_t Kept();
// Gives every kept room back to the system.
void ReleaseKept() noexcept;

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

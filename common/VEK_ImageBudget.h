// The memory a show may hold in images: decoded pixels and the copies the driver keeps of
// uploaded textures. Every image (a K2D file's, an engine texture) is reserved against it
// before it is decoded, from the size its header claims, for its pixels and its texture
// together, and given back when both are freed; an image that does not fit is refused
// and the show goes on without it.
#pragma once

#include <cstddef>
#include <cstdint>

namespace k2d {

// Far above what a show's skins, sprites and flares need, and well below what a set of
// hostile headers (each within the per-image limit) would make the player allocate.
inline constexpr std::size_t kShowImageMemory = std::size_t(1) << 30;  // 1 GB

// What the driver keeps of a width x height texture once it is uploaded: four bytes a
// pixel (RGB is kept as RGBA), a third more with mipmaps.
std::size_t UploadedBytes(std::uint32_t width, std::uint32_t height, bool mipmapped);

// The process's account of image bytes (kept by the platform library, so that the
// player and the engine, each with its own copy of this code, share it).
class ImageBudget {
public:
    static ImageBudget& Show();
    // False, and nothing reserved, when bytes more would pass the cap.
    bool Reserve(std::size_t bytes);
    void Release(std::size_t bytes);
    std::size_t InUse() const;
    std::size_t Cap() const;
    void SetCap(std::size_t bytes);  // tests lower it; images already held stay

private:
    ImageBudget() = default;
};

// One image's share of the budget, given back when it is destroyed or reset.
class ImageMemory {
public:
    ImageMemory() = default;
    ~ImageMemory() { Reset(); }
    ImageMemory(ImageMemory&& other) noexcept : bytes_(other.bytes_) { other.bytes_ = 0; }
    ImageMemory& operator=(ImageMemory&& other) noexcept;
    ImageMemory(const ImageMemory&) = delete;
    ImageMemory& operator=(const ImageMemory&) = delete;

    // Gives back what is held, then reserves bytes. False when they do not fit.
    bool Reserve(std::size_t bytes);
    // Reserves more bytes on top of what is held. False, and nothing changed, when they do not fit.
    bool Grow(std::size_t more);
    void Reset();
    std::size_t Bytes() const { return bytes_; }

private:
    std::size_t bytes_ = 0;
};

}  // namespace k2d

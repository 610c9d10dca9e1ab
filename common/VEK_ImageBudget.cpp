/*
 * Keeps each image's share of one process-wide byte count, whose functions sit in the platform
 * library, so that every copy of this code charges the same total. ImageMemory reserves, grows and
 * gives back its own bytes through ImageBudget::Show, and hands them over on a move.
 */
#include "VEK_ImageBudget.h"

#include "vekPlatform.h"

namespace k2d {

std::size_t UploadedBytes(std::uint32_t width, std::uint32_t height, bool mipmapped)
{
    // The mipmap levels below the base add about a third: a 256 x 256 image is 262,144 bytes, or
    // 349,525 with mipmaps.
    const std::size_t level = std::size_t(width) * height * 4;
    return mipmapped ? level + level / 3 : level;
}

// The account lives in the platform library, once in the process.
ImageBudget& ImageBudget::Show()
{
    static ImageBudget budget;
    return budget;
}

bool ImageBudget::Reserve(std::size_t bytes) { return plat::ReserveImageMemory(bytes); }
void ImageBudget::Release(std::size_t bytes) { plat::ReleaseImageMemory(bytes); }
std::size_t ImageBudget::InUse() const { return plat::ImageMemoryInUse(); }
std::size_t ImageBudget::Cap() const { return plat::ImageMemoryCap(); }
void ImageBudget::SetCap(std::size_t bytes) { plat::SetImageMemoryCap(bytes); }

ImageMemory& ImageMemory::operator=(ImageMemory&& other) noexcept
{
    if (this != &other) {
        // Gives back this object's own share before taking the other's, so no reserved bytes are
        // left without an owner.
        Reset();
        bytes_ = other.bytes_;
        other.bytes_ = 0;
    }
    return *this;
}

bool ImageMemory::Reserve(std::size_t bytes)
{
    // The old share is released first, so when the new reservation fails the object holds 0 bytes,
    // not its old ones.
    Reset();
    if (!ImageBudget::Show().Reserve(bytes)) return false;
    bytes_ = bytes;
    return true;
}

bool ImageMemory::Grow(std::size_t more)
{
    if (!ImageBudget::Show().Reserve(more)) return false;
    bytes_ += more;
    return true;
}

void ImageMemory::Reset()
{
    if (bytes_ == 0) return;
    ImageBudget::Show().Release(bytes_);
    bytes_ = 0;
}

}  // namespace k2d

#include "VEK_ImageBudget.h"

#include "vekPlatform.h"

namespace k2d {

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
        Reset();
        bytes_ = other.bytes_;
        other.bytes_ = 0;
    }
    return *this;
}

bool ImageMemory::Reserve(std::size_t bytes)
{
    Reset();
    if (!ImageBudget::Show().Reserve(bytes)) return false;
    bytes_ = bytes;
    return true;
}

void ImageMemory::Reset()
{
    if (bytes_ == 0) return;
    ImageBudget::Show().Release(bytes_);
    bytes_ = 0;
}

}  // namespace k2d

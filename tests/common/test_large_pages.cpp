// Memory for big arrays: every size, below, at and around the 1 MB from which it is mapped
// in 2 MB pages, gives room for all its bytes, aligned for any type; mapped room starts on
// a 2 MB boundary (so that the system can give it whole 2 MB pages); a vector grown across
// the boundary keeps its items.
#include "VEK_AddressSanitizer.h"
#include "VEK_LargePages.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <vector>

namespace {

TEST(LargePages, EverySizeGivesRoomForAllItsBytes)
{
    constexpr std::size_t kMB = std::size_t(1) << 20;
    const std::size_t sizes[] = {1, 4095, 4097, kMB - 1, kMB, kMB + 1, 3 * kMB / 2, 2 * kMB, 2 * kMB + 1, 5 * kMB + 7};
    for (const std::size_t size : sizes) {
        SCOPED_TRACE(size);
#ifdef VEK_ADDRESS_SANITIZER
        EXPECT_FALSE(largepages::Maps(size));   // the sanitizer watches heap arrays only
#else
        EXPECT_EQ(largepages::Maps(size), size >= largepages::kMappedFrom);
#endif
        auto* bytes = static_cast<std::uint8_t*>(largepages::Allocate(size));
        ASSERT_NE(bytes, nullptr);
        const auto address = reinterpret_cast<std::uintptr_t>(bytes);
        EXPECT_EQ(address % alignof(std::max_align_t), 0u);
        if (largepages::Maps(size)) {
            EXPECT_EQ(address % largepages::kLargePage, 0u);
        }
        for (std::size_t i = 0; i < size; ++i) bytes[i] = std::uint8_t(i * 31);
        std::size_t wrong = 0;
        for (std::size_t i = 0; i < size; ++i) wrong += bytes[i] != std::uint8_t(i * 31);
        EXPECT_EQ(wrong, 0u);
        largepages::Release(bytes, size);
    }
    largepages::Release(nullptr, 0);
}

TEST(LargePages, AVectorGrownAcrossTheMappedSizeKeepsItsItems)
{
    struct Item {
        float x, y, z;
        std::uint32_t index;
    };
    std::vector<Item, largepages::Allocator<Item>> items;
    const std::uint32_t count = std::uint32_t(3 * largepages::kMappedFrom / sizeof(Item));
    for (std::uint32_t i = 0; i < count; ++i) items.push_back({float(i), -float(i), 0.5f, i});
    std::uint32_t wrong = 0;
    for (std::uint32_t i = 0; i < count; ++i)
        wrong += items[i].index != i || items[i].x != float(i) || items[i].y != -float(i) || items[i].z != 0.5f;
    EXPECT_EQ(wrong, 0u);
    const auto copy = items;
    items.clear();
    items.shrink_to_fit();
    EXPECT_EQ(copy.size(), count);
    EXPECT_EQ(copy.back().index, count - 1);
}

}  // namespace

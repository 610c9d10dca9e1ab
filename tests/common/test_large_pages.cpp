// Memory for big arrays: every size, below, at and around the 128 KB from which it is
// mapped and the 1 MB from which it is mapped in 2 MB pages, gives room for all its bytes,
// aligned for any type; room in 2 MB pages starts on a 2 MB boundary (so that the system
// can give it whole 2 MB pages); a vector grown across
// the boundary keeps its items; mapped room given back is handed out again for the same
// mapped size only, and no more than kKeptAtMost bytes of it are kept; a child process
// does not share kept room.
#include "VEK_AddressSanitizer.h"
#include "VEK_LargePages.h"

#include <gtest/gtest.h>

#include <sys/wait.h>
#include <unistd.h>

#include <cstdint>
#include <cstring>
#include <vector>

namespace {

TEST(LargePages, EverySizeGivesRoomForAllItsBytes)
{
    constexpr std::size_t kMB = std::size_t(1) << 20;
    constexpr std::size_t kKB = std::size_t(1) << 10;
    const std::size_t sizes[] = {1,      4095,    4097,           128 * kKB - 1, 128 * kKB,       128 * kKB + 1,
                                 kMB - 1, kMB,    kMB + 1,        3 * kMB / 2,   2 * kMB,         2 * kMB + 1,
                                 5 * kMB + 7};
    for (const std::size_t size : sizes) {
        SCOPED_TRACE(size);
#ifdef VEK_ADDRESS_SANITIZER
        EXPECT_FALSE(largepages::Maps(size));   // the sanitizer watches heap arrays only
#else
        EXPECT_EQ(largepages::Maps(size), size >= largepages::kMappedFrom);
        EXPECT_EQ(largepages::MapsLargePages(size), size >= largepages::kLargePagesFrom);
#endif
        auto* bytes = static_cast<std::uint8_t*>(largepages::Allocate(size));
        ASSERT_NE(bytes, nullptr);
        const auto address = reinterpret_cast<std::uintptr_t>(bytes);
        EXPECT_EQ(address % alignof(std::max_align_t), 0u);
        if (largepages::MapsLargePages(size)) {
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

// Each test of kept room starts and ends with none kept, so that no test sees another's.
class KeptRoom : public ::testing::Test {
protected:
    void SetUp() override
    {
        if (!largepages::Maps(largepages::kMappedFrom)) GTEST_SKIP() << "nothing is mapped in this build";
        largepages::ReleaseKept();
    }
    void TearDown() override { largepages::ReleaseKept(); }
};

constexpr std::size_t kMB = std::size_t(1) << 20;

TEST_F(KeptRoom, RoomGivenBackServesTheNextArrayOfItsMappedSizeOnly)
{
    auto* first = static_cast<std::uint8_t*>(largepages::Allocate(3 * kMB));   // 4 MB mapped
    std::memset(first, 0x5A, 3 * kMB);
    largepages::Release(first, 3 * kMB);
    EXPECT_EQ(largepages::Kept(), 4 * kMB);

    // Another mapped size (6 MB) leaves the kept room alone.
    auto* other = static_cast<std::uint8_t*>(largepages::Allocate(5 * kMB));
    EXPECT_NE(other, first);
    EXPECT_EQ(largepages::Kept(), 4 * kMB);

    // The same mapped size takes it, and all of it can be written.
    auto* again = static_cast<std::uint8_t*>(largepages::Allocate(4 * kMB));
    EXPECT_EQ(again, first);
    EXPECT_EQ(largepages::Kept(), 0u);
    std::memset(again, 0xA5, 4 * kMB);
    EXPECT_EQ(again[4 * kMB - 1], 0xA5);

    largepages::Release(other, 5 * kMB);
    largepages::Release(again, 4 * kMB);
    EXPECT_EQ(largepages::Kept(), 10 * kMB);

    // Room in 4 KB pages is kept by whole pages the same way.
    auto* small = static_cast<std::uint8_t*>(largepages::Allocate(200000));   // 49 pages
    std::memset(small, 1, 200000);
    largepages::Release(small, 200000);
    EXPECT_EQ(largepages::Kept(), 10 * kMB + 49 * 4096);
    auto* smallAgain = static_cast<std::uint8_t*>(largepages::Allocate(49 * 4096));
    EXPECT_EQ(smallAgain, small);
    largepages::Release(smallAgain, 49 * 4096);
}

// The first byte at each address as a child process sees it: its exit status carries it.
int FirstByteInAChild(const std::uint8_t* memory)
{
    const pid_t child = fork();
    if (child == 0) _exit(memory[0]);
    int status = 0;
    if (child < 0 || waitpid(child, &status, 0) != child || !WIFEXITED(status)) return -1;
    return WEXITSTATUS(status);
}

// A child process (the plug-in converts in one) gets kept room empty instead of sharing it,
// which would make the parent fault on every page at its next use; room in use it shares.
TEST_F(KeptRoom, AChildProcessSharesRoomInUseButNotKeptRoom)
{
    for (const std::size_t bytes : {200 * std::size_t(1024), 3 * kMB}) {
        SCOPED_TRACE(bytes);
        auto* room = static_cast<std::uint8_t*>(largepages::Allocate(bytes));
        std::memset(room, 0x5A, bytes);
        EXPECT_EQ(FirstByteInAChild(room), 0x5A);
        largepages::Release(room, bytes);
        EXPECT_EQ(FirstByteInAChild(room), 0);   // kept: the child's is empty
        auto* again = static_cast<std::uint8_t*>(largepages::Allocate(bytes));
        ASSERT_EQ(again, room);
        EXPECT_EQ(again[0], 0x5A);   // the parent's bytes stayed
        again[0] = 0x33;
        EXPECT_EQ(FirstByteInAChild(again), 0x33);   // in use again: shared again
        largepages::Release(again, bytes);
    }
}

TEST_F(KeptRoom, AtMostTheBoundIsKeptAndTheRestGoesBack)
{
    // Untouched room costs no memory, so rooms the size of the bound are cheap to ask for.
    const std::size_t half = largepages::kKeptAtMost / 2;
    std::vector<void*> rooms;
    for (int i = 0; i < 3; ++i) rooms.push_back(largepages::Allocate(half));
    for (void* room : rooms) largepages::Release(room, half);
    EXPECT_EQ(largepages::Kept(), largepages::kKeptAtMost);
    largepages::ReleaseKept();
    EXPECT_EQ(largepages::Kept(), 0u);
}

}  // namespace

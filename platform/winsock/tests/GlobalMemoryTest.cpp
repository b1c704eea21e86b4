/*
 * Checks the global memory allocator against its promises. GHND blocks of several sizes lie below
 * 2 GiB, report their size and start zeroed, even when memory is recycled. Moveable handles differ
 * from the addresses GlobalLock gives and count nested locks. Fixed blocks are their own handles,
 * and a freed handle is refused by GlobalFree and GlobalLock.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <set>

#include "nvx/winsock/GlobalMemory.h"

using namespace nvx::winsock;

namespace {

// True when the whole block, up to its last byte, ends at or below 0x80000000.
bool Low(const void* p, std::size_t size) {
    return reinterpret_cast<std::uintptr_t>(p) + size <= 0x80000000u;
}

TEST(GlobalMemory, BlocksLieBelowTwoGigabytesZeroedWhenAsked) {
    std::set<void*> seen;
    for (const std::size_t size : {std::size_t{16}, std::size_t{2048}, std::size_t{1} << 20}) {
        const HGLOBAL h = GlobalAlloc(GHND, size);
        ASSERT_NE(h, nullptr);
        auto* p = static_cast<unsigned char*>(GlobalLock(h));
        ASSERT_NE(p, nullptr);
        EXPECT_TRUE(Low(p, size)) << size;
        EXPECT_EQ(GlobalSize(h), size);
        for (std::size_t i = 0; i < size; ++i) ASSERT_EQ(p[i], 0) << i;
        // Expects each of the three sizes to get an address not seen before.
        EXPECT_TRUE(seen.insert(p).second);
        // Filling with 0xAB before the free means a zero found in a recycled block can only come
        // from zeroing it again.
        std::memset(p, 0xAB, size);
        GlobalUnlock(h);
        EXPECT_EQ(GlobalFree(h), nullptr);
    }
    // A recycled block is zeroed again.
    auto* again = static_cast<unsigned char*>(GlobalLock(GlobalAlloc(GHND, 16)));
    for (int i = 0; i < 16; ++i) EXPECT_EQ(again[i], 0);
}

TEST(GlobalMemory, MoveableHandlesAreNotAddressesAndCountLocks) {
    const HGLOBAL moveable = GlobalAlloc(GMEM_MOVEABLE, 32);
    void* p = GlobalLock(moveable);
    EXPECT_NE(static_cast<void*>(moveable), p);
    // A second lock gives the same address and raises the count to two, so the first unlock leaves
    // it locked (true) and the second unlocks it (false).
    EXPECT_EQ(GlobalLock(moveable), p);
    EXPECT_TRUE(GlobalUnlock(moveable));
    EXPECT_FALSE(GlobalUnlock(moveable));
    const HGLOBAL fixed = GlobalAlloc(GPTR, 32);
    EXPECT_EQ(GlobalLock(fixed), static_cast<void*>(fixed));
    EXPECT_EQ(GlobalFree(moveable), nullptr);
    EXPECT_EQ(GlobalFree(moveable), moveable) << "not a live block any more";
    EXPECT_EQ(GlobalLock(moveable), nullptr);
    EXPECT_EQ(GlobalFree(fixed), nullptr);
}

}  // namespace

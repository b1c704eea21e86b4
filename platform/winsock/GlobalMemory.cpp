/*
 * Emulates GlobalAlloc and its companions with memory mapped using MAP_32BIT, so that block
 * addresses fit in 32-bit fields. One process-wide Heap, guarded by a single mutex, records every
 * block under its handle. A fixed block's handle is its address. A moveable block's handle is an
 * odd counter value, which GlobalLock turns into the address. Requests under 256 KiB are rounded
 * up to 16 bytes and served from free lists or 1 MiB arenas; larger requests are rounded up to
 * whole pages and get a mapping of their own.
 */
#include "nvx/winsock/GlobalMemory.h"

#include <sys/mman.h>

#include <cstring>
#include <map>
#include <mutex>
#include <unordered_map>
#include <vector>

namespace nvx::winsock {

namespace {

constexpr std::size_t kGrain = 16;
constexpr std::size_t kArenaSize = std::size_t{1} << 20;
constexpr std::size_t kLargeBlock = std::size_t{256} << 10;  // and above: a mapping of its own
constexpr std::size_t kPage = 4096;

// MAP_32BIT places the mapping in the low 2 GiB. A failure returns nullptr rather than MAP_FAILED,
// so callers test a single value.
void* MapLow(std::size_t bytes) {
    void* p = mmap(nullptr, bytes, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS | MAP_32BIT, -1, 0);
    return p == MAP_FAILED ? nullptr : p;
}

struct Block {
    char* address;
    std::size_t size;      // as asked
    std::size_t capacity;  // as carved
    bool moveable;
    // Counted only for moveable blocks; fixed blocks stay at 0.
    int locks;
};

// Small blocks are carved from 1 MiB low arenas and recycled through free lists by size; the
// arenas are kept for the life of the process.
class Heap {
public:
    HGLOBAL Alloc(unsigned flags, std::size_t bytes) {
        // Zero bytes still take one grain, so every block gets a distinct address. For example,
        // 100 bytes rounds to 112, and 300000 bytes rounds to 303104, which is 74 pages.
        const std::size_t capacity = Round(bytes ? bytes : 1, bytes >= kLargeBlock ? kPage : kGrain);
        // Near SIZE_MAX the rounding wraps: SIZE_MAX rounds to 0.
        if (capacity < bytes)
            return nullptr;  // overflow
        std::lock_guard lock(mutex_);
        char* p = Carve(capacity);
        if (!p)
            return nullptr;
        if (flags & GMEM_ZEROINIT)
            std::memset(p, 0, capacity);
        const bool moveable = flags & GMEM_MOVEABLE;
        // Moveable handles are odd numbers, so they never equal a (16-aligned) fixed address.
        const auto handle = moveable ? (nextHandle_ += 2) : reinterpret_cast<std::uintptr_t>(p);
        // size is the byte count asked for and is what GlobalSize reports; capacity chooses the
        // free list the block returns to.
        blocks_[handle] = Block{p, bytes, capacity, moveable, 0};
        return reinterpret_cast<HGLOBAL>(handle);
    }

    void* Lock(HGLOBAL h) {
        std::lock_guard lock(mutex_);
        Block* b = Find(h);
        if (!b)
            return nullptr;
        if (b->moveable)
            ++b->locks;
        return b->address;
    }

    // True while the block is still locked after this call. False for unknown or fixed handles and
    // once the count reaches zero: two locks followed by two unlocks give true, then false.
    bool Unlock(HGLOBAL h) {
        std::lock_guard lock(mutex_);
        Block* b = Find(h);
        if (!b || !b->moveable)
            return false;
        if (b->locks > 0)
            --b->locks;
        return b->locks > 0;
    }

    // Returns nullptr on success and the handle unchanged when it is unknown. Large blocks are
    // unmapped; small ones join the free list for their exact capacity, and their arenas are never
    // unmapped.
    HGLOBAL Free(HGLOBAL h) {
        std::lock_guard lock(mutex_);
        const auto it = blocks_.find(reinterpret_cast<std::uintptr_t>(h));
        if (it == blocks_.end())
            return h;
        const Block b = it->second;
        blocks_.erase(it);
        if (b.capacity >= kLargeBlock)
            munmap(b.address, b.capacity);
        else
            free_[b.capacity].push_back(b.address);
        return nullptr;
    }

    std::size_t Size(HGLOBAL h) {
        std::lock_guard lock(mutex_);
        const Block* b = Find(h);
        // Unknown handles report 0.
        return b ? b->size : 0;
    }

private:
    static std::size_t Round(std::size_t n, std::size_t grain) { return (n + grain - 1) / grain * grain; }

    Block* Find(HGLOBAL h) {
        const auto it = blocks_.find(reinterpret_cast<std::uintptr_t>(h));
        return it == blocks_.end() ? nullptr : &it->second;
    }

    char* Carve(std::size_t capacity) {
        if (capacity >= kLargeBlock)
            return static_cast<char*>(MapLow(capacity));
        // Only an exact capacity match is reused, and the most recently freed block of that size
        // is taken first.
        if (auto it = free_.find(capacity); it != free_.end() && !it->second.empty()) {
            char* p = it->second.back();
            it->second.pop_back();
            return p;
        }
        // If the current arena cannot hold the block, its remainder is abandoned and a fresh arena
        // is started. For example, with 40 bytes left and 48 asked for, those 40 bytes are never
        // used.
        if (left_ < capacity) {
            char* arena = static_cast<char*>(MapLow(kArenaSize));
            if (!arena)
                return nullptr;
            next_ = arena;
            left_ = kArenaSize;
        }
        char* p = next_;
        next_ += capacity;
        left_ -= capacity;
        return p;
    }

    std::mutex mutex_;
    std::unordered_map<std::uintptr_t, Block> blocks_;
    std::map<std::size_t, std::vector<char*>> free_;
    char* next_ = nullptr;
    std::size_t left_ = 0;
    std::uintptr_t nextHandle_ = 1;
};

Heap& TheHeap() {
    static auto* heap = new Heap;  // lives as long as the process, like the memory it hands out
    return *heap;
}

}  // namespace

HGLOBAL GlobalAlloc(unsigned flags, std::size_t bytes) {
    return TheHeap().Alloc(flags, bytes);
}
void* GlobalLock(HGLOBAL block) {
    return TheHeap().Lock(block);
}
bool GlobalUnlock(HGLOBAL block) {
    return TheHeap().Unlock(block);
}
HGLOBAL GlobalFree(HGLOBAL block) {
    return TheHeap().Free(block);
}
std::size_t GlobalSize(HGLOBAL block) {
    return TheHeap().Size(block);
}

}  // namespace nvx::winsock

#pragma once
// Handles handed out by the library: non-zero 32-bit numbers that count up and are not reused
// while one of the same value is still open, so a stale handle cannot reach another file.
#include <cstdint>
#include <mutex>
#include <unordered_map>

namespace nvx::qmvault {

std::mutex& LibraryLock();
uint32_t NextHandleNumber();  // call with LibraryLock held

template <typename Table>
uint32_t NewHandle(const Table& table) {
    uint32_t handle;
    do {
        handle = NextHandleNumber();
    } while (handle == 0 || table.count(handle) != 0);
    return handle;
}

}  // namespace nvx::qmvault

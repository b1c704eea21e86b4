/*
 * The library-wide mutex, and the handle counter that callers advance only under it.
 */
#include "Handles.h"

namespace nvx::qmvault {

std::mutex& LibraryLock() {
    static std::mutex lock;
    return lock;
}

uint32_t NextHandleNumber() {
    static uint32_t next = 1;
    return next++;
}

}  // namespace nvx::qmvault

/*
 * Keeps one atomic lock count for the whole process; CanUnloadNow reports S_OK only while that
 * count is zero, and S_FALSE otherwise.
 */
#include "nvx/com/ModuleLock.h"

#include <atomic>

namespace nvx::com {

namespace {
std::atomic<long> locks{0};
}

void ModuleLock::Lock() {
    ++locks;
}
void ModuleLock::Unlock() {
    --locks;
}
long ModuleLock::Count() {
    return locks.load();
}
HRESULT ModuleLock::CanUnloadNow() {
    return locks.load() == 0 ? S_OK : S_FALSE;
}

}  // namespace nvx::com

/*
 * Process-wide test switches kept in atomics. One is a fault bitmask that Faults and LibraryLoaded
 * read. The other is the commit-lock wait, which ScopedCommitLockWait sets for a scope and then
 * restores.
 */
#include "nvx/qmvault/FaultSwitch.h"

#include <atomic>

#include "nvx/qmvault/QMVault.h"

namespace nvx::qmvault {
namespace {
std::atomic<uint32_t> currentFaults{kNoFault};
// Ten seconds unless a scope changes it.
std::atomic<std::chrono::milliseconds::rep> commitLockWait{10000};
}  // namespace

void SetFaults(uint32_t faults) {
    currentFaults = faults;
}
uint32_t Faults() {
    return currentFaults;
}
bool LibraryLoaded() {
    return (currentFaults & kMissing) == 0;
}

std::chrono::milliseconds CommitLockWait() {
    return std::chrono::milliseconds(commitLockWait.load());
}
// Saving the previous wait lets nested scopes restore in reverse order.
ScopedCommitLockWait::ScopedCommitLockWait(std::chrono::milliseconds wait) : previous_(CommitLockWait()) {
    commitLockWait = wait.count();
}
ScopedCommitLockWait::~ScopedCommitLockWait() {
    commitLockWait = previous_.count();
}

}  // namespace nvx::qmvault

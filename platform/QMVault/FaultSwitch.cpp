#include "nvx/qmvault/FaultSwitch.h"

#include <atomic>

#include "nvx/qmvault/QMVault.h"

namespace nvx::qmvault {
namespace {
std::atomic<uint32_t> currentFaults{kNoFault};
}

void SetFaults(uint32_t faults) {
    currentFaults = faults;
}
uint32_t Faults() {
    return currentFaults;
}
bool LibraryLoaded() {
    return (currentFaults & kMissing) == 0;
}

}  // namespace nvx::qmvault

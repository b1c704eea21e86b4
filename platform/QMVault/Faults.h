#pragma once
#include "nvx/qmvault/FaultSwitch.h"

namespace nvx::qmvault {

// True while a test has switched on the given fault.
inline bool Has(uint32_t fault) {
    return (Faults() & fault) != 0;
}

}  // namespace nvx::qmvault

#pragma once
// The order of version texts: runs of digits compare as numbers, everything else character by
// character without regard to case ("QX.M1.9" < "QX.M1.14", "1.0" < "1.0.1").
#include <string_view>

namespace nvx::synapse {

// Negative, zero or positive as a is older than, as old as, or newer than b.
int CompareVersions(std::string_view a, std::string_view b);

}  // namespace nvx::synapse

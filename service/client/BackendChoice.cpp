/*
 * Picks how a front end reaches the privileged operations, words the refusal when none fits, and
 * reads the user's locale from the environment.
 */
#include "nvxservice/BackendChoice.h"

#include <cstdlib>

#include "nvxservice/BusBackend.h"
#include "nvxwin/core/modAPI.h"

namespace nvxservice {

BackendWay ChooseBackendWay() {
    if (BusBackend::ServiceReachable())
        return BackendWay::Service;
    return nvxwin::IsAdministrator() ? BackendWay::InProcess : BackendWay::None;
}

std::string NoServiceReason(const std::string& program) {
    return "The service nvxd is not on the system bus: run " + program + " as root, for example with sudo.";
}

std::string UserLocaleName() {
    // The first non-empty variable wins, in this order; one that is set but empty is skipped.
    for (const char* name : {"LC_ALL", "LC_MESSAGES", "LANG"})
        if (const char* value = std::getenv(name); value && *value)
            return value;
    return "";
}

}  // namespace nvxservice

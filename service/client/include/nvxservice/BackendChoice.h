#pragma once
// How a front end reaches the privileged operations, chosen the same way by the windows and by
// `nvx`: through the service when the system bus has (or can start) nvxd; without it, in this
// process when it runs as root (a rescue shell, a container); otherwise not at all.
#include <string>

namespace nvxservice {

enum class BackendWay {
    Service,    // BusBackend
    InProcess,  // LocalBackend: root, no service
    None,       // neither: the front end refuses, with NoServiceReason()
};

BackendWay ChooseBackendWay();

// Why BackendWay::None (English, like the other technical reasons): the service is not on the
// system bus and the program does not run as root.
std::string NoServiceReason(const std::string& program);

// The locale the service's texts should come in: the user's, as the program chooses its own
// (LC_ALL, LC_MESSAGES, LANG); empty when none is set.
std::string UserLocaleName();

}  // namespace nvxservice

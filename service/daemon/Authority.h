#pragma once
// Who may do what: the caller is known by its unique bus name, and the bus (never the caller)
// tells its uid. Root and the service's own uid are allowed without asking; everyone else is
// asked of polkit per action (CheckAuthorization with the "system-bus-name" subject), which may
// show the caller an authentication dialog when the caller said it can answer one.
#include <sys/types.h>

#include <memory>
#include <string>

namespace sdbus {
class IConnection;
class IProxy;
}  // namespace sdbus

namespace nvxd {

class Authority {
public:
    // `connection` is the one this thread uses for its own calls.
    explicit Authority(sdbus::IConnection& connection);
    ~Authority();

    // Throws Refusal{NotAuthorized} unless `sender` may do `action`.
    void Require(const std::string& sender, const std::string& action, bool interactive);

private:
    uid_t CallerUid(const std::string& sender);

    std::unique_ptr<sdbus::IProxy> bus_;
    std::unique_ptr<sdbus::IProxy> polkit_;
};

}  // namespace nvxd

#include <arpa/inet.h>
#include <ifaddrs.h>
#include <net/if.h>
#include <netinet/in.h>

#include <functional>

#include "nvx/wsp/NvxWSp.h"

namespace nvx::wsp {
namespace {

// Calls `visit` for every IPv4 address of an interface that is up and running; stops when it
// returns true. Returns whether some call returned true.
bool AnyUpIPv4(const std::function<bool(const ifaddrs&, const std::string&)>& visit) {
    ifaddrs* list = nullptr;
    if (getifaddrs(&list) != 0)
        return false;
    bool found = false;
    for (ifaddrs* it = list; it && !found; it = it->ifa_next) {
        if (!it->ifa_addr || it->ifa_addr->sa_family != AF_INET)
            continue;
        if ((it->ifa_flags & (IFF_UP | IFF_RUNNING)) != (IFF_UP | IFF_RUNNING))
            continue;
        char text[INET_ADDRSTRLEN] = {};
        inet_ntop(AF_INET, &reinterpret_cast<const sockaddr_in*>(it->ifa_addr)->sin_addr, text, sizeof text);
        found = visit(*it, text);
    }
    freeifaddrs(list);
    return found;
}

}  // namespace

std::int16_t getNetInfo() {
    const bool lan = AnyUpIPv4(
        [](const ifaddrs& entry, const std::string&) { return (entry.ifa_flags & IFF_LOOPBACK) == 0; });
    return lan ? 1 : 2;
}

std::int16_t isConnectionUp(const std::string& ipAddress) {
    const bool up =
        AnyUpIPv4([&](const ifaddrs&, const std::string& address) { return address == ipAddress; });
    return up ? 0 : 1;
}

std::int16_t freeMemorySP() {
    return 0;
}

}  // namespace nvx::wsp

/*
 * Lists this machine's IPv4 interfaces once, at construction, from getifaddrs, and marks loopback
 * and down interfaces as excluded; LanPresent then looks for any adapter that is not excluded.
 */
#include "nvx/smtp/IPConfig.h"

#include <arpa/inet.h>
#include <ifaddrs.h>
#include <net/if.h>
#include <netinet/in.h>

namespace nvx::smtp {

IPConfig::IPConfig() {
    ifaddrs* list = nullptr;
    // If the list cannot be read, no adapters are stored and LanPresent returns false.
    if (getifaddrs(&list) != 0)
        return;
    for (ifaddrs* it = list; it; it = it->ifa_next) {
        // An interface with several IPv4 addresses yields one adapter for each address.
        if (!it->ifa_addr || it->ifa_addr->sa_family != AF_INET)
            continue;
        char text[INET_ADDRSTRLEN] = {};
        inet_ntop(AF_INET, &reinterpret_cast<const sockaddr_in*>(it->ifa_addr)->sin_addr, text, sizeof text);
        auto adapter = std::make_shared<IPAdapter>();
        adapter->Name = it->ifa_name ? it->ifa_name : "";
        adapter->IPAddress = text;
        adapter->Excluded = (it->ifa_flags & IFF_LOOPBACK) != 0 || (it->ifa_flags & IFF_UP) == 0;
        adapters_.push_back(std::move(adapter));
    }
    // Each name and address was copied into strings first, so the list can be freed here.
    freeifaddrs(list);
}

bool IPConfig::LanPresent() const {
    for (const auto& adapter : adapters_)
        if (!adapter->Excluded)
            return true;
    return false;
}

bool IPConfig::Close() {
    adapters_.clear();
    return true;
}

}  // namespace nvx::smtp

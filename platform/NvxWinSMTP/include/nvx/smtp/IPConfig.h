#pragma once
// The machine's network adapters, as the connection manager looks through them for a LAN.
#include <memory>
#include <string>
#include <vector>

namespace nvx::smtp {

struct IPAdapter {
    std::string Name;       // interface name, "eth0"
    std::string IPAddress;  // its IPv4 address in dotted form
    bool Excluded = false;  // loopback and interfaces that are down take no part in the search
};

using IPAdapters = std::vector<std::shared_ptr<IPAdapter>>;

class IPConfig {
public:
    // Reads the interfaces of this machine (getifaddrs).
    IPConfig();
    // A fixed set of adapters (tests).
    explicit IPConfig(IPAdapters adapters) : adapters_(std::move(adapters)) {}
    virtual ~IPConfig() = default;

    // True when some adapter that is not excluded exists.
    bool LanPresent() const;
    const IPAdapters& Adapters() const { return adapters_; }
    // Releases the adapter list; the search calls it once at its end.
    bool Close();

private:
    IPAdapters adapters_;
};

}  // namespace nvx::smtp

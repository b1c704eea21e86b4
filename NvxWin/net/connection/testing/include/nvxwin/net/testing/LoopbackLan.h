#pragma once
// For tests and benchmarks that reach loopback peers "over the LAN": the LAN search finds the
// loopback adapter, and the system-support library says that the network works.
#include <cstdint>
#include <memory>
#include <string>

#include "nvx/smtp/IPConfig.h"
#include "nvx/wsp/Library.h"
#include "nvxwin/net/Connection.h"

namespace nvxwin::testing {

// Answers every LAN routine of the system-support library with "the network works"; every other
// routine comes from Base.
template <typename Base = nvx::wsp::Library>
struct WorkingLan : Base {
    std::int16_t getNetInfo() override { return 1; }
    std::int16_t isConnectionUp(const std::string&) override { return 0; }
    std::int16_t freeMemorySP() override { return 0; }
};

// From now on the LAN search sees the loopback adapter (127.0.0.1) as the machine's only adapter,
// or no adapter at all when `present` is false. SetIPConfigFactory(nullptr) gives the machine's own
// adapters back.
inline void UseLoopbackLan(bool present = true) {
    SetIPConfigFactory([present] {
        nvx::smtp::IPAdapters adapters;
        if (present)
            adapters.push_back(
                std::make_shared<nvx::smtp::IPAdapter>(nvx::smtp::IPAdapter{"lo", "127.0.0.1", false}));
        return std::make_unique<nvx::smtp::IPConfig>(adapters);
    });
}

}  // namespace nvxwin::testing

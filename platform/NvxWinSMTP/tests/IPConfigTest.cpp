#include "nvx/smtp/IPConfig.h"

#include <gtest/gtest.h>

using nvx::smtp::IPAdapter;
using nvx::smtp::IPConfig;

TEST(IPConfig, LoopbackIsExcludedAndLanNeedsAnotherAdapter) {
    IPConfig machine;
    bool sawLoopback = false;
    for (const auto& adapter : machine.Adapters())
        if (adapter->IPAddress == "127.0.0.1")
            sawLoopback = adapter->Excluded;
    EXPECT_TRUE(sawLoopback);

    IPConfig onlyLoopback({std::make_shared<IPAdapter>(IPAdapter{"lo", "127.0.0.1", true})});
    EXPECT_FALSE(onlyLoopback.LanPresent());
    IPConfig lan({std::make_shared<IPAdapter>(IPAdapter{"lo", "127.0.0.1", true}),
                  std::make_shared<IPAdapter>(IPAdapter{"eth0", "192.0.2.7", false})});
    EXPECT_TRUE(lan.LanPresent());
    // Close succeeds and empties the adapter list.
    EXPECT_TRUE(lan.Close());
    EXPECT_TRUE(lan.Adapters().empty());
}

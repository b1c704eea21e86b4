/*
 * Tests the LAN search through GetConnection with type "0". It uses a scripted system-support
 * library and an adapter factory with three adapters: an excluded loopback, eth0 and wlan0. The
 * scripts answer getNetInfo and isConnectionUp in order, and they record each probed address and
 * each memory release. This lets the tests count scans, probes and releases. TearDown resets the
 * bound library and the factory.
 */
#include <gtest/gtest.h>

#include <deque>

#include "nvx/smtp/IPConfig.h"
#include "nvx/wsp/Library.h"
#include "nvxwin/net/Connection.h"

using nvx::smtp::IPAdapter;
using nvx::smtp::IPConfig;
using nvxwin::Connection;

namespace {

// The LAN routines answer from scripts; the others are never reached in these tests.
struct ScriptedSupport : nvx::wsp::Library {
    std::deque<std::int16_t> netInfo;
    std::deque<std::int16_t> connectionUp;
    std::vector<std::string> probed;
    int freed = 0;

    std::int16_t getNetInfo() override { return Next(netInfo); }
    std::int16_t isConnectionUp(const std::string& ip) override {
        probed.push_back(ip);
        return Next(connectionUp);
    }
    // Returns the running count. The search overwrites this status before it next reads it.
    std::int16_t freeMemorySP() override { return static_cast<std::int16_t>(++freed); }

    // The last value is never popped, so a one-value script gives the same answer forever, as in
    // the three-scan test.
    static std::int16_t Next(std::deque<std::int16_t>& script) {
        const auto value = script.front();
        if (script.size() > 1)
            script.pop_front();
        return value;
    }
};

struct LanFixture : ::testing::Test {
    std::shared_ptr<ScriptedSupport> support = std::make_shared<ScriptedSupport>();
    bool lanPresent = true;
    int closed = 0;
    std::vector<int> progress;
    Connection connection;

    void SetUp() override {
        nvx::wsp::SetBoundLibrary(support);
        nvxwin::SetIPConfigFactory([this] {
            IPAdapters adapters = {Adapter("lo", "127.0.0.1", true), Adapter("eth0", "192.0.2.10", false),
                                   Adapter("wlan0", "192.0.2.20", false)};
            // The test expects kNoLan when only the excluded loopback adapter is left.
            if (!lanPresent)
                adapters.resize(1);
            return std::make_unique<CountingConfig>(adapters, closed);
        });
        connection.Progress = [this](int p) { progress.push_back(p); };
    }
    void TearDown() override {
        nvx::wsp::ResetBoundLibrary();
        nvxwin::SetIPConfigFactory(nullptr);
    }

    using IPAdapters = nvx::smtp::IPAdapters;
    static std::shared_ptr<IPAdapter> Adapter(const char* name, const char* ip, bool excluded) {
        return std::make_shared<IPAdapter>(IPAdapter{name, ip, excluded});
    }
    struct CountingConfig : IPConfig {
        CountingConfig(IPAdapters adapters, int& closed) : IPConfig(std::move(adapters)), closed_(closed) {}
        // Counts a config destroyed with an empty adapter list; the no-network test expects one
        // such count after a search.
        ~CountingConfig() { closed_ += Adapters().empty(); }
        int& closed_;
    };

    std::int32_t Get(const std::string& type, std::string& ip) {
        return connection.GetConnection(type, "", ip);
    }
};

}  // namespace

TEST_F(LanFixture, OtherConnectionTypesDoNothing) {
    for (const char* type : {"2", ""}) {
        progress.clear();
        std::string ip = "stale";
        // Unknown types return 0, the kReady value, with the address cleared and only the start
        // and end progress.
        EXPECT_EQ(Get(type, ip), 0);
        EXPECT_EQ(ip, "");
        EXPECT_EQ(progress, (std::vector<int>{1, 100}));
    }
}

TEST_F(LanFixture, NoNetworkEndsAtOnceWithOneRelease) {
    // Status 2 stops the search before any scan, so nothing is probed and only the release after
    // the loop runs.
    support->netInfo = {2};
    std::string ip;
    EXPECT_EQ(Get("0", ip), Connection::kNoWorkingAdapter);
    EXPECT_EQ(support->freed, 1);
    EXPECT_EQ(closed, 1);
    EXPECT_TRUE(support->probed.empty());
}

TEST_F(LanFixture, SecondScanFindsAWorkingAdapter) {
    support->netInfo = {1};
    support->connectionUp = {1, 1, 1, 0};  // scan 1: both fail; scan 2: eth0 fails, wlan0 works
    std::string ip;
    EXPECT_EQ(Get("0", ip), Connection::kReady);
    EXPECT_EQ(ip, "192.0.2.20");
    EXPECT_EQ(support->probed,
              (std::vector<std::string>{"192.0.2.10", "192.0.2.20", "192.0.2.10", "192.0.2.20"}));
    EXPECT_EQ(support->freed, 2);  // between the scans and at the end
}

TEST_F(LanFixture, GivesUpAfterThreeScans) {
    support->netInfo = {1};
    support->connectionUp = {1};
    std::string ip;
    EXPECT_EQ(Get("0", ip), Connection::kNoWorkingAdapter);
    // Three scans of the two adapters that are not excluded; releases come after the first two
    // scans and once at the end.
    EXPECT_EQ(support->probed.size(), 6u);
    EXPECT_EQ(support->freed, 3);
}

TEST_F(LanFixture, MissingLibraryAndMissingLan) {
    std::string ip;
    // With no library the status keeps its start value 2, so nothing is probed and the result is
    // kNoWorkingAdapter.
    nvx::wsp::SetBoundLibrary(nullptr);
    EXPECT_EQ(Get("0", ip), Connection::kNoWorkingAdapter);
    lanPresent = false;
    // The LAN check comes before any library call, so kNoLan wins even without a library.
    EXPECT_EQ(Get("0", ip), Connection::kNoLan);
}

TEST_F(LanFixture, CancelAtTheStart) {
    connection.QueryAction = [](bool& cancel) { cancel = true; };
    std::string ip = "x";
    // The cancel check comes before the procedure, so the stale address is cleared and progress is
    // only 1 and 100.
    EXPECT_EQ(Get("0", ip), Connection::kCancelled);
    EXPECT_EQ(ip, "");
    EXPECT_EQ(progress, (std::vector<int>{1, 100}));
}

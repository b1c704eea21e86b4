#pragma once
// A scriptable dial-up backend for tests: the phonebook, the active connections and the
// sequence of status replies are set by the test; every dial and hang-up is recorded.
#include <deque>

#include "nvx/ras/RasBackend.h"

namespace nvx::ras {

class FakeRasBackend : public RasBackend {
public:
    struct DialRecord {
        std::string entry, userName, password;
    };

    bool available = true;
    std::vector<RasEntryInfo> entries;
    std::vector<RasActiveConnection> active;
    // Handles that the next dials return, in order; a dry script returns 4711.
    std::deque<std::int32_t> dialHandles;
    // Replies of GetConnectStatus, in order; the last one repeats when the script runs dry.
    std::deque<RasStatus> statuses;
    // When a reply says RASCS_Connected, a connection of the dialled entry with this address
    // becomes active.
    std::string connectAddress = "10.64.0.2";

    std::vector<DialRecord> dials;
    std::vector<std::int32_t> hangUps;
    int statusPolls = 0;

    bool Available() override { return available; }
    std::vector<RasEntryInfo> Entries() override { return entries; }
    std::vector<RasActiveConnection> ActiveConnections() override { return active; }
    std::int32_t Dial(const std::string& entry, const std::string& userName,
                      const std::string& password) override;
    RasStatus GetConnectStatus(std::int32_t handle) override;
    void HangUp(std::int32_t handle) override;

private:
    RasStatus last_;
    std::string dialledEntry_;
};

}  // namespace nvx::ras

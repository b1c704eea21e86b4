/*
 * Scripts a dial-up backend for tests. Dial records each call and hands out queued handles,
 * GetConnectStatus replays queued replies and turns a connected reply into an active connection,
 * and HangUp records the handle and drops its connection.
 */
#include "nvx/ras/FakeRasBackend.h"

#include <algorithm>

namespace nvx::ras {

std::int32_t FakeRasBackend::Dial(const std::string& entry, const std::string& userName,
                                  const std::string& password) {
    dials.push_back({entry, userName, password});
    dialledEntry_ = entry;
    // An empty script still yields a non-zero handle, so the dial counts as started.
    if (dialHandles.empty())
        return 4711;
    const auto handle = dialHandles.front();
    dialHandles.pop_front();
    return handle;
}

RasStatus FakeRasBackend::GetConnectStatus(std::int32_t handle) {
    ++statusPolls;
    if (!statuses.empty()) {
        last_ = statuses.front();
        statuses.pop_front();
    }
    if (last_.state == RASCS_Connected &&
        std::none_of(active.begin(), active.end(), [&](const auto& c) { return c.handle == handle; }))
        active.push_back({dialledEntry_, connectAddress, handle});
    return last_;
}

void FakeRasBackend::HangUp(std::int32_t handle) {
    hangUps.push_back(handle);
    active.erase(
        std::remove_if(active.begin(), active.end(), [&](const auto& c) { return c.handle == handle; }),
        active.end());
}

}  // namespace nvx::ras

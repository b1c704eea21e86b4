/*
 * Keeps one process-wide backend and wraps its answers in session, entry and connection objects.
 * Each object holds the backend it was made with, so installing another affects only objects
 * created afterwards.
 */
#include "nvx/ras/RasDialer.h"

#include "nvx/ras/PppdBackend.h"

namespace nvx::ras {
namespace {

std::shared_ptr<RasBackend>& Installed() {
    static std::shared_ptr<RasBackend> backend;
    return backend;
}

}  // namespace

std::shared_ptr<RasBackend> CurrentRasBackend() {
    // pppd is created on first use, and again after an empty backend was installed.
    if (!Installed())
        Installed() = std::make_shared<PppdBackend>();
    return Installed();
}

void SetRasBackend(std::shared_ptr<RasBackend> backend) {
    Installed() = std::move(backend);
}

std::shared_ptr<RasConnection> RasConnections::Item(std::int32_t index) const {
    if (index < 0 || index >= Count())
        return nullptr;
    // Each call builds a new connection object from the snapshot taken when the collection was
    // made.
    return std::make_shared<RasConnection>(backend_, active_[static_cast<size_t>(index)]);
}

bool RasConnections::GetConnectStatus(std::int32_t handle, std::int32_t& errorCode, std::int32_t& state,
                                      std::string& errorText) {
    const RasStatus status = backend_->GetConnectStatus(handle);
    errorCode = status.errorCode;
    state = status.state;
    errorText = status.errorText;
    return true;
}

// The leading flag is neither read nor set; the dial uses this entry's name.
bool RasEntry::Dial(bool&, const std::string& userName, const std::string& password, std::int32_t& handle) {
    handle = backend_->Dial(info_.name, userName, password);
    return handle != 0;
}

std::shared_ptr<RasEntry> RasEntries::Item(std::int32_t index) const {
    if (index < 0 || index >= Count())
        return nullptr;
    return entries_[static_cast<size_t>(index)];
}

RasEntries RasSession::Entries() {
    std::vector<std::shared_ptr<RasEntry>> entries;
    for (auto& info : backend_->Entries())
        entries.push_back(std::make_shared<RasEntry>(backend_, std::move(info)));
    return RasEntries(std::move(entries));
}

}  // namespace nvx::ras

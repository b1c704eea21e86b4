#pragma once
// The dial-up component as the program uses it: a session with its phonebook entries and active
// connections. Indexes are zero-based; an index out of range gives no object.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "nvx/ras/RasBackend.h"

namespace nvx::ras {

class RasConnection {
public:
    RasConnection(std::shared_ptr<RasBackend> backend, RasActiveConnection info)
        : backend_(std::move(backend)), info_(std::move(info)) {}
    const std::string& EntryName() const { return info_.entryName; }
    const std::string& IPAddress() const { return info_.ipAddress; }
    void HangUp() { backend_->HangUp(info_.handle); }

private:
    std::shared_ptr<RasBackend> backend_;
    RasActiveConnection info_;
};

class RasConnections {
public:
    RasConnections(std::shared_ptr<RasBackend> backend, std::vector<RasActiveConnection> active)
        : backend_(std::move(backend)), active_(std::move(active)) {}
    std::int32_t Count() const { return static_cast<std::int32_t>(active_.size()); }
    std::shared_ptr<RasConnection> Item(std::int32_t index) const;
    // Fills the status of the dial `handle`; the result carries no meaning.
    bool GetConnectStatus(std::int32_t handle, std::int32_t& errorCode, std::int32_t& state,
                          std::string& errorText);
    void HangUp(std::int32_t handle) { backend_->HangUp(handle); }

private:
    std::shared_ptr<RasBackend> backend_;
    std::vector<RasActiveConnection> active_;
};

class RasEntry {
public:
    RasEntry(std::shared_ptr<RasBackend> backend, RasEntryInfo info)
        : backend_(std::move(backend)), info_(std::move(info)) {}
    const std::string& EntryName() const { return info_.name; }
    const std::string& UserName() const { return info_.userName; }
    const std::string& Password() const { return info_.password; }
    // Starts dialling this entry; `handle` receives the dial's handle (0 when it did not start).
    bool Dial(bool& flag, const std::string& userName, const std::string& password, std::int32_t& handle);

private:
    std::shared_ptr<RasBackend> backend_;
    RasEntryInfo info_;
};

class RasEntries {
public:
    explicit RasEntries(std::vector<std::shared_ptr<RasEntry>> entries) : entries_(std::move(entries)) {}
    std::int32_t Count() const { return static_cast<std::int32_t>(entries_.size()); }
    std::shared_ptr<RasEntry> Item(std::int32_t index) const;

private:
    std::vector<std::shared_ptr<RasEntry>> entries_;
};

class RasSession {
public:
    RasSession() : backend_(CurrentRasBackend()) {}
    bool Available() { return backend_->Available(); }
    // Read afresh at every call, as the component answers its collections.
    RasConnections Connections() { return RasConnections(backend_, backend_->ActiveConnections()); }
    std::shared_ptr<RasConnection> Connections(std::int32_t index) { return Connections().Item(index); }
    RasEntries Entries();
    std::shared_ptr<RasEntry> Entries(std::int32_t index) { return Entries().Item(index); }

private:
    std::shared_ptr<RasBackend> backend_;
};

}  // namespace nvx::ras

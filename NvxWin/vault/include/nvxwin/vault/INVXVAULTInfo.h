#pragma once
// Everything the program knows about the machine and its Vault: the single owner of the five
// models, which it creates and loads in a fixed order when it is created. After a package update
// the program replaces the whole aggregate so that every model is read afresh.
#include <memory>

#include "nvxwin/vault/VaultBIOS.h"
#include "nvxwin/vault/VaultNetwork.h"
#include "nvxwin/vault/VaultNvx.h"
#include "nvxwin/vault/VaultSupportTicket.h"
#include "nvxwin/vault/VaultSystem.h"

namespace nvxwin {

class INVXVAULTInfo {
public:
    // Creates VaultSystem, VaultNetwork, VaultSupportTicket, VaultBIOS and VaultNvx, then loads
    // them in that order. Never fails: each model falls back to its defaults.
    INVXVAULTInfo();
    // Releases the models in the reverse order.
    ~INVXVAULTInfo();
    INVXVAULTInfo(const INVXVAULTInfo&) = delete;
    INVXVAULTInfo& operator=(const INVXVAULTInfo&) = delete;

    // Assigning another object to these four is accepted and ignored.
    const std::shared_ptr<nvxwin::VaultSystem>& VaultSystem() const { return system_; }
    void VaultSystem(std::shared_ptr<nvxwin::VaultSystem>) {}
    const std::shared_ptr<nvxwin::VaultNetwork>& VaultNetwork() const { return network_; }
    void VaultNetwork(std::shared_ptr<nvxwin::VaultNetwork>) {}
    const std::shared_ptr<nvxwin::VaultSupportTicket>& VaultSupportTicket() const { return ticket_; }
    void VaultSupportTicket(std::shared_ptr<nvxwin::VaultSupportTicket>) {}
    const std::shared_ptr<nvxwin::VaultBIOS>& VaultBIOS() const { return bios_; }
    void VaultBIOS(std::shared_ptr<nvxwin::VaultBIOS>) {}
    // Assigning replaces this member.
    const std::shared_ptr<nvxwin::VaultNvx>& VaultNvx() const { return nvx_; }
    void VaultNvx(std::shared_ptr<nvxwin::VaultNvx> value) { nvx_ = std::move(value); }

private:
    std::shared_ptr<nvxwin::VaultSystem> system_;
    std::shared_ptr<nvxwin::VaultNetwork> network_;
    std::shared_ptr<nvxwin::VaultSupportTicket> ticket_;
    std::shared_ptr<nvxwin::VaultBIOS> bios_;
    std::shared_ptr<nvxwin::VaultNvx> nvx_;
};

}  // namespace nvxwin

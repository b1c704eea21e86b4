/*
 * Holds one object for each Vault area: system, network, support ticket, BIOS and nvx. The
 * constructor creates each of them and loads its values, and the destructor releases them in the
 * reverse order.
 */
#include "nvxwin/vault/INVXVAULTInfo.h"

namespace nvxwin {

INVXVAULTInfo::INVXVAULTInfo()
    : system_(std::make_shared<nvxwin::VaultSystem>()),
      network_(std::make_shared<nvxwin::VaultNetwork>()),
      ticket_(std::make_shared<nvxwin::VaultSupportTicket>()),
      bios_(std::make_shared<nvxwin::VaultBIOS>()),
      nvx_(std::make_shared<nvxwin::VaultNvx>()) {
    system_->LoadValues();
    network_->LoadValues(true);
    ticket_->LoadValues();
    bios_->LoadValues();
    nvx_->LoadValues();
}

INVXVAULTInfo::~INVXVAULTInfo() {
    nvx_.reset();
    bios_.reset();
    ticket_.reset();
    network_.reset();
    system_.reset();
}

}  // namespace nvxwin

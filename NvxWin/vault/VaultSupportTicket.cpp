#include "nvxwin/vault/VaultSupportTicket.h"

#include "OfflineRun.h"
#include "VaultText.h"
#include "nvxwin/vault/INVXWvault.h"

namespace nvxwin {
namespace {
constexpr const char* kFileName = "qmsuppt.txt";
constexpr const char* kNotebookType = "MERIDIAN";
}  // namespace

void VaultSupportTicket::LoadValues() {
    INVXWvault vault;
    if (!vault.IsPresent())
        return;
    auto read = vaulttext::ReadWhole(kFileName);
    if (!read.text) {
        if (read.opened)
            lastError_ = read.error;  // there, but unreadable or far too large: say why
        return;                       // not there, or a read that failed part-way: not the ticket
    }
    supportTicket_ = std::move(*read.text);
    CutSupportTicket(supportTicket_, pieces_);
    loadedPieces_ = pieces_;
    isPresent_ = true;
}

bool VaultSupportTicket::SaveValues() {
    lastError_.clear();
    if (!isPresent_)
        return true;
    INVXWvault vault;
    if (!vault.IsPresent()) {
        lastError_ = vaulttext::NotPresentText(vault.SystemError());
        return false;
    }
    if (!pieces_.headsInOrder) {
        lastError_ = std::string("Cannot save ") + kFileName +
                     ": its sections [More System Information], [Problem Description] and [Other "
                     "Comments] are out of order, so the text could not be put back in its places. "
                     "The file was left as it is.";
        return false;
    }
    // Values the user did not change give back the file as it was read, whatever its layout.
    const std::string text = pieces_ == loadedPieces_ ? supportTicket_ : BuildSupportTicket(pieces_);
    return vaulttext::WriteWhole(kFileName, text, lastError_);
}

bool VaultSupportTicket::Update(const std::string& ComputerType) {
    lastError_.clear();
    return offline::Schedule("include=NvxUnattended", ComputerType != kNotebookType, &lastError_);
}

}  // namespace nvxwin

#include "nvxwin/vault/VaultSupportTicket.h"

#include "OfflineRun.h"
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
    const auto file = vault.FileOpen(kFileName, INVXWVaultFile::kModeRead);
    if (!file)
        return;
    file->FileLoad();
    if (file->ReadFailed())
        return;  // a read that failed part-way is not the ticket
    supportTicket_ = file->Buffer();
    file->FileClose();
    CutSupportTicket(supportTicket_, pieces_);
    isPresent_ = true;
}

bool VaultSupportTicket::SaveValues() {
    lastError_.clear();
    if (!isPresent_)
        return true;
    INVXWvault vault;
    if (!vault.IsPresent()) {
        lastError_ = "The utility partition is not present";
        return false;
    }
    const auto file = vault.FileOpen(kFileName, INVXWVaultFile::kModeWrite);
    if (!file) {
        lastError_ = vault.ErrorDescription();
        return false;
    }
    file->Buffer(BuildSupportTicket(pieces_));
    file->FileSave();
    if (!file->FileClose()) {
        lastError_ = file->ErrorDescription();
        return false;
    }
    return true;
}

bool VaultSupportTicket::Update(const std::string& ComputerType) {
    lastError_.clear();
    return offline::Schedule("include=NvxUnattended", ComputerType != kNotebookType, &lastError_);
}

}  // namespace nvxwin

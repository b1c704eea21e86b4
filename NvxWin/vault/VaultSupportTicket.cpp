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

void VaultSupportTicket::SaveValues() {
    if (!isPresent_)
        return;
    INVXWvault vault;
    if (!vault.IsPresent())
        return;
    if (const auto file = vault.FileOpen(kFileName, INVXWVaultFile::kModeWrite)) {
        file->Buffer(BuildSupportTicket(pieces_));
        file->FileSave();
        file->FileClose();
    }
}

bool VaultSupportTicket::Update(const std::string& ComputerType) {
    return offline::Schedule("include=NvxUnattended", ComputerType != kNotebookType);
}

}  // namespace nvxwin

#include "nvxwin/state/AppState.h"

#include "nvxwin/vault/INVXWvault.h"

namespace nvxwin {
namespace {

std::unique_ptr<INVXVAULTInfo>& Aggregate() {
    static std::unique_ptr<INVXVAULTInfo> aggregate;
    return aggregate;
}

std::shared_ptr<INVXWVaultFile>& Readme() {
    static std::shared_ptr<INVXWVaultFile> readme;
    return readme;
}

}  // namespace

INVXVAULTInfo& VaultInfo() {
    if (!Aggregate())
        Aggregate() = std::make_unique<INVXVAULTInfo>();
    return *Aggregate();
}

void ReplaceVaultInfo() {
    Aggregate().reset();  // the old models go before the new ones read the Vault
    VaultInfo();
}

void ReleaseVaultInfo() {
    Aggregate().reset();
}

bool HasVaultInfo() {
    return Aggregate() != nullptr;
}

std::shared_ptr<INVXWVaultFile> ReadmeFile() {
    return Readme();
}

void SetReadmeFile(std::shared_ptr<INVXWVaultFile> file) {
    Readme() = std::move(file);
}

void LoadReadmeFile() {
    Readme().reset();
    INVXWvault vault;
    if (auto file = vault.FileOpen("readme.txt", INVXWVaultFile::kModeRead)) {
        file->FileLoad();
        file->FileClose();
        Readme() = std::move(file);
    }
}

}  // namespace nvxwin

#include "nvxwin/vault/VaultNetwork.h"

#include "nvxwin/modRegistry.h"
#include "nvxwin/vault/INVXWvault.h"
#include "nvxwin/vault/KeyLines.h"

namespace nvxwin {
namespace {

constexpr const char* kProduct = "Norvex for Windows";
constexpr const char* kSection = "Settings\\Connection";
constexpr const char* kFileName = "NETWORK.INI";

}  // namespace

void VaultNetwork::Assign(const char* key, const std::string& value) {
    if (table_.Exists(key)) {
        table_.Item(key, value);
        return;
    }
    table_.Add(key, value);
    table_.ItemObject(key)->NewKey = true;
}

void VaultNetwork::LoadValues(bool /*pRunLanCfg*/) {
    table_.RemoveAll();
    connectionType_ = ReadSetting(kProduct, kSection, "Type", "");
    phonebook_ = ReadSetting(kProduct, kSection, "Phonebook", "");

    INVXWvault vault;
    const auto file = vault.FileOpen(kFileName, INVXWVaultFile::kModeRead);
    if (!file)
        return;  // the table stays empty and the text keeps what the last load gave
    file->FileLoad();
    const bool read = !file->ReadFailed();
    file->FileClose();
    // A file that opened but could not be read must not pass for an empty one: saving that
    // would wipe it. Its keys stay unknown and SaveValues leaves it alone.
    unreadFile_ = !read;
    if (!read)
        return;
    fileText_ = file->Buffer();
    LoadKeyLines(fileText_, table_);
}

bool VaultNetwork::SaveValues() {
    lastError_.clear();
    WriteSetting(kProduct, kSection, "Type", connectionType_);
    WriteSetting(kProduct, kSection, "Phonebook", phonebook_);
    if (unreadFile_) {
        lastError_ = std::string("Cannot read ") + kFileName;
        return false;
    }

    fileText_ = RewriteKeyLines(fileText_, table_);
    INVXWvault vault;
    const auto file = vault.FileOpen(kFileName, INVXWVaultFile::kModeWrite);
    if (!file) {
        lastError_ = vault.ErrorDescription();
        return false;
    }
    file->Buffer(fileText_);
    file->FileSave();
    if (!file->FileClose()) {
        lastError_ = file->ErrorDescription();
        return false;
    }
    return true;
}

}  // namespace nvxwin

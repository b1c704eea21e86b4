#include "nvxwin/vault/VaultNetwork.h"

#include "VaultText.h"
#include "nvxwin/modRegistry.h"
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

    auto read = vaulttext::ReadWhole(kFileName);
    unreadReason_.clear();
    if (!read.opened)
        return;  // the table stays empty and the text keeps what the last load gave
    // A file that opened but could not be read must not pass for an empty one: saving that
    // would wipe it. Its keys stay unknown and SaveValues leaves it alone.
    if (!read.text) {
        unreadReason_ = std::move(read.error);
        return;
    }
    fileText_ = std::move(*read.text);
    LoadKeyLines(fileText_, table_);
}

bool VaultNetwork::SaveValues() {
    lastError_.clear();
    if (!unreadReason_.empty()) {
        lastError_ = unreadReason_;
        return false;
    }
    fileText_ = RewriteKeyLines(fileText_, table_);
    if (!vaulttext::WriteWhole(kFileName, fileText_, lastError_))
        return false;
    // The connection choice is written once the file has taken the rest, so a save that fails
    // leaves all the options as they were.
    if (WriteSetting(kProduct, kSection, "Type", connectionType_) != 0 ||
        WriteSetting(kProduct, kSection, "Phonebook", phonebook_) != 0) {
        lastError_ = "The connection type and dial-up entry could not be written to the registry.";
        return false;
    }
    return true;
}

}  // namespace nvxwin

#include "nvxwin/vault/VaultNetwork.h"

#include "VaultText.h"
#include "nvxwin/core/modRegistry.h"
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
    const std::string savedText = fileText_;
    std::string newText = RewriteKeyLines(fileText_, table_);
    if (!vaulttext::WriteWhole(kFileName, newText, lastError_))
        return false;
    fileText_ = std::move(newText);
    // The connection choice goes to the registry once the file has taken the rest. When the
    // registry refuses it, the file and the type are put back, so a failed save changes none of
    // the options.
    const std::string savedType = ReadSetting(kProduct, kSection, "Type", "");
    if (WriteSetting(kProduct, kSection, "Type", connectionType_) != 0 ||
        WriteSetting(kProduct, kSection, "Phonebook", phonebook_) != 0) {
        lastError_ = "The connection type and dial-up entry could not be written to the registry.";
        static_cast<void>(WriteSetting(kProduct, kSection, "Type", savedType));  // as far as it goes
        std::string restoreError;
        if (vaulttext::WriteWhole(kFileName, savedText, restoreError))
            fileText_ = savedText;
        else
            lastError_ += " NETWORK.INI keeps the new values: " + restoreError;
        return false;
    }
    return true;
}

}  // namespace nvxwin

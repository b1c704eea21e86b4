#pragma once
// The settings for reaching the outside world: the connection choice in the registry
// (HKEY_LOCAL_MACHINE\Software\Quorvan-Miradex\Norvex for Windows\Settings\Connection, values
// "Type" and "Phonebook") and everything else in the Vault file "NETWORK.INI", which is edited
// in place: key lines get the current values, missing keys go under "[GENERAL]", and every other
// line stays as it was (a file without "[GENERAL]", or no file, gets that section).
#include <string>

#include "nvxwin/vault/Dictionary.h"

namespace nvxwin {

class VaultNetwork {
public:
    // Reloads everything; never fails. A missing Vault or "NETWORK.INI" leaves the key-table
    // properties empty. The flag has no effect on the load.
    void LoadValues(bool pRunLanCfg);
    // Writes "NETWORK.INI" rebuilt from the text of the last load, then the registry values.
    // False when the file could not be read or written; LastError then says why, and neither
    // the file nor the registry has changed.
    [[nodiscard]] bool SaveValues();
    // Why the last SaveValues failed, for the user; empty after a success.
    const std::string& LastError() const { return lastError_; }

    // "0" LAN, "1" dial-up, anything else: not chosen yet.
    const std::string& ConnectionType() const { return connectionType_; }
    void ConnectionType(std::string value) { connectionType_ = std::move(value); }
    const std::string& Phonebook() const { return phonebook_; }
    void Phonebook(std::string value) { phonebook_ = std::move(value); }

    // Keys of "NETWORK.INI" (empty text when the key is not there). Assigning a key that the
    // file lacks adds it, to be written under "[GENERAL]" by SaveValues.
    std::string SMTPServer() const { return table_.Item(kSmtpServer); }
    void SMTPServer(const std::string& value) { Assign(kSmtpServer, value); }
    std::string MessageFrom() const { return table_.Item(kCustomerMail); }
    void MessageFrom(const std::string& value) { Assign(kCustomerMail, value); }
    std::string MessageTo() const { return table_.Item(kQmMail); }
    void MessageTo(const std::string& value) { Assign(kQmMail, value); }
    std::string ProxyServer() const { return table_.Item(kHttpProxy); }
    void ProxyServer(const std::string& value) { Assign(kHttpProxy, value); }
    std::string MasterCatalogURL() const { return table_.Item(kMasterCatalogUrl); }
    void MasterCatalogURL(const std::string& value) { Assign(kMasterCatalogUrl, value); }
    // Read-only: assignments are accepted and ignored.
    std::string FullEdit() const { return table_.Item(kFullEdit); }
    void FullEdit(const std::string&) {}

private:
    static constexpr const char* kSmtpServer = "SMTP_SERVER";
    static constexpr const char* kCustomerMail = "CUSTOMER_MAIL";
    static constexpr const char* kQmMail = "QM_MAIL";
    static constexpr const char* kHttpProxy = "HTTP_PROXY";
    static constexpr const char* kMasterCatalogUrl = "MASTER_CATALOG_URL";
    static constexpr const char* kFullEdit = "FULL_EDIT";

    void Assign(const char* key, const std::string& value);

    std::string connectionType_;
    std::string phonebook_;
    std::string fileText_;      // "NETWORK.INI" as last loaded
    std::string unreadReason_;  // why the last load opened the file but could not read it
    std::string lastError_;
    Dictionary table_;
};

}  // namespace nvxwin

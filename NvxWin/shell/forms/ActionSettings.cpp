/*
 * Bridges the backend status and the network settings' rule for missing options. ReadConnection
 * copies the connection in force out of the status JSON; SettingsMissing hands those values to a
 * fresh VaultNetwork, asks its rule, and shows the missing-settings message when the rule reports
 * a gap. IsMeridian reads the machine type from the same status.
 */
#include "nvxwin/forms/ActionSettings.h"

#include "nvxwin/forms/ConnectionSettings.h"
#include "nvxwin/forms/StatusFields.h"
#include "nvxwin/state/Backend.h"
#include "nvxwin/vault/VaultNetwork.h"

namespace nvxwin::forms {

ConnectionInForce ReadConnection() {
    const nlohmann::json status = TheBackend().Status();
    const auto text = [&](const char* key) {
        return StatusText(status, (std::string("/connection/") + key).c_str());
    };
    // Brace order must follow the fields of ConnectionInForce; dialUp is true only when in_force
    // reads exactly "dial-up".
    return {
        text("in_force") == "dial-up", text("dialup-entry"), text("url"),      text("proxy"), text("port"),
        text("smtp-server"),           text("sender"),       text("recipient")};
}

bool SettingsMissing(const ConnectionInForce& settings, SettingsUse use) {
    // The rule itself is the network settings' own; it sees the values in a model of its own.
    VaultNetwork network;
    network.ConnectionType(settings.dialUp ? "1" : "0");
    network.Phonebook(settings.dialUpEntry);
    network.MasterCatalogURL(settings.url);
    network.SMTPServer(settings.smtpServer);
    network.MessageFrom(settings.sender);
    network.MessageTo(settings.recipient);
    const bool missing = nvxwin::SettingsMissing(network, use);
    if (missing)
        ShowMissingSettings();
    return missing;
}

// Reads the status anew on each call, so the check sees the settings in force now.
bool SettingsMissing(SettingsUse use) {
    return SettingsMissing(ReadConnection(), use);
}

bool IsMeridian() {
    return StatusText(TheBackend().Status(), "/machine/system_type") == "MERIDIAN";
}

}  // namespace nvxwin::forms

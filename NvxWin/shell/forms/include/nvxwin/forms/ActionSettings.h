#pragma once
// What the send and download dialogs and the update commands share beyond ConnectionSettings.h:
// the connection settings as the next action will use them, the missing-settings refusal of an
// OK, and the test for the maker's notebooks; all from the backend's status.
#include <string>

#include "nvxwin/vault/ConnectionRules.h"

namespace nvxwin::forms {

// The connection settings in force (UTF-8): a type not chosen yet is the machine's default.
struct ConnectionInForce {
    bool dialUp = false;
    std::string dialUpEntry, url, proxy, port, smtpServer, sender, recipient;
};
ConnectionInForce ReadConnection();

// True (after telling the user to press Change Settings) when a setting that `use` needs is
// missing from `settings`, or from the settings as they are now.
bool SettingsMissing(const ConnectionInForce& settings, SettingsUse use);
bool SettingsMissing(SettingsUse use);

// True on the maker's notebooks (SystemType "MERIDIAN").
bool IsMeridian();

}  // namespace nvxwin::forms

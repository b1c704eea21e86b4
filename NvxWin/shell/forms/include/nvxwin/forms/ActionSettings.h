#pragma once
// What the send and download dialogs and the update commands share beyond ConnectionSettings.h:
// the missing-settings refusal of an OK, and the test for the maker's notebooks.
#include "nvxwin/vault/ConnectionRules.h"

namespace nvxwin::forms {

// True (after telling the user to press Change Settings) when a setting that `use` needs is
// missing from the network settings as the dialog shows them.
bool SettingsMissing(SettingsUse use);

// True on the maker's notebooks (SystemType "MERIDIAN").
bool IsMeridian();

}  // namespace nvxwin::forms

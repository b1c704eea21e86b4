#pragma once
// Rules the dialogs in front of the web actions share; the rules themselves live with the Vault's
// network settings (ConnectionRules.h).
#include "nvxwin/vault/ConnectionRules.h"

namespace nvxwin {

// The refusal of an OK while required settings are missing: texts 1702 and 1703 in one error box.
void ShowMissingSettings();

}  // namespace nvxwin

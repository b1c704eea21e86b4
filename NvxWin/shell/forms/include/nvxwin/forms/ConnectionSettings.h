#pragma once
// Rules the dialogs in front of the web actions share.
#include <string>

namespace nvxwin {

class VaultNetwork;
class VaultSystem;

// A connection type not chosen yet ("0" LAN and "1" dial-up are the choices) becomes dial-up on
// the maker's notebooks and LAN elsewhere, in memory only. Gives the type now in force.
std::string ApplyDefaultConnectionType(VaultNetwork& network, const VaultSystem& system);

// The refusal of an OK while required settings are missing: texts 1702 and 1703 in one error box.
void ShowMissingSettings();

}  // namespace nvxwin

#pragma once
// What the two dialogs in front of a web action share: the connection type they assume when none
// has been chosen yet, the refusal while a required setting is missing, and the look of their
// read-only fields.
#include <initializer_list>
#include <string>

class QLineEdit;

namespace nvxwin {
class VaultNetwork;
}

namespace nvxwin::forms {

// The maker's notebooks dial up by default, every other machine uses the LAN. A type other than
// "0" or "1" is replaced in memory only; nothing is saved.
void ApplyDefaultConnectionType(VaultNetwork& network, const std::string& systemType);

// True (after telling the user to press Change Settings) when one of the `required` fields is
// empty, or when `dialTo` is shown and empty.
bool SettingsMissing(std::initializer_list<const QLineEdit*> required, const QLineEdit* dialTo);

// Locks a field against editing and draws it in the menu colour.
void LockField(QLineEdit* field);

// True on the maker's notebooks (SystemType "MERIDIAN").
bool IsMeridian();

}  // namespace nvxwin::forms

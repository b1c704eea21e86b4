#pragma once
// What the download dialog and the update commands share beyond the connection rules of
// ConnectionSettings.h: the missing-settings test of an OK, and the test for the maker's notebooks.
#include <initializer_list>

class QLineEdit;

namespace nvxwin::forms {

// True (after telling the user to press Change Settings) when one of the `required` fields is
// empty, or when `dialTo` is shown and empty.
bool SettingsMissing(std::initializer_list<const QLineEdit*> required, const QLineEdit* dialTo);

// True on the maker's notebooks (SystemType "MERIDIAN").
bool IsMeridian();

}  // namespace nvxwin::forms

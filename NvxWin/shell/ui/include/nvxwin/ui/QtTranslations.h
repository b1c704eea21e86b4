#pragma once
// Qt's own dialogs (print, page set-up, file) and its standard button captions speak the user's
// language through Qt's translations (Debian qt6-translations-l10n), chosen by the text table's
// language block.

namespace nvxwin::ui {

// Installs Qt's translation for `languageBlock` (the text table's block, 0 English .. 8 simplified
// Chinese) in place of the one installed before. False when there is none to load (English, or the
// translation files are missing): Qt then speaks English.
bool InstallQtTranslations(int languageBlock);

}  // namespace nvxwin::ui

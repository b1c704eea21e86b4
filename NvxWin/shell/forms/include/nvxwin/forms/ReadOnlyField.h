#pragma once
// The read-only fields of the dialogs in front of the web actions: locked, and drawn in the
// menu colour so that they do not look like something to type into.
#include <QString>
#include <string>

class QLineEdit;

namespace nvxwin::forms {

void LockField(QLineEdit* field);

// A text from the program's classes (error details): UTF-8 when it is valid UTF-8, otherwise
// single-byte text as the Vault and the outside components write it.
QString FromDetail(const std::string& bytes);

}  // namespace nvxwin::forms

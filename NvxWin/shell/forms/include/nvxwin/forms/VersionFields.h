#pragma once
// The frames of the two version windows: a captioned frame across the window, and on it a label
// with a locked field to its right; and the versions they show.
#include <QString>

#include "nvxwin/usecases/Backend.h"

class QGroupBox;
class QLabel;
class QLineEdit;
class QWidget;

namespace nvxwin::forms {

QGroupBox* VersionFrame(QWidget* window, const char* name, const char* tag, int y, int height);

// The field starts `labelWidth` pixels into the frame; `y` is its top.
QLineEdit* VersionRow(QGroupBox* frame, QLabel*& label, const char* labelName, const char* labelTag,
                      const char* name, const char* tip, int y, int labelWidth);

// The versions of the BIOS or the package: the installed one and the Vault's from the backend's
// status, the web's and its size as the last check or download of this run found them (the
// status's before the first).
struct Versions {
    QString installed, vault, web, webSize;
};
Versions ReadVersions(usecases::UpdateKind kind);

}  // namespace nvxwin::forms

#pragma once
// The frames of the two version windows: a captioned frame across the window, and on it a label
// with a locked field to its right.
class QGroupBox;
class QLabel;
class QLineEdit;
class QWidget;

namespace nvxwin::forms {

QGroupBox* VersionFrame(QWidget* window, const char* name, const char* tag, int y, int height);

// The field starts `labelWidth` pixels into the frame; `y` is its top.
QLineEdit* VersionRow(QGroupBox* frame, QLabel*& label, const char* labelName, const char* labelTag,
                      const char* name, const char* tip, int y, int labelWidth);

}  // namespace nvxwin::forms

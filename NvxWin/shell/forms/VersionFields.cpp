#include "nvxwin/forms/VersionFields.h"

#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>

#include "nvxwin/forms/FormSupport.h"
#include "nvxwin/forms/ReadOnlyField.h"

namespace nvxwin::forms {

QGroupBox* VersionFrame(QWidget* window, const char* name, const char* tag, int y, int height) {
    auto* frame = new QGroupBox(window);
    frame->setObjectName(name);
    SetTag(frame, tag);
    frame->setGeometry(6, y, window->width() - 12, height);
    return frame;
}

QLineEdit* VersionRow(QGroupBox* frame, QLabel*& label, const char* labelName, const char* labelTag,
                      const char* name, const char* tip, int y, int labelWidth) {
    label = new QLabel(frame);
    label->setObjectName(labelName);
    SetTag(label, labelTag);
    label->setGeometry(8, y + 2, labelWidth - 10, 18);
    auto* field = new QLineEdit(frame);
    field->setObjectName(name);
    SetToolTipText(field, tip);
    field->setGeometry(labelWidth, y, frame->width() - labelWidth - 8, 22);
    LockField(field);
    return field;
}

}  // namespace nvxwin::forms

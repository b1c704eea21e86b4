/*
 * Builds the framed rows of locked text fields that the version-information windows share, and
 * reads the version strings they show. VersionFrame spans the window less 6 pixels on each side.
 * VersionRow places a label in a left column and a read-only line edit across the rest of the
 * frame, and hands the label back through its reference. ReadVersions takes the installed, Vault
 * and web values from the backend status, then lets any web versions found by WebVersions replace
 * the status ones.
 */
#include "nvxwin/forms/VersionFields.h"

#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>

#include "nvxwin/forms/FormSupport.h"
#include "nvxwin/forms/ReadOnlyField.h"
#include "nvxwin/forms/StatusFields.h"
#include "nvxwin/state/Backend.h"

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
    // The label is two pixels lower and ten narrower than its column, so its text lines up beside
    // the 22-pixel field.
    label->setGeometry(8, y + 2, labelWidth - 10, 18);
    auto* field = new QLineEdit(frame);
    field->setObjectName(name);
    SetToolTipText(field, tip);
    // With a 150-pixel label column in a 300-pixel frame, the field starts at x 150 and is 142
    // pixels wide, leaving 8 pixels at the right.
    field->setGeometry(labelWidth, y, frame->width() - labelWidth - 8, 22);
    LockField(field);
    return field;
}

Versions ReadVersions(usecases::UpdateKind kind) {
    const nlohmann::json status = TheBackend().Status();
    // For BIOS the pointers read are /bios/installed, /bios/vault, /bios/web and /bios/web_size;
    // any other kind reads the same keys under /package/.
    const std::string part = kind == usecases::UpdateKind::BIOS ? "/bios/" : "/package/";
    const auto text = [&](const char* key) {
        return QString::fromStdString(StatusText(status, (part + key).c_str()));
    };
    Versions versions{text("installed"), text("vault"), text("web"), text("web_size")};
    // When WebVersions finds anything, both web fields come from it; a key it lacks becomes empty
    // rather than keeping the status value.
    if (const usecases::Fields found = WebVersions(kind); !found.empty()) {
        const auto value = [&](const char* key) {
            const auto at = found.find(key);
            return at == found.end() ? QString() : QString::fromStdString(at->second);
        };
        versions.web = value("web");
        versions.webSize = value("web_size");
    }
    return versions;
}

}  // namespace nvxwin::forms

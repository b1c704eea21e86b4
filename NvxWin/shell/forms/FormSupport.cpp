/*
 * Shared helpers of the windows: texts as QString, Latin-1 conversion of settings values, labels
 * and properties set by name, and ShowModal, which runs a dialog modally unless a hook set by
 * SetModalHook takes over. The hook lives in a function-local static, so each ShowModal sees the
 * one set last; an empty hook brings back plain exec.
 */
#include "nvxwin/forms/FormSupport.h"

#include <QDialog>
#include <QLabel>
#include <QObject>
#include <QPointer>

#include "nvxwin/texts/Texts.h"
#include "nvxwin/ui/UiServices.h"

namespace nvxwin::forms {
namespace {

ModalHook& Hook() {
    static ModalHook hook;
    return hook;
}

}  // namespace

QString T(long number) {
    return QString::fromStdString(LoadText(number));
}

QString FromVault(const std::string& bytes) {
    return QString::fromLatin1(bytes.data(), static_cast<qsizetype>(bytes.size()));
}

std::string ToVault(const QString& text) {
    // Characters outside Latin-1 cannot be represented in the returned bytes.
    return text.toLatin1().toStdString();
}

QString FromModel(const std::string& value) {
    // Values equal to the localized not-available or unknown text come from the UTF-8 text table,
    // so they are decoded as UTF-8; Latin-1 decoding would mangle them in Japanese or Chinese.
    for (const long number : {txt::kMsgNotAvailable, txt::kMsgUnknown})
        if (const auto text = FindText(number); text && value == *text)
            return QString::fromStdString(value);
    return FromVault(value);
}

void ErrorBox(const std::string& prompt) {
    ui::Ui().MsgBox(prompt.empty() ? LoadText(txt::kWordGenericError) : prompt, ui::vbOKOnly | ui::vbCritical,
                    LoadText(txt::kTitleError));
}

std::string ToVaultLines(const QString& text) {
    QString lines = text;
    // Collapsing CR LF first keeps existing pairs from becoming CR CR LF: "a\r\nb\nc" ends as
    // "a\r\nb\r\nc".
    lines.replace(QLatin1String("\r\n"), QLatin1String("\n"));
    lines.replace(QLatin1Char('\n'), QLatin1String("\r\n"));
    return ToVault(lines);
}

QLabel* WrappedLabel(QWidget* parent, const char* name, const QRect& geometry) {
    auto* label = new QLabel(parent);
    label->setObjectName(name);
    label->setGeometry(geometry);
    label->setWordWrap(true);
    label->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    return label;
}

void SetTag(QObject* control, const QString& tag) {
    control->setProperty("Tag", tag);
}

void SetToolTipText(QObject* control, const QString& number) {
    control->setProperty("ToolTipText", number);
}

int ShowModal(QDialog& dialog) {
    if (!Hook())
        return dialog.exec();
    // The hook may destroy the dialog; QPointer then reads null and the result is Rejected.
    QPointer<QDialog> guard(&dialog);
    dialog.setModal(true);
    dialog.show();
    Hook()(dialog);
    // A dialog the hook left open is rejected, so callers always get back a closed dialog, as with
    // exec.
    if (guard && guard->isVisible())
        guard->reject();
    return guard ? guard->result() : QDialog::Rejected;
}

void SetModalHook(ModalHook hook) {
    Hook() = std::move(hook);
}

}  // namespace nvxwin::forms

// The pictures are compiled into this static library; their registration must be called by name.
static void InitImages() {
    // Q_INIT_RESOURCE must be used outside any namespace, hence this static function.
    Q_INIT_RESOURCE(images);
}

namespace nvxwin::forms {
void EnsureImages() {
    // The function-local static runs the registration once, however often EnsureImages is called.
    static const bool done = (InitImages(), true);
    (void)done;
}
}  // namespace nvxwin::forms

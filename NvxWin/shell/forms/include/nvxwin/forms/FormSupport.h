#pragma once
// What every window of the shell shares: twips, localized and Vault texts, the designer's marks
// that LocalizeForm reads, and the modal show that tests can take over.
#include <QRect>
#include <QSize>
#include <QString>
#include <cmath>
#include <functional>
#include <string>

class QDialog;
class QLabel;
class QObject;
class QRect;
class QWidget;

namespace nvxwin::forms {

// Window sizes are designed in twips; the screen has 15 twips to a pixel.
inline int Px(double twips) {
    return static_cast<int>(std::lround(twips / 15.0));
}

// A window's size is designed in twips for the whole window, frame included, while Qt sizes the
// inside. A fixed dialog's frame takes 6 px across (3 on each side) and 25 px down (the title bar
// and the lower edge); a sizable window's thicker frame takes 8 and 30.
inline QSize DialogClientSize(double twipsWidth, double twipsHeight) {
    return {Px(twipsWidth) - 6, Px(twipsHeight) - 25};
}
inline QSize SizableClientSize(double twipsWidth, double twipsHeight) {
    return {Px(twipsWidth) - 8, Px(twipsHeight) - 30};
}

// Text number `number` of the current language (UTF-8 in the table).
QString T(long number);

// Vault files are single-byte text: shown as Latin-1 and written back as Latin-1.
QString FromVault(const std::string& bytes);
std::string ToVault(const QString& text);

// A model's value: Vault or tool bytes as Latin-1, except the texts the models put in for what
// they have not learnt ("Not available", "Unknown"), which come from the text table as UTF-8.
QString FromModel(const std::string& value);

// A multi-line text box hands its text back with CR LF line breaks, as the ticket stores them.
std::string ToVaultLines(const QString& text);

// The designer's marks: the text numbers that LocalizeForm translates.
void SetTag(QObject* control, const QString& tag);
void SetToolTipText(QObject* control, const QString& number);

// A control as the designer placed it: its name, the text number of its caption, its place.
template <typename Control>
Control* NewControl(QWidget* parent, const char* name, const char* tag, const QRect& geometry) {
    auto* control = new Control(parent);
    control->setObjectName(name);
    SetTag(control, tag);
    control->setGeometry(geometry);
    return control;
}

// Shows a dialog modally and gives its result. A test installs a hook that receives the dialog,
// already shown, in place of the modal loop; the dialog is closed when the hook returns.
int ShowModal(QDialog& dialog);
using ModalHook = std::function<void(QDialog&)>;
void SetModalHook(ModalHook hook);  // empty restores the modal loop

// The error box: `prompt` (UTF-8), the critical icon, an OK button and the title text 1500 "Error".
// An empty prompt (a failure that gave no reason) still says that something failed.
void ErrorBox(const std::string& prompt);

// A word-wrapped label whose text starts at its top left, placed at `geometry`.
QLabel* WrappedLabel(QWidget* parent, const char* name, const QRect& geometry);

// Registers the program's pictures (called by the windows that show them).
void EnsureImages();

}  // namespace nvxwin::forms

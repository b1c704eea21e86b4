/*
 * Builds a small password dialog with one masked field and OK and Cancel buttons. Unlike the other
 * forms, it does not localize in its constructor. The caller sets FormCaption first; on the first
 * show, Load tags the window with that number and localizes it. OK, Cancel, Escape and the close
 * button only hide the dialog. Canceled tells the caller that Cancel was chosen, and the typed
 * password remains in txtBIOSPwd for the caller to read.
 */
#include "nvxwin/forms/frmBIOSPwd.h"

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

#include "nvxwin/forms/FormSupport.h"
#include "nvxwin/ui/LocalizeForm.h"

namespace nvxwin {

using forms::DialogClientSize;
using forms::Px;
using forms::SetTag;
using forms::SetToolTipText;

frmBIOSPwd::frmBIOSPwd(QWidget* parent) : QDialog(parent) {
    setObjectName("frmBIOSPwd");
    setWindowFlags(Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowTitleHint |
                   Qt::WindowCloseButtonHint);
    setFixedSize(DialogClientSize(3690, 1596));

    lblBIOSPwd = new QLabel(this);
    lblBIOSPwd->setObjectName("lblBIOSPwd");
    SetTag(lblBIOSPwd, "1324");
    lblBIOSPwd->setGeometry(8, 4, width() - 16, 18);
    txtBIOSPwd = new QLineEdit(this);
    txtBIOSPwd->setObjectName("txtBIOSPwd");
    SetToolTipText(txtBIOSPwd, "1237");
    txtBIOSPwd->setGeometry(8, 24, width() - 16, 22);
    txtBIOSPwd->setEchoMode(QLineEdit::Password);
    txtBIOSPwd->setStyleSheet("lineedit-password-character: 42");  // "*"

    // Two 84-pixel buttons with a 12-pixel gap, centred: together they run from width / 2 - 90 to
    // width / 2 + 90.
    auto button = [&](QPushButton*& b, const char* name, const char* tag, int x) {
        b = new QPushButton(this);
        b->setObjectName(name);
        SetTag(b, tag);
        b->setGeometry(x, 52, 84, 24);
        b->setAutoDefault(false);
    };
    button(OKButton, "OKButton", "1600", width() / 2 - 90);
    button(CancelButton, "CancelButton", "1601", width() / 2 + 6);
    OKButton->setDefault(true);
    connect(OKButton, &QPushButton::clicked, this, [this] { OKButton_Click(); });
    connect(CancelButton, &QPushButton::clicked, this, [this] { CancelButton_Click(); });
}

void frmBIOSPwd::Load() {
    // loaded_ keeps a second show from tagging and localizing the window again.
    if (loaded_)
        return;
    loaded_ = true;
    // The caption tag is set from FormCaption, so that value must be set before the first show.
    SetTag(this, QString::number(FormCaption));
    LocalizeForm(this);
}

void frmBIOSPwd::showEvent(QShowEvent* event) {
    // Load runs before the base show event, so the caption and texts are in place when the window
    // appears.
    Load();
    QDialog::showEvent(event);
}

void frmBIOSPwd::OKButton_Click() {
    hide();
}

void frmBIOSPwd::CancelButton_Click() {
    Canceled = true;
    hide();
}

// Escape and the close button reach reject, so they count as Cancel.
void frmBIOSPwd::reject() {
    CancelButton_Click();
}

}  // namespace nvxwin

/*
 * Shows a logon prompt with a locked dial-to field, a user name field and a masked password field
 * inside a frame, plus OK and Cancel buttons. AskLogon owns the whole exchange. It places the form
 * over the active modal widget or, failing that, the main form, fills the fields from vault
 * strings and shows the form modally. It then reads the answers back into a LogonAnswer. OK and
 * Cancel only hide the form, and Cancel, Escape and reject all set Cancelled. Close events are
 * ignored, so the prompt can be answered only through its buttons.
 */
#include "nvxwin/forms/frmLogon.h"

#include <QApplication>
#include <QCloseEvent>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

#include "nvxwin/forms/FormSupport.h"
#include "nvxwin/forms/ReadOnlyField.h"
#include "nvxwin/forms/frmMain.h"
#include "nvxwin/ui/LocalizeForm.h"

namespace nvxwin {

using forms::Px;
using forms::SetTag;
using forms::SetToolTipText;

frmLogon::frmLogon(QWidget* parent) : QDialog(parent) {
    setObjectName("frmLogon");
    SetTag(this, "1514");
    setWindowFlags(Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::CustomizeWindowHint |
                   Qt::WindowTitleHint);
    setFixedSize(Px(4800), Px(2400));

    fraLogin = new QGroupBox(this);
    fraLogin->setObjectName("fraLogin");
    SetTag(fraLogin, "1416");
    fraLogin->setGeometry(6, 4, width() - 12, 100);
    const int labelWidth = 110;
    // Labels start at x 10 and the field ends 10 px inside the frame's right edge: 10 + 110 +
    // fieldWidth = frame width - 10.
    const int fieldWidth = fraLogin->width() - labelWidth - 20;
    auto row = [&](QLabel*& label, const char* labelName, const char* tag, QLineEdit*& field,
                   const char* name, int y) {
        label = new QLabel(fraLogin);
        label->setObjectName(labelName);
        SetTag(label, tag);
        // The 18 px label sits 2 px lower than its 22 px field, which centres it vertically
        // against the field.
        label->setGeometry(10, y + 2, labelWidth, 18);
        field = new QLineEdit(fraLogin);
        field->setObjectName(name);
        field->setGeometry(10 + labelWidth, y, fieldWidth, 22);
    };
    // The first row clears the frame's caption and top line in the taller Japanese and Chinese
    // faces too.
    row(lblDialTo, "lblDialTo", "1318", txtDialTo, "txtDialTo", 24);
    SetToolTipText(txtDialTo, "1233");
    forms::LockField(txtDialTo);
    row(lblUser, "lblUser", "1322", txtUser, "txtUser", 48);
    row(lblSenha, "lblSenha", "1323", txtSenha, "txtSenha", 72);
    // Password echo and the input-method hints keep the typed password hidden and out of
    // prediction.
    txtSenha->setEchoMode(QLineEdit::Password);
    txtSenha->setInputMethodHints(Qt::ImhHiddenText | Qt::ImhSensitiveData | Qt::ImhNoPredictiveText);

    cmdOk = new QPushButton(this);
    cmdOk->setObjectName("cmdOk");
    SetTag(cmdOk, "1600");
    cmdOk->setGeometry(width() - 180, height() - 32, 84, 26);
    cmdOk->setDefault(true);
    cmdCancel = new QPushButton(this);
    cmdCancel->setObjectName("cmdCancel");
    SetTag(cmdCancel, "1601");
    cmdCancel->setGeometry(width() - 90, height() - 32, 84, 26);
    connect(cmdOk, &QPushButton::clicked, this, &frmLogon::cmdOk_Click);
    connect(cmdCancel, &QPushButton::clicked, this, &frmLogon::cmdCancel_Click);

    LocalizeForm(this);
}

void frmLogon::cmdOk_Click() {
    // OK only hides the form; AskLogon reads the fields once ShowModal returns, with Cancelled
    // still false.
    hide();
}

void frmLogon::cmdCancel_Click() {
    Cancelled = true;
    hide();
}

// Escape and other rejects go through Cancel, so Cancelled is set instead of the dialog closing
// with QDialog's result.
void frmLogon::reject() {
    cmdCancel_Click();
}

void frmLogon::closeEvent(QCloseEvent* event) {
    event->ignore();  // no close box: OK or Cancel answer the prompt
}

LogonAnswer AskLogon(const std::string& entryName, const std::string& userName, const std::string& password) {
    // The prompt is owned by whatever modal dialog is active, so it stacks above it, and otherwise
    // by the main form.
    QWidget* owner = QApplication::activeModalWidget();
    if (!owner)
        owner = MainForm();
    frmLogon form(owner);
    // Cancelled is reset before showing because the answer is built from it alone.
    form.Cancelled = false;
    form.txtDialTo->setText(forms::FromVault(entryName));
    form.txtUser->setText(forms::FromVault(userName));
    form.txtSenha->setText(forms::FromVault(password));
    forms::ShowModal(form);
    LogonAnswer answer;
    answer.Cancelled = form.Cancelled;
    // On cancel, UserName and Password keep LogonAnswer's defaults.
    if (!form.Cancelled) {
        answer.UserName = forms::ToVault(form.txtUser->text());
        answer.Password = forms::ToVault(form.txtSenha->text());
    }
    // The password text is cleared from the widget once it has been copied into the answer.
    form.txtSenha->clear();
    return answer;
}

}  // namespace nvxwin

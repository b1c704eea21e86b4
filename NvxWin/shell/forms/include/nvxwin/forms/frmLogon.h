#pragma once
// The dial-up logon prompt: the entry's name, and the user name and password to dial with. The
// caller fills the three fields, shows it modally and reads Cancelled and the two fields.
#include <QDialog>
#include <string>

#include "nvxwin/net/Connection.h"

class QGroupBox;
class QLabel;
class QLineEdit;
class QPushButton;

namespace nvxwin {

class frmLogon : public QDialog {
    Q_OBJECT
public:
    explicit frmLogon(QWidget* parent = nullptr);  // load

    bool Cancelled = false;

    QGroupBox* fraLogin = nullptr;
    QLabel *lblDialTo = nullptr, *lblUser = nullptr, *lblSenha = nullptr;
    QLineEdit* txtDialTo = nullptr;  // read-only: the entry's name
    QLineEdit* txtUser = nullptr;
    QLineEdit* txtSenha = nullptr;  // masked
    QPushButton *cmdOk = nullptr, *cmdCancel = nullptr;

    void cmdOk_Click();
    void cmdCancel_Click();

    // The window has no close box: Escape is Cancel.
    void reject() override;

protected:
    void closeEvent(QCloseEvent* event) override;
};

// The prompt as the connection manager asks it: a fresh window filled with the entry, shown
// modally over the active window.
LogonAnswer AskLogon(const std::string& entryName, const std::string& userName, const std::string& password);

}  // namespace nvxwin

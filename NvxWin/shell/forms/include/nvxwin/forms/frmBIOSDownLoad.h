#pragma once
// The dialog in front of the BIOS and package actions: it shows the update server, the proxy or
// the dial-up entry that will be used, lets the user change them, refuses while the server is
// missing, warns before a long package download over dial-up, and then runs the action in the
// progress window. The caller sets GetInfoOnly and bGetNvx, shows it modally and reads the
// results; the dialog hides itself and the caller unloads it.
#include <QDialog>
#include <string>

class QGroupBox;
class QLabel;
class QLineEdit;
class QPushButton;

namespace nvxwin {

class frmBIOSDownLoad : public QDialog {
    Q_OBJECT
public:
    explicit frmBIOSDownLoad(QWidget* parent = nullptr);  // load

    bool GetInfoOnly = false;  // only look up the version; cleared when the action starts
    bool bGetNvx = false;      // the diagnostics package, not the BIOS
    // Only the connection: OK checks the settings and hides, and the caller's flow runs the action.
    bool ConfirmOnly = false;
    bool ActionCanceled = false;
    bool CannotDownload = false;
    std::string Action;  // the action word that was run

    QGroupBox *Frame1 = nullptr, *Frame2 = nullptr;
    QLabel *Label3 = nullptr, *lblDialTo = nullptr, *lblProxy = nullptr, *lblPort = nullptr;
    QLabel *lblWarning = nullptr, *Label6 = nullptr;
    QLineEdit *txtURL = nullptr, *txtDialTo = nullptr, *txtProxy = nullptr, *txtPort = nullptr;
    QPushButton *cmdChangeSettings = nullptr, *OKButton = nullptr, *CancelButton = nullptr;

    void cmdChangeSettings_Click();
    void OKButton_Click();
    void CancelButton_Click();

    // The action word for the two flags.
    static std::string ActionFor(bool getNvx, bool getInfoOnly);

protected:
    void reject() override;  // Escape and the close box cancel

private:
    void ShowSettings();
};

}  // namespace nvxwin

#pragma once
// The connection options: LAN or dial-up (with the dial-up entry), the SMTP relay and the two
// mail addresses, the HTTP proxy with its port, and the update server's catalog. The relay,
// proxy and port can be changed only when the settings allow full editing. OK saves what the
// user changed, through the backend, when the options are still as the window read them.
#include <QDialog>
#include <string>

#include "nvxwin/usecases/Backend.h"

class QComboBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QRadioButton;

namespace nvxwin {

class frmOptions : public QDialog {
    Q_OBJECT
public:
    // Load: the dial-up entries, the stored settings, the connection type, the full-edit rule,
    // all from the backend.
    explicit frmOptions(QWidget* parent = nullptr);

    QGroupBox *fraConnection = nullptr, *fraSend = nullptr, *fraBIOS = nullptr;
    QRadioButton *optDialUp = nullptr, *optLan = nullptr;
    QComboBox* cboPhonebooks = nullptr;
    QLabel *Label7 = nullptr, *lblSMTP = nullptr, *lblFrom = nullptr, *lblTo = nullptr, *lblProxy = nullptr,
           *lblPort = nullptr, *lblCatalog = nullptr;
    QLineEdit *txtSMTP = nullptr, *txtFrom = nullptr, *txtTo = nullptr;
    QLineEdit *txtProxy = nullptr, *txtPort = nullptr, *txtCatalog = nullptr;
    QPushButton *cmdOk = nullptr, *cmdCancel = nullptr;

    void optDialUp_Click();
    void optLan_Click();
    void cmdOk_Click();
    void cmdCancel_Click();

    // The full-edit flag lives for the run of the program: once a load finds FULL_EDIT starting
    // with Y, later openings allow full editing too.
    static bool FullEditFlag();
    static void ResetFullEditFlag();  // a fresh run of the program, for tests

private:
    void BuildWidgets();
    void Wire();
    void LoadSettings();
    void ShowSettings(const usecases::Fields& options, const std::string& proposed);
    // The options that differ from what the window read, as the backend names them.
    usecases::Fields Changes() const;
    void SelectPhonebookEntry(const QString& stored);
    void SetEditable(QLineEdit* field, bool editable);

    usecases::Versioned<usecases::Fields> read_;  // the options as the window read them
};

}  // namespace nvxwin

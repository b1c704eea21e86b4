#pragma once
// The connection options: LAN or dial-up (with the dial-up entry), the SMTP relay and the two
// mail addresses, the HTTP proxy with its port, and the update server's catalog. The relay,
// proxy and port can be changed only when the settings allow full editing. OK saves the values
// as they are.
#include <QDialog>
#include <string>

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
    // Load: the dial-up entries, the stored settings, the connection type, the full-edit rule.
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
    void LoadPhonebookEntries();
    void ShowProxy(const std::string& proxy);  // "host:port" as stored
    void ShowConnectionType(const std::string& type);
    void SelectPhonebookEntry(const QString& stored);
    void SetEditable(QLineEdit* field, bool editable);
};

}  // namespace nvxwin

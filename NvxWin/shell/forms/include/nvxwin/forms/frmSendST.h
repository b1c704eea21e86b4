#pragma once
// The send dialog in front of mailing the support ticket: shows the relay, both addresses and
// (for dial-up) the dial-up entry that will be used, lets the user change them in the connection
// options, refuses while something required is missing, and runs the send in the progress window.
#include <QDialog>
#include <array>

class QGroupBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QWidget;

namespace nvxwin {

class frmSendST : public QDialog {
    Q_OBJECT
public:
    explicit frmSendST(QWidget* parent = nullptr);  // load: localize, the note, ShowSettings

    QGroupBox* fraSO = nullptr;  // "Send Options"
    QLabel *lblSMTP = nullptr, *lblFrom = nullptr, *lblTo = nullptr, *lblDialTo = nullptr;
    QLineEdit *txtSMTP = nullptr, *txtFrom = nullptr, *txtTo = nullptr, *txtDialTo = nullptr;
    QPushButton* cmdChangeSettings = nullptr;
    QWidget* picBottom = nullptr;  // the bottom panel: the note and the buttons
    QGroupBox* fraNote = nullptr;
    QLabel* lblWarning = nullptr;
    std::array<QLabel*, 2> Label6{};  // hidden carriers of texts 1826 and 1827
    QPushButton *cmdOk = nullptr, *cmdCancel = nullptr;

    void cmdChangeSettings_Click();
    void cmdOk_Click();
    void cmdCancel_Click();

private:
    // Reloads the network settings into the fields and fits the dial-up row to the connection type.
    void ShowSettings();
    void FitNote();
};

}  // namespace nvxwin

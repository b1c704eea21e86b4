#pragma once
// The BIOS versions: in the machine, waiting in the Vault, and on the web with its size (the
// values the last web check stored). Re-learns the first two on load.
#include <QDialog>

class QGroupBox;
class QLabel;
class QLineEdit;
class QPushButton;

namespace nvxwin {

class frmBIOSInfo : public QDialog {
    Q_OBJECT
public:
    explicit frmBIOSInfo(QWidget* parent = nullptr);  // load

    QGroupBox *Frame1 = nullptr, *Frame2 = nullptr, *Frame3 = nullptr;
    QLabel *Label1 = nullptr, *Label2 = nullptr, *Label3 = nullptr, *Label4 = nullptr;
    QLineEdit *txtVerInstalled = nullptr, *txtVerVAULT = nullptr, *txtVerWEB = nullptr, *txtSize = nullptr;
    QPushButton* OKButton = nullptr;
};

}  // namespace nvxwin

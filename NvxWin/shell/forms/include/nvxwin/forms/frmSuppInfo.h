#pragma once
// The support-information windows: the machine's identification, serial number and, on the
// maker's notebooks, the service ID. Each opening runs the machine identification again.
#include <QDialog>
#include <string>

class QGroupBox;
class QLabel;
class QLineEdit;
class QPushButton;

namespace nvxwin {

// Most machines: the PC frame, and a monitor frame that lies below the visible area.
class frmSuppInfo : public QDialog {
    Q_OBJECT
public:
    explicit frmSuppInfo(QWidget* parent = nullptr);  // load

    QGroupBox *fraPC = nullptr, *fraMonitor = nullptr;
    QLabel *lblIdentification = nullptr, *lblSerialNumber = nullptr;
    QLabel *lblMonIdentification = nullptr, *lblMonSerialNumber = nullptr;
    QLineEdit *txtIdentification = nullptr, *txtSerialNumber = nullptr;
    QLineEdit *txtMonIdentification = nullptr, *txtMonSerialNumber = nullptr;
    QPushButton* OKButton = nullptr;
};

// The maker's notebooks ("MERIDIAN"): identification, serial number and service ID.
class frmSuppInfoMERIDIAN : public QDialog {
    Q_OBJECT
public:
    explicit frmSuppInfoMERIDIAN(QWidget* parent = nullptr);  // load

    QGroupBox* fraPC = nullptr;
    QLabel *lblIdentification = nullptr, *lblSerialNumber = nullptr, *lblBornDate = nullptr;
    QLineEdit *txtIdentification = nullptr, *txtSerialNumber = nullptr, *txtBornDate = nullptr;
    QPushButton* OKButton = nullptr;
};

}  // namespace nvxwin

#pragma once
// Which BIOS image to flash (a new one from the web, or the one already in the Vault) and whether
// to clear the BIOS settings. On the maker's notebooks the settings are always cleared. The
// caller reads Canceled, optCurrent and chkClear after the modal show.
#include <QDialog>

class QCheckBox;
class QGroupBox;
class QPushButton;
class QRadioButton;

namespace nvxwin {

class frmUpdateBIOS : public QDialog {
    Q_OBJECT
public:
    explicit frmUpdateBIOS(QWidget* parent = nullptr);  // load

    bool Canceled = false;

    QGroupBox* Frame1 = nullptr;  // text 1413 "BIOS Image"
    QRadioButton *optDownload = nullptr, *optCurrent = nullptr;
    QCheckBox* chkClear = nullptr;
    QPushButton *OKButton = nullptr, *CancelButton = nullptr;

    void OKButton_Click();
    void CancelButton_Click();

protected:
    void reject() override;  // Escape and the close box cancel
};

}  // namespace nvxwin

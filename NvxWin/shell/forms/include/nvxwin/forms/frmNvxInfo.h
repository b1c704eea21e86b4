#pragma once
// The diagnostics-package versions: installed in the Vault and on the web with its size (the
// values the last web check stored). With GetInfoOnly, set before the window loads, it only
// informs: the question and Cancel go, OK moves up to the middle and the window gets shorter.
#include <QDialog>

class QGroupBox;
class QLabel;
class QLineEdit;
class QPushButton;

namespace nvxwin {

class frmNvxInfo : public QDialog {
    Q_OBJECT
public:
    explicit frmNvxInfo(QWidget* parent = nullptr);

    bool GetInfoOnly = false;  // set before Load

    QGroupBox *Frame1 = nullptr, *Frame2 = nullptr;
    QLabel *Label1 = nullptr, *Label2 = nullptr, *Label3 = nullptr, *lblQuestion = nullptr;
    QLineEdit *txtVerInstalled = nullptr, *txtVerWEB = nullptr, *txtSize = nullptr;
    QPushButton *OKButton = nullptr, *CancelButton = nullptr;

    // The window's load: localizes, reads the package versions, fills the fields and, for
    // GetInfoOnly, applies the info-only layout. Runs once, at the latest when first shown.
    void Load();

protected:
    void showEvent(QShowEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    bool loaded_ = false;
};

}  // namespace nvxwin

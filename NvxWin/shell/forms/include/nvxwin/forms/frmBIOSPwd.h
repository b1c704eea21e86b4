#pragma once
// Asks for the BIOS administrator password. The caller sets FormCaption (the text number of the
// caption) before the window loads, and tests the password itself: OK never checks it. The field
// shows every character as "*".
#include <QDialog>
#include <cstdint>

class QLabel;
class QLineEdit;
class QPushButton;

namespace nvxwin {

class frmBIOSPwd : public QDialog {
    Q_OBJECT
public:
    explicit frmBIOSPwd(QWidget* parent = nullptr);

    std::int16_t FormCaption = 0;  // set before Load
    bool Canceled = false;

    QLabel* lblBIOSPwd = nullptr;
    QLineEdit* txtBIOSPwd = nullptr;
    QPushButton *OKButton = nullptr, *CancelButton = nullptr;

    // The window's load: FormCaption becomes its Tag, then it localizes itself. Runs once, at the
    // latest when the window is first shown.
    void Load();
    void OKButton_Click();
    void CancelButton_Click();

protected:
    void showEvent(QShowEvent* event) override;
    void reject() override;  // Escape and the close box cancel

private:
    bool loaded_ = false;
};

}  // namespace nvxwin

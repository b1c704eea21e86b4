#pragma once
// The error box of a failed web action: an error icon, the headline and, behind "Details...",
// the detail text. The caller fills lblErrorType and txtDetails and shows it modally.
#include <QDialog>
#include <QString>

class QLabel;
class QPlainTextEdit;
class QPushButton;

namespace nvxwin {

class frmConnectionError : public QDialog {
    Q_OBJECT
public:
    // Load: keeps the design height, shows only icon, headline and buttons, localizes.
    explicit frmConnectionError(QWidget* parent = nullptr);

    QLabel* imgError = nullptr;
    QLabel* lblErrorType = nullptr;
    QPushButton* OKButton = nullptr;
    QPushButton* CancelButton = nullptr;  // "Details..."
    QPlainTextEdit* txtDetails = nullptr;
    int FullHeight = 0;

    void OKButton_Click();
    void CancelButton_Click();

    // Shows the box modally over `owner` with the headline and the details.
    static void Show(QWidget* owner, const QString& headline, const QString& details);

protected:
    void done(int result) override;  // unload: the design height comes back
};

}  // namespace nvxwin

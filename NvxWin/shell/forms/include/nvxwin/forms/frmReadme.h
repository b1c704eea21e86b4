#pragma once
// The readme window: the Vault's readme text in a fixed-pitch font, resizable, owned by the main
// window and shown without waiting.
#include <QDialog>

class QPlainTextEdit;
class QPushButton;

namespace nvxwin {

class frmReadme : public QDialog {
    Q_OBJECT
public:
    explicit frmReadme(QWidget* parent = nullptr);  // load

    QPlainTextEdit* txtOut = nullptr;
    QWidget* Picture1 = nullptr;  // the panel along the bottom edge
    QPushButton* cmdOk = nullptr;

protected:
    void resizeEvent(QResizeEvent* event) override;
};

}  // namespace nvxwin

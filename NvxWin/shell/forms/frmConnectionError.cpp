/*
 * Builds a fixed-width error dialog with a critical icon, a word-wrapped headline, OK and Cancel
 * buttons, and a read-only details box placed below the dialog's short height. The constructor
 * lays everything out at the full design height, stores that height in FullHeight, then shrinks
 * the dialog so only the icon, headline and buttons show. Pressing Cancel grows the dialog back to
 * FullHeight and disables itself, which reveals the details box. Show builds one dialog on the
 * stack, fills the headline and details, and runs it modally through forms::ShowModal.
 */
#include "nvxwin/forms/frmConnectionError.h"

#include <QApplication>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QStyle>

#include "nvxwin/forms/FormSupport.h"
#include "nvxwin/ui/LocalizeForm.h"

namespace nvxwin {

using forms::Px;
using forms::SetTag;

namespace {
constexpr int kDesignHeight = 2244;  // twips: with the details box
constexpr int kShortHeight = 1485;   // twips: icon, headline and buttons only
constexpr int kDesignWidth = 6036;
}  // namespace

frmConnectionError::frmConnectionError(QWidget* parent) : QDialog(parent) {
    setObjectName("frmConnectionError");
    setWindowTitle("Connection Error");  // fixed caption, the same in every language
    setWindowFlags(Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowTitleHint |
                   Qt::WindowCloseButtonHint);
    const int width = Px(kDesignWidth);
    setFixedSize(width, Px(kDesignHeight));

    imgError = new QLabel(this);
    imgError->setObjectName("imgError");
    imgError->setPixmap(style()->standardIcon(QStyle::SP_MessageBoxCritical).pixmap(32, 32));
    imgError->setGeometry(12, 12, 32, 32);
    lblErrorType = new QLabel(this);
    lblErrorType->setObjectName("lblErrorType");
    lblErrorType->setWordWrap(true);
    // The headline runs from x 56 to width - 100, leaving a 6 px gap before the buttons, which
    // start at width - 94.
    lblErrorType->setGeometry(56, 12, width - 56 - 100, 56);
    OKButton = new QPushButton(this);
    OKButton->setObjectName("OKButton");
    SetTag(OKButton, "1600");
    OKButton->setGeometry(width - 94, 12, 84, 26);
    OKButton->setDefault(true);
    CancelButton = new QPushButton(this);
    CancelButton->setObjectName("CancelButton");
    SetTag(CancelButton, "1603");
    CancelButton->setGeometry(width - 94, 44, 84, 26);
    txtDetails = new QPlainTextEdit(this);
    txtDetails->setObjectName("txtDetails");
    txtDetails->setReadOnly(true);
    txtDetails->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    const int top = Px(kShortHeight);  // below the short window: shown by Details only
    // The details box fills the strip from the short height down to 8 px above the full height, so
    // it sits wholly outside the window until the height grows.
    txtDetails->setGeometry(12, top, width - 24, Px(kDesignHeight) - top - 8);
    connect(OKButton, &QPushButton::clicked, this, &frmConnectionError::OKButton_Click);
    connect(CancelButton, &QPushButton::clicked, this, &frmConnectionError::CancelButton_Click);

    // Load.
    FullHeight = height();
    setFixedHeight(Px(kShortHeight));
    LocalizeForm(this);
}

void frmConnectionError::OKButton_Click() {
    accept();
}

void frmConnectionError::CancelButton_Click() {
    // Growing to FullHeight uncovers the details box; disabling the button stops a second press.
    setFixedHeight(FullHeight);
    CancelButton->setEnabled(false);
}

void frmConnectionError::done(int result) {
    QDialog::done(result);
    // After the base class closes the dialog, the height goes back to the full design height.
    setFixedHeight(FullHeight);
}

void frmConnectionError::Show(QWidget* owner, const QString& headline, const QString& details) {
    frmConnectionError form(owner);
    form.lblErrorType->setText(headline);
    form.txtDetails->setPlainText(details);
    forms::ShowModal(form);
}

}  // namespace nvxwin

/*
 * Builds the fixed-size About dialog: two logos, the title, the version, a notice, a description
 * and a disclaimer above a single OK button. The description and the disclaimer are each joined
 * from two hidden labels whose tags carry text numbers. LocalizeForm must run before those labels
 * are read, because it is what fills them and the other tagged captions. The version text comes
 * from the build's version macros, formatted by VersionText.
 */
#include "nvxwin/forms/frmAbout.h"

#include <QFrame>
#include <QLabel>
#include <QPixmap>
#include <QPushButton>

#include "nvxwin/forms/FormSupport.h"
#include "nvxwin/ui/LocalizeForm.h"

namespace nvxwin {

using forms::DialogClientSize;
using forms::Px;
using forms::SetTag;

// Pads the minor number to two digits and the revision to four, so 1, 2 and 37 give 1.02.0037.
QString VersionText(int major, int minor, int revision) {
    return QString("%1.%2.%3")
        .arg(major)
        .arg(minor, 2, 10, QLatin1Char('0'))
        .arg(revision, 4, 10, QLatin1Char('0'));
}

frmAbout::frmAbout(QWidget* parent) : QDialog(parent) {
    setObjectName("frmAbout");
    forms::EnsureImages();
    SetTag(this, "1513");
    setWindowFlags(Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowTitleHint |
                   Qt::WindowCloseButtonHint);
    setFixedSize(DialogClientSize(6000, 3696));
    setAutoFillBackground(true);
    QPalette palette = this->palette();
    palette.setColor(QPalette::Window, QColor(0x8C, 0xA4, 0xD4));
    setPalette(palette);
    // Widths below are taken from the client width, so items reaching the right edge keep a
    // 10-pixel margin.
    const int w = width();

    Image1 = forms::WrappedLabel(this, "Image1", QRect(10, 10, 48, 48));
    Image1->setPixmap(QPixmap(":/nvxwin/images/maker-logo.png"));
    Image1->setScaledContents(true);
    Image2 = forms::WrappedLabel(this, "Image2", QRect(66, 14, 96, 36));
    Image2->setPixmap(QPixmap(":/nvxwin/images/norvex-logo.png"));
    Image2->setScaledContents(true);

    lblTitle = forms::WrappedLabel(this, "lblTitle", QRect(176, 10, w - 186, 20));
    lblTitle->setText("Norvex for Windows");
    lblVersion = forms::WrappedLabel(this, "lblVersion", QRect(176, 31, 70, 18));
    SetTag(lblVersion, "1715");
    lblVer = forms::WrappedLabel(this, "lblVer", QRect(250, 31, w - 260, 18));
    // Two lines of the notice in the taller Japanese and Chinese faces as well.
    lblNotice = forms::WrappedLabel(this, "lblNotice", QRect(176, 50, w - 186, 36));
    SetTag(lblNotice, "keep font");
    lblNotice->setText(QString::fromUtf8("\u00a9 Quorvan-Miradex. All rights reserved."));

    lblDescription = forms::WrappedLabel(this, "lblDescription", QRect(10, 88, w - 20, 54));
    // A 1-pixel grey line over a 2-pixel white one draws an etched separator between the
    // description and the disclaimer.
    Line1[0] = new QFrame(this);
    Line1[0]->setObjectName("Line1_0");
    Line1[0]->setGeometry(10, 143, w - 20, 1);
    Line1[0]->setStyleSheet("background-color: #808080;");
    Line1[1] = new QFrame(this);
    Line1[1]->setObjectName("Line1_1");
    Line1[1]->setGeometry(10, 144, w - 20, 2);
    Line1[1]->setStyleSheet("background-color: #ffffff;");
    lblDisclaimer = forms::WrappedLabel(this, "lblDisclaimer", QRect(10, 148, w - 20, 36));

    // The four hidden labels carry tags 1716 to 1719 and share one object name; they are used only
    // as carriers for localized text.
    for (int i = 0; i < 4; ++i) {
        Label1[static_cast<size_t>(i)] = forms::WrappedLabel(this, "Label1", QRect(0, 0, 10, 10));
        SetTag(Label1[static_cast<size_t>(i)], QString::number(1716 + i));
        Label1[static_cast<size_t>(i)]->hide();
    }

    cmdOK = new QPushButton(this);
    cmdOK->setObjectName("cmdOK");
    SetTag(cmdOK, "1600");
    // The button ends 10 pixels in from the right edge and 8 pixels up from the bottom.
    cmdOK->setGeometry(w - 94, height() - 34, 84, 26);
    cmdOK->setDefault(true);  // Enter; Escape closes the dialog as well
    connect(cmdOK, &QPushButton::clicked, this, &QDialog::accept);

    // Load.
    LocalizeForm(this);
    lblVer->setText(VersionText(NVXWIN_VERSION_MAJOR, NVXWIN_VERSION_MINOR, NVXWIN_VERSION_REVISION));
    // Read only after LocalizeForm, which gives the hidden labels their text: labels 0 and 1 make
    // the description, and labels 2 and 3 make the disclaimer.
    lblDescription->setText(Label1[0]->text() + " " + Label1[1]->text());
    lblDisclaimer->setText(Label1[2]->text() + " " + Label1[3]->text());
    // The bold face is set after localization, so it applies to whatever font the title has by
    // then.
    QFont bold = lblTitle->font();
    bold.setBold(true);
    lblTitle->setFont(bold);
}

}  // namespace nvxwin

/*
 * Builds the start-up splash: a frameless, fixed-size, blue-grey window with logos and text drawn
 * over its picture. Four hidden labels take localized texts and are joined in pairs into the info
 * and warning lines. The window is centred on the primary screen, and its timer starts with it.
 */
#include "nvxwin/forms/frmSplash.h"

#include <QGuiApplication>
#include <QLabel>
#include <QPixmap>
#include <QScreen>

#include "nvxwin/forms/FormSupport.h"
#include "nvxwin/texts/Texts.h"
#include "nvxwin/ui/LocalizeForm.h"
#include "nvxwin/ui/Timer.h"

namespace nvxwin {
namespace {

using forms::Px;
using forms::SetTag;

// The splash's labels lie on its picture.
QLabel* MakeLabel(QWidget* parent, const char* name, QRect geometry) {
    QLabel* label = forms::WrappedLabel(parent, name, geometry);
    label->setAttribute(Qt::WA_TranslucentBackground);
    return label;
}

}  // namespace

frmSplash::frmSplash(QWidget* parent) : QWidget(parent, Qt::SplashScreen | Qt::FramelessWindowHint) {
    setObjectName("frmSplash");
    forms::EnsureImages();
    setFixedSize(Px(5700), Px(3780));
    setAutoFillBackground(true);
    QPalette palette = this->palette();
    // The background is filled with this colour because autoFillBackground is on.
    palette.setColor(QPalette::Window, QColor(0x8C, 0xA4, 0xD4));
    setPalette(palette);
    const int w = width();

    Timer1 = new ui::Timer(this);
    Timer1->Interval(kTimerInterval);
    // Each tick sets IsOk. Nothing here resets it or stops the timer.
    connect(Timer1, &ui::Timer::Tick, this, [this] { IsOk = true; });

    // The labels get the tags 1716 to 1719; after localizing, 0 and 1 make lblInfo, and 2 and 3
    // make lblWarning.
    for (int i = 0; i < 4; ++i) {
        QLabel* label = MakeLabel(this, "Label1", QRect(0, 0, 10, 10));
        SetTag(label, QString::number(1716 + i));
        label->hide();
        Label1[static_cast<size_t>(i)] = label;
    }
    Image1 = MakeLabel(this, "Image1", QRect(16, 16, 48, 48));
    Image1->setPixmap(QPixmap(":/nvxwin/images/maker-logo.png"));
    Image1->setScaledContents(true);
    Image2 = MakeLabel(this, "Image2", QRect(w - 216, 16, 192, 72));
    Image2->setPixmap(QPixmap(":/nvxwin/images/norvex-logo-large.png"));
    Image2->setScaledContents(true);
    lblText = MakeLabel(this, "lblText", QRect(w - 216, 90, 192, 16));
    SetTag(lblText, "keep font");
    QFont small("Arial");
    small.setPointSizeF(7.8);
    small.setItalic(true);
    lblText->setFont(small);
    lblText->setAlignment(Qt::AlignRight | Qt::AlignTop);
    lblText->setText("for Windows");

    lblInfo = MakeLabel(this, "lblInfo", QRect(16, 116, w - 32, 62));
    lblInfo->setFont(QFont("Arial", 9));
    lblWarning = MakeLabel(this, "lblWarning", QRect(16, 180, w - 32, 44));
    lblWarning->setFont(QFont("Arial", 9));
    lblQM = MakeLabel(this, "lblQM", QRect(16, height() - 24, w - 32, 18));
    SetTag(lblQM, "keep font");
    lblQM->setFont(QFont("Arial", 9));
    // This carries the "keep font" tag and fixed text, like lblText.
    lblQM->setText(QString::fromUtf8("\u00a9 Quorvan-Miradex. All rights reserved."));

    // Load.
    ChooseLanguage();
    // Localizing follows ChooseLanguage, so the hidden labels hold the chosen language's texts.
    LocalizeForm(this);
    lblInfo->setText(Label1[0]->text() + " " + Label1[1]->text());
    lblWarning->setText(Label1[2]->text() + " " + Label1[3]->text());
    // With no primary screen the window keeps its default position.
    if (const QScreen* screen = QGuiApplication::primaryScreen())
        move(screen->geometry().center() - rect().center());
    Timer1->Enabled(true);  // the timer starts with the window
}

}  // namespace nvxwin

#include "nvxwin/forms/frmSendST.h"

#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

#include "nvxwin/forms/ActionSettings.h"
#include "nvxwin/forms/ConnectionSettings.h"
#include "nvxwin/forms/FormSupport.h"
#include "nvxwin/forms/ReadOnlyField.h"
#include "nvxwin/forms/frmOptions.h"
#include "nvxwin/forms/frmProcessing.h"
#include "nvxwin/ui/LocalizeForm.h"

namespace nvxwin {

using forms::DialogClientSize;
using forms::Px;
using forms::SetTag;
using forms::SetToolTipText;

namespace {
constexpr int kBottomHeight = 114;  // the bottom panel: the note and the two buttons
}

frmSendST::frmSendST(QWidget* parent) : QDialog(parent) {
    setObjectName("frmSendST");
    SetTag(this, "1502");
    setWindowFlags(Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowTitleHint |
                   Qt::WindowCloseButtonHint);
    setFixedSize(DialogClientSize(4884, 5232));
    const int inner = width() - 12;

    fraSO = new QGroupBox(this);
    fraSO->setObjectName("fraSO");
    SetTag(fraSO, "1403");
    auto label = [&](QLabel*& l, const char* name, const char* tag, QRect geometry) {
        l = new QLabel(fraSO);
        l->setObjectName(name);
        SetTag(l, tag);
        l->setGeometry(geometry);
    };
    auto field = [&](QLineEdit*& f, const char* name, const char* tip, QRect geometry) {
        f = new QLineEdit(fraSO);
        f->setObjectName(name);
        SetToolTipText(f, tip);
        f->setGeometry(geometry);
        forms::LockField(f);
    };
    // The first row clears the frame's caption and top line in the taller Japanese and Chinese
    // faces too; the rows below follow closely so that the frame and the note keep the window's
    // height.
    label(lblSMTP, "lblSMTP", "1305", QRect(10, 22, inner - 20, 18));
    field(txtSMTP, "txtSMTP", "1215", QRect(10, 40, inner - 20, 22));
    label(lblFrom, "lblFrom", "1306", QRect(10, 62, inner - 20, 18));
    field(txtFrom, "txtFrom", "1216", QRect(10, 80, inner - 20, 22));
    label(lblTo, "lblTo", "1307", QRect(10, 102, inner - 20, 18));
    field(txtTo, "txtTo", "1217", QRect(10, 120, inner - 20, 22));
    // The dial-up row, one line high: its height is what the LAN layout takes away.
    label(lblDialTo, "lblDialTo", "1318", QRect(10, 148, 110, 18));
    field(txtDialTo, "txtDialTo", "1233", QRect(120, 146, inner - 130, 22));
    cmdChangeSettings = new QPushButton(fraSO);
    cmdChangeSettings->setObjectName("cmdChangeSettings");
    SetTag(cmdChangeSettings, "1602");
    SetToolTipText(cmdChangeSettings, "1218");
    cmdChangeSettings->setGeometry(inner - 150, 174, 140, 26);
    fraSO->setGeometry(6, 4, inner, 204);

    picBottom = new QWidget(this);
    picBottom->setObjectName("picBottom");
    picBottom->setGeometry(0, height() - kBottomHeight, width(), kBottomHeight);
    fraNote = new QGroupBox(picBottom);
    fraNote->setObjectName("fraNote");
    SetTag(fraNote, "1415");
    fraNote->setGeometry(6, 0, inner, 79);
    lblWarning = new QLabel(fraNote);
    lblWarning->setObjectName("lblWarning");
    lblWarning->setWordWrap(true);
    lblWarning->setGeometry(10, 22, inner - 20, 54);  // four lines, below the frame's caption
    for (size_t i = 0; i < Label6.size(); ++i) {
        Label6[i] = new QLabel(picBottom);
        Label6[i]->setObjectName(QString("Label6_%1").arg(i));
        SetTag(Label6[i], i == 0 ? "1826" : "1827");
        Label6[i]->hide();
    }
    cmdOk = new QPushButton(picBottom);
    cmdOk->setObjectName("cmdOk");
    SetTag(cmdOk, "1600");
    cmdOk->setGeometry(width() - 180, 83, 84, 26);
    cmdOk->setDefault(true);
    cmdCancel = new QPushButton(picBottom);
    cmdCancel->setObjectName("cmdCancel");
    SetTag(cmdCancel, "1601");
    cmdCancel->setGeometry(width() - 90, 83, 84, 26);

    connect(cmdChangeSettings, &QPushButton::clicked, this, &frmSendST::cmdChangeSettings_Click);
    connect(cmdOk, &QPushButton::clicked, this, &frmSendST::cmdOk_Click);
    connect(cmdCancel, &QPushButton::clicked, this, &frmSendST::cmdCancel_Click);

    // Load.
    LocalizeForm(this);
    lblWarning->setText(Label6[0]->text() + "\n" + Label6[1]->text());
    FitNote();
    ShowSettings();
}

void frmSendST::ShowSettings() {
    const forms::ConnectionInForce settings = forms::ReadConnection();
    txtTo->setText(QString::fromStdString(settings.recipient));
    txtFrom->setText(QString::fromStdString(settings.sender));
    txtDialTo->setText(QString::fromStdString(settings.dialUpEntry));
    txtSMTP->setText(QString::fromStdString(settings.smtpServer));
    const bool dialUp = settings.dialUp;

    // The layout changes with the dial-up row's visibility, so it never applies twice.
    const bool rowShown = !lblDialTo->isHidden();
    if (dialUp == rowShown)
        return;
    const int shift = dialUp ? txtDialTo->height() : -txtDialTo->height();
    lblDialTo->setVisible(dialUp);
    txtDialTo->setVisible(dialUp);
    cmdChangeSettings->move(cmdChangeSettings->x(), cmdChangeSettings->y() + shift);
    fraSO->resize(fraSO->width(), fraSO->height() + shift);
    setFixedSize(width(), height() + shift);
    picBottom->move(0, height() - picBottom->height());  // the bottom panel keeps to the bottom edge
}

// Four lines hold the note in the Latin languages; a language whose note needs more lines gets
// a taller note, and the window grows by as much, so that no word is cut off.
void frmSendST::FitNote() {
    const int extra = lblWarning->heightForWidth(lblWarning->width()) - lblWarning->height();
    if (extra <= 0)
        return;
    lblWarning->resize(lblWarning->width(), lblWarning->height() + extra);
    fraNote->resize(fraNote->width(), fraNote->height() + extra);
    for (QPushButton* button : {cmdOk, cmdCancel}) button->move(button->x(), button->y() + extra);
    setFixedSize(width(), height() + extra);
    picBottom->setGeometry(0, height() - picBottom->height() - extra, width(), picBottom->height() + extra);
}

void frmSendST::cmdChangeSettings_Click() {
    {
        frmOptions options(this);
        forms::ShowModal(options);
    }
    ShowSettings();
}

void frmSendST::cmdOk_Click() {
    if (forms::SettingsMissing(SettingsUse::Mail))
        return;
    {
        frmProcessing processing(this);
        processing.Caller = this;
        processing.Action = "SENDMAIL";
        forms::ShowModal(processing);
    }
    accept();
}

void frmSendST::cmdCancel_Click() {
    reject();
}

}  // namespace nvxwin

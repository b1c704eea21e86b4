/*
 * Builds the dialog that shows the connection settings in force before a web action for the BIOS
 * or the package. Unless it was opened only to confirm, it then runs that action in the processing
 * window. The caller sets GetInfoOnly, bGetNvx and ConfirmOnly before showing the dialog, and
 * reads ActionCanceled, CannotDownload and Action afterwards. OK, Cancel, Escape and the close
 * button all only hide the dialog, so those fields stay readable. The settings are read again each
 * time they are shown or used, so changes made in the options window take effect at once.
 * Depending on the dial-up flag, either the dial-up entry is visible, or the proxy and port are.
 */
#include "nvxwin/forms/frmBIOSDownLoad.h"

#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <memory>

#include "nvxwin/core/modNVXW.h"
#include "nvxwin/core/modRegistry.h"
#include "nvxwin/forms/ActionSettings.h"
#include "nvxwin/forms/ConnectionSettings.h"
#include "nvxwin/forms/FormSupport.h"
#include "nvxwin/forms/ReadOnlyField.h"
#include "nvxwin/forms/frmOptions.h"
#include "nvxwin/forms/frmProcessing.h"
#include "nvxwin/net/DialUpWarning.h"
#include "nvxwin/texts/Texts.h"
#include "nvxwin/ui/LocalizeForm.h"
#include "nvxwin/ui/UiServices.h"

namespace nvxwin {
namespace {

using forms::DialogClientSize;
using forms::Px;
using forms::SetTag;
using forms::SetToolTipText;

constexpr const char* kCrLf = "\r\n";

// The browser always dials while this program is set to the LAN.
std::string AutoDialQuestion() {
    // Two texts are run together, then a blank line, then the instruction about the modem box.
    return LoadText(txt::kMsgExplorerUsesModem) + LoadText(txt::kMsgSwitchExplorerToLAN) + kCrLf + kCrLf +
           LoadText(txt::kMsgClickCancelOnModemBox);
}

}  // namespace

// Maps the two flags to the action code handed to the processing window: package or BIOS, and
// information or download.
std::string frmBIOSDownLoad::ActionFor(bool getNvx, bool getInfoOnly) {
    if (getNvx)
        return getInfoOnly ? "NVXINFO" : "DWLDNVX";
    return getInfoOnly ? "BIOSINFO" : "DWLDBIOS";
}

frmBIOSDownLoad::frmBIOSDownLoad(QWidget* parent) : QDialog(parent) {
    setObjectName("frmBIOSDownLoad");
    SetTag(this, "1516");
    setWindowFlags(Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowTitleHint |
                   Qt::WindowCloseButtonHint);
    setFixedSize(DialogClientSize(5016, 3912));
    // Frames span the client width less 6 pixels on each side.
    const int inner = width() - 12;

    auto label = [](QLabel*& l, QWidget* in, const char* name, const char* tag, QRect geometry) {
        l = new QLabel(in);
        l->setObjectName(name);
        SetTag(l, tag);
        l->setGeometry(geometry);
    };
    auto field = [](QLineEdit*& t, QWidget* in, const char* name, const char* tip, QRect geometry) {
        t = new QLineEdit(in);
        t->setObjectName(name);
        SetToolTipText(t, tip);
        t->setGeometry(geometry);
        // Every field is locked, because the dialog only displays settings; they are changed
        // through the options window.
        forms::LockField(t);
    };
    auto button = [](QPushButton*& b, QWidget* in, const char* name, const char* tag, QRect geometry) {
        b = new QPushButton(in);
        b->setObjectName(name);
        SetTag(b, tag);
        b->setGeometry(geometry);
        // With auto-default off, focusing a button does not take over Enter from OKButton, the one
        // default button.
        b->setAutoDefault(false);
    };

    Frame1 = new QGroupBox(this);
    Frame1->setObjectName("Frame1");
    SetTag(Frame1, "1404");
    // The first row of each frame clears the frame's caption and top line in the taller Japanese
    // and Chinese faces too; the rows below follow closely so that both frames and the buttons
    // keep the window's height.
    Frame1->setGeometry(6, 4, inner, 132);
    const int wide = inner - 16;
    label(Label3, Frame1, "Label3", "1308", QRect(8, 22, wide, 18));
    field(txtURL, Frame1, "txtURL", "1219", QRect(8, 40, wide, 22));
    // The dial-up entry and the proxy with its port share one place.
    label(lblDialTo, Frame1, "lblDialTo", "1318", QRect(8, 62, wide, 18));
    field(txtDialTo, Frame1, "txtDialTo", "1217", QRect(8, 80, wide, 22));
    label(lblProxy, Frame1, "lblProxy", "1316", QRect(8, 62, wide - 76, 18));
    field(txtProxy, Frame1, "txtProxy", "1231", QRect(8, 80, wide - 76, 22));
    // The port starts 8 pixels after the proxy field ends (wide - 68) and ends at 8 + wide, where
    // the URL field also ends.
    label(lblPort, Frame1, "lblPort", "1317", QRect(wide - 60, 62, 68, 18));
    field(txtPort, Frame1, "txtPort", "1232", QRect(wide - 60, 80, 68, 22));
    txtPort->setMaxLength(4);
    button(cmdChangeSettings, Frame1, "cmdChangeSettings", "1602", QRect(wide - 132, 104, 140, 24));
    SetToolTipText(cmdChangeSettings, "1218");

    Frame2 = new QGroupBox(this);
    Frame2->setObjectName("Frame2");
    SetTag(Frame2, "1415");
    Frame2->setGeometry(6, 140, inner, 62);
    label(lblWarning, Frame2, "lblWarning", "", QRect(8, 22, inner - 16, 36));
    lblWarning->setWordWrap(true);
    label(Label6, Frame2, "Label6", "1829", QRect(8, 22, inner - 16, 16));
    Label6->hide();  // carries the note's text number through the localization

    button(OKButton, this, "OKButton", "1600", QRect(width() / 2 - 90, 206, 84, 24));
    OKButton->setDefault(true);
    button(CancelButton, this, "CancelButton", "1601", QRect(width() / 2 + 6, 206, 84, 24));

    connect(cmdChangeSettings, &QPushButton::clicked, this, [this] { cmdChangeSettings_Click(); });
    connect(OKButton, &QPushButton::clicked, this, [this] { OKButton_Click(); });
    connect(CancelButton, &QPushButton::clicked, this, [this] { CancelButton_Click(); });

    // Load.
    LocalizeForm(this);
    // The note's localized text is copied from the hidden Label6 into lblWarning, which has no tag
    // of its own to localize.
    lblWarning->setText(Label6->text());
    ShowSettings();
}

void frmBIOSDownLoad::ShowSettings() {
    const forms::ConnectionInForce settings = forms::ReadConnection();
    txtDialTo->setText(QString::fromStdString(settings.dialUpEntry));
    txtURL->setText(QString::fromStdString(settings.url));
    txtProxy->setText(QString::fromStdString(settings.proxy));
    txtPort->setText(QString::fromStdString(settings.port));

    const bool dialUp = settings.dialUp;
    lblDialTo->setVisible(dialUp);
    txtDialTo->setVisible(dialUp);
    // The proxy controls take the place of the dial-up entry, so only one of the two sets is
    // visible.
    for (QWidget* proxyControl : {static_cast<QWidget*>(lblProxy), static_cast<QWidget*>(txtProxy),
                                  static_cast<QWidget*>(lblPort), static_cast<QWidget*>(txtPort)})
        proxyControl->setVisible(!dialUp);
}

void frmBIOSDownLoad::cmdChangeSettings_Click() {
    {
        frmOptions options(this);
        forms::ShowModal(options);
    }
    ShowSettings();
}

void frmBIOSDownLoad::OKButton_Click() {
    const forms::ConnectionInForce settings = forms::ReadConnection();
    // When the web settings are incomplete, OK goes no further and the dialog stays open.
    if (forms::SettingsMissing(settings, SettingsUse::Web))
        return;

    // Only a package download, not an information request, over dial-up asks first.
    if (bGetNvx && !GetInfoOnly && settings.dialUp) {
        const int answer =
            ui::Ui().MsgBox(DialUpDownloadWarning(), ui::vbYesNo | ui::vbInformation | ui::vbDefaultButton2,
                            LoadText(txt::kTitleNorvexInfo));
        if (answer != ui::vbYes)
            return;  // the dialog stays open
    }
    // Asked only under Windows 9x with a LAN setting and auto-dial forced. A Yes writes both
    // auto-dial values as 1; either answer goes on with the action.
    if (!settings.dialUp && IsWindows9x() && IsAutoDialForced()) {
        const int answer =
            ui::Ui().MsgBox(AutoDialQuestion(), ui::vbYesNo | ui::vbExclamation | ui::vbDefaultButton2,
                            LoadText(txt::kFrameNote));
        if (answer == ui::vbYes) {
            SetAutoDialValue("EnableAutoDial", 1);
            SetAutoDialValue("NoNetAutoDial", 1);
        }
    }

    // In confirm-only mode the caller's flow runs the action itself; the dialog is only hidden and
    // ActionCanceled is left untouched.
    if (ConfirmOnly) {
        hide();
        return;
    }
    auto progress = std::make_unique<frmProcessing>(this);
    // The processing window gets this dialog as its Caller.
    progress->Caller = this;
    progress->Action = ActionFor(bGetNvx, GetInfoOnly);
    // Cleared once the action code is built, so a later OK in the same dialog asks ActionFor for a
    // download.
    GetInfoOnly = false;
    forms::ShowModal(*progress);

    // The results are copied out before the processing window is destroyed. Action is taken back
    // from that window, not recomputed.
    ActionCanceled = progress->ActionCancelled;
    CannotDownload = progress->CannotDownload;
    Action = progress->Action;
    progress.reset();
    hide();
}

void frmBIOSDownLoad::CancelButton_Click() {
    ActionCanceled = true;
    hide();
}

// Escape and the close button go through reject, so they count as Cancel and only hide the dialog.
void frmBIOSDownLoad::reject() {
    CancelButton_Click();
}

}  // namespace nvxwin

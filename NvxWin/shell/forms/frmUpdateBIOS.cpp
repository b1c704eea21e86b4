/*
 * Builds a fixed-size dialog with two radio options in a frame, a checkbox and OK and Cancel
 * buttons, then localizes it. Both buttons only hide the dialog, and Canceled is the mark that
 * tells a cancel from an OK. Escape and the close box also go through the Cancel path.
 */
#include "nvxwin/forms/frmUpdateBIOS.h"

#include <QCheckBox>
#include <QGroupBox>
#include <QPushButton>
#include <QRadioButton>

#include "nvxwin/forms/ActionSettings.h"
#include "nvxwin/forms/FormSupport.h"
#include "nvxwin/ui/LocalizeForm.h"

namespace nvxwin {

using forms::DialogClientSize;
using forms::Px;
using forms::SetTag;
using forms::SetToolTipText;

frmUpdateBIOS::frmUpdateBIOS(QWidget* parent) : QDialog(parent) {
    setObjectName("frmUpdateBIOS");
    SetTag(this, "1206");
    setWindowFlags(Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowTitleHint |
                   Qt::WindowCloseButtonHint);
    // 3600 x 2520 twips is 240 x 168 px for the whole window, so the inside is 234 x 143. The
    // controls below read width() and so depend on this size being set first.
    setFixedSize(DialogClientSize(3600, 2520));

    Frame1 = forms::NewControl<QGroupBox>(this, "Frame1", "1413", QRect(6, 4, width() - 12, 72));
    // The pointer is taken by reference so that the lambda assigns the member itself.
    auto option = [&](QRadioButton*& o, const char* name, const char* tag, const char* tip, int y) {
        o = new QRadioButton(Frame1);
        o->setObjectName(name);
        SetTag(o, tag);
        SetToolTipText(o, tip);
        o->setGeometry(12, y, Frame1->width() - 24, 20);
    };
    option(optDownload, "optDownload", "1319", "1234", 20);
    option(optCurrent, "optCurrent", "1320", "1235", 44);
    optDownload->setChecked(true);

    chkClear = new QCheckBox(this);
    chkClear->setObjectName("chkClear");
    SetTag(chkClear, "1321");
    SetToolTipText(chkClear, "1236");
    chkClear->setGeometry(18, 84, width() - 36, 20);

    auto button = [&](QPushButton*& b, const char* name, const char* tag, int x) {
        b = new QPushButton(this);
        b->setObjectName(name);
        SetTag(b, tag);
        b->setGeometry(x, 114, 84, 24);
        b->setAutoDefault(false);
    };
    // The buttons are centred around width() / 2 = 117: OK spans 27..111 and Cancel spans
    // 123..207, leaving a 12 px gap.
    button(OKButton, "OKButton", "1600", width() / 2 - 90);
    button(CancelButton, "CancelButton", "1601", width() / 2 + 6);
    // Neither button is auto-default, so OK as the default button is the one Enter presses.
    OKButton->setDefault(true);
    connect(OKButton, &QPushButton::clicked, this, [this] { OKButton_Click(); });
    connect(CancelButton, &QPushButton::clicked, this, [this] { CancelButton_Click(); });

    // Load.
    LocalizeForm(this);
    // This runs after LocalizeForm. On these machines the checkbox is forced on and the user
    // cannot clear it.
    if (forms::IsMeridian()) {
        chkClear->setChecked(true);
        chkClear->setEnabled(false);
    }
}

void frmUpdateBIOS::OKButton_Click() {
    hide();
}

void frmUpdateBIOS::CancelButton_Click() {
    Canceled = true;
    hide();
}

// Routing through CancelButton_Click sets Canceled, where QDialog's own reject would not.
void frmUpdateBIOS::reject() {
    CancelButton_Click();
}

}  // namespace nvxwin

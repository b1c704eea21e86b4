/*
 * Builds the read-only BIOS version window: three stacked frames show the installed version, the
 * version in the Vault, and the web version with its download size, above one OK button. The rows
 * come from the shared version helpers with a 150-pixel label column. The values are read once,
 * after localization, through forms::ReadVersions for the BIOS.
 */
#include "nvxwin/forms/frmBIOSInfo.h"

#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

#include "nvxwin/forms/FormSupport.h"
#include "nvxwin/forms/VersionFields.h"
#include "nvxwin/ui/LocalizeForm.h"

namespace nvxwin {
using forms::DialogClientSize;
using forms::Px;
using forms::SetTag;
using forms::VersionFrame;

namespace {

// A fixed 150-pixel label column makes the fields in all three frames line up.
QLineEdit* Row(QGroupBox* frame, QLabel*& label, const char* labelName, const char* labelTag,
               const char* name, const char* tip, int y) {
    return forms::VersionRow(frame, label, labelName, labelTag, name, tip, y, 150);
}

}  // namespace

frmBIOSInfo::frmBIOSInfo(QWidget* parent) : QDialog(parent) {
    setObjectName("frmBIOSInfo");
    SetTag(this, "1207");
    setWindowFlags(Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowTitleHint |
                   Qt::WindowCloseButtonHint);
    setFixedSize(DialogClientSize(4500, 3840));

    // Each first row keeps below its frame's top line in the taller Japanese and Chinese faces too.
    Frame1 = VersionFrame(this, "Frame1", "1405", 4, 50);
    txtVerInstalled = Row(Frame1, Label1, "Label1", "1309", "txtVerInstalled", "1220", 24);
    Frame2 = VersionFrame(this, "Frame2", "1406", 58, 50);
    txtVerVAULT = Row(Frame2, Label2, "Label2", "1309", "txtVerVAULT", "1221", 24);
    Frame3 = VersionFrame(this, "Frame3", "1407", 112, 76);
    txtVerWEB = Row(Frame3, Label3, "Label3", "1309", "txtVerWEB", "1222", 24);
    // The second row sits 26 pixels below the first: a 22-pixel field plus a 4-pixel gap.
    txtSize = Row(Frame3, Label4, "Label4", "1310", "txtSize", "1223", 50);

    OKButton = new QPushButton(this);
    OKButton->setObjectName("OKButton");
    SetTag(OKButton, "1600");
    // The 84-pixel button is centred, 8 pixels below the third frame's bottom edge at 188.
    OKButton->setGeometry((width() - 84) / 2, 196, 84, 24);
    OKButton->setDefault(true);
    connect(OKButton, &QPushButton::clicked, this, &QDialog::accept);

    // Load.
    LocalizeForm(this);
    // The values are read only here, so an open window keeps showing what the backend held when
    // the window was built.
    const forms::Versions versions = forms::ReadVersions(usecases::UpdateKind::BIOS);
    txtVerInstalled->setText(versions.installed);
    txtVerVAULT->setText(versions.vault);
    txtVerWEB->setText(versions.web);
    txtSize->setText(versions.webSize);
}

}  // namespace nvxwin

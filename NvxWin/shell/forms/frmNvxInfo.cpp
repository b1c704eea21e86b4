/*
 * Builds a dialog that shows the installed package version and the web version with its size, a
 * question, and OK and Cancel buttons. The constructor lays out two version frames and the
 * buttons. Load runs on the first show: it localizes the form and fills the fields from
 * ReadVersions for the package. When GetInfoOnly is set, Load also removes the question and Cancel
 * and shrinks the dialog around a centred OK. OK accepts the dialog. Escape never reaches the base
 * class; it only clicks Cancel when Cancel is visible.
 */
#include "nvxwin/forms/frmNvxInfo.h"

#include <QGroupBox>
#include <QKeyEvent>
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

QLineEdit* Row(QGroupBox* frame, QLabel*& label, const char* labelName, const char* labelTag,
               const char* name, const char* tip, int y) {
    // Every row in this dialog uses a 150 px label column.
    return forms::VersionRow(frame, label, labelName, labelTag, name, tip, y, 150);
}

}  // namespace

frmNvxInfo::frmNvxInfo(QWidget* parent) : QDialog(parent) {
    setObjectName("frmNvxInfo");
    SetTag(this, "1517");
    setWindowFlags(Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowTitleHint |
                   Qt::WindowCloseButtonHint);
    setFixedSize(DialogClientSize(4188, 4272));

    // Each first row keeps below its frame's top line in the taller Japanese and Chinese faces too.
    Frame1 = VersionFrame(this, "Frame1", "1405", 4, 50);
    txtVerInstalled = Row(Frame1, Label1, "Label1", "1309", "txtVerInstalled", "1238", 24);
    Frame2 = VersionFrame(this, "Frame2", "1407", 58, 76);
    txtVerWEB = Row(Frame2, Label2, "Label2", "1309", "txtVerWEB", "1239", 24);
    txtSize = Row(Frame2, Label3, "Label3", "1310", "txtSize", "1240", 50);

    lblQuestion = new QLabel(this);
    lblQuestion->setObjectName("lblQuestion");
    SetTag(lblQuestion, "1727");
    lblQuestion->setWordWrap(true);
    // The question spans the dialog between 12 px margins.
    lblQuestion->setGeometry(12, 142, width() - 24, 48);

    auto button = [&](QPushButton*& b, const char* name, const char* tag, int x) {
        b = new QPushButton(this);
        b->setObjectName(name);
        SetTag(b, tag);
        b->setGeometry(x, 198, 84, 24);
        // Turning off autoDefault keeps Enter on OK, which is set as the default below.
        b->setAutoDefault(false);
    };
    // The buttons sit 12 px apart about the centre: OK covers w/2 - 90 to w/2 - 6 and Cancel
    // covers w/2 + 6 to w/2 + 90.
    button(OKButton, "OKButton", "1600", width() / 2 - 90);
    button(CancelButton, "CancelButton", "1601", width() / 2 + 6);
    OKButton->setDefault(true);
    connect(OKButton, &QPushButton::clicked, this, &QDialog::accept);
    // Cancel only answers the Escape key; it has no action of its own.
}

void frmNvxInfo::Load() {
    // Every show calls Load, but loaded_ lets only the first one fill and resize the form, so
    // GetInfoOnly must be set before the first show.
    if (loaded_)
        return;
    loaded_ = true;
    LocalizeForm(this);
    const forms::Versions versions = forms::ReadVersions(usecases::UpdateKind::Package);
    txtVerInstalled->setText(versions.vault);
    txtVerWEB->setText(versions.web);
    txtSize->setText(versions.webSize);

    if (GetInfoOnly) {
        lblQuestion->hide();
        CancelButton->hide();
        const int okTop = OKButton->y();
        // OK moves up into the question's place and the dialog loses the same height: with OK at
        // 198 and the question at 142, OK lands at 142 and the height drops by 56.
        OKButton->move(width() / 2 - OKButton->width() / 2, lblQuestion->y());
        setFixedSize(width(), height() - (okTop - OKButton->y()));
    }
}

void frmNvxInfo::showEvent(QShowEvent* event) {
    // Load runs before the base show, so the dialog appears already sized and filled.
    Load();
    QDialog::showEvent(event);
}

void frmNvxInfo::keyPressEvent(QKeyEvent* event) {
    if (event->key() == Qt::Key_Escape) {
        // When Cancel is hidden, Escape does nothing at all.
        if (CancelButton->isVisible())
            CancelButton->click();
        return;
    }
    QDialog::keyPressEvent(event);
}

}  // namespace nvxwin

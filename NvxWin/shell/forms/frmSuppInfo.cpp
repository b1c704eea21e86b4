/*
 * Builds two fixed-size support windows, each showing machine data read once from the backend
 * status. Each value sits in a read-only, grey row made by Row inside a frame. A centred default
 * OK button accepts the dialog. Both windows share the title tag set in FixedDialog. frmSuppInfo
 * also fills a monitor frame placed below its visible area. frmSuppInfoMERIDIAN adds a third row
 * instead.
 */
#include "nvxwin/forms/frmSuppInfo.h"

#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

#include "nvxwin/forms/FormSupport.h"
#include "nvxwin/forms/StatusFields.h"
#include "nvxwin/state/Backend.h"
#include "nvxwin/texts/Texts.h"
#include "nvxwin/ui/LocalizeForm.h"

namespace nvxwin {
namespace {

using forms::DialogClientSize;
using forms::Px;
using forms::SetTag;
using forms::SetToolTipText;

// A read-only, grey field of the support windows, with its label.
QLineEdit* Row(QWidget* frame, QLabel*& label, const char* labelName, const char* labelTag, const char* name,
               const char* tip, int y) {
    label = new QLabel(frame);
    label->setObjectName(labelName);
    SetTag(label, labelTag);
    // The label sits 2 px lower than the field so that their texts line up. The field starts at x
    // 108, just past the 100-wide label, and ends 8 px from the frame's right edge.
    label->setGeometry(8, y + 2, 100, 18);
    auto* field = new QLineEdit(frame);
    field->setObjectName(name);
    SetToolTipText(field, tip);
    field->setGeometry(108, y, frame->width() - 116, 22);
    field->setReadOnly(true);
    QPalette palette = field->palette();
    // Painting the base in the button colour marks the field as not editable while its text can
    // still be selected.
    palette.setColor(QPalette::Base, palette.color(QPalette::Button));
    field->setPalette(palette);
    return field;
}

QPushButton* OkButton(QDialog* dialog, int y) {
    auto* ok = new QPushButton(dialog);
    ok->setObjectName("OKButton");
    SetTag(ok, "1600");
    // For example, a window 260 wide puts the button at x 88.
    ok->setGeometry((dialog->width() - 84) / 2, y, 84, 26);
    ok->setDefault(true);
    QObject::connect(ok, &QPushButton::clicked, dialog, &QDialog::accept);
    return ok;
}

void FixedDialog(QDialog* dialog, const char* name, int twipsWidth, int twipsHeight) {
    dialog->setObjectName(name);
    SetTag(dialog, "1208");
    dialog->setWindowFlags(Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowTitleHint |
                           Qt::WindowCloseButtonHint);
    dialog->setFixedSize(DialogClientSize(twipsWidth, twipsHeight));
}

// A missing pointer shows whatever StatusText returns for it.
void Show(QLineEdit* field, const nlohmann::json& status, const char* pointer) {
    field->setText(QString::fromStdString(forms::StatusText(status, pointer)));
}

}  // namespace

frmSuppInfo::frmSuppInfo(QWidget* parent) : QDialog(parent) {
    FixedDialog(this, "frmSuppInfo", 3828, 2124);
    // The first row keeps below the frame's top line in the taller Japanese and Chinese faces too.
    fraPC = forms::NewControl<QGroupBox>(this, "fraPC", "1408", QRect(6, 4, width() - 12, 72));
    txtIdentification =
        Row(fraPC, lblIdentification, "lblIdentification", "1311", "txtIdentification", "1224", 23);
    txtSerialNumber = Row(fraPC, lblSerialNumber, "lblSerialNumber", "1312", "txtSerialNumber", "1225", 46);
    // The button sits at 82, which is the frame's bottom (4 + 72) plus 6.
    OKButton = OkButton(this, 82);
    // The monitor frame lies below the window's visible area; its fields are filled all the same.
    fraMonitor =
        forms::NewControl<QGroupBox>(this, "fraMonitor", "1409", QRect(6, Px(3480), width() - 12, 72));
    txtMonIdentification = Row(fraMonitor, lblMonIdentification, "lblMonIdentification", "1311",
                               "txtMonIdentification", "1226", 23);
    txtMonSerialNumber =
        Row(fraMonitor, lblMonSerialNumber, "lblMonSerialNumber", "1312", "txtMonSerialNumber", "1227", 46);

    // Load.
    LocalizeForm(this);
    // The status is read once, and all four fields are filled from it.
    const nlohmann::json status = TheBackend().Status();
    Show(txtIdentification, status, "/machine/identification_text");
    Show(txtSerialNumber, status, "/machine/serial_number");
    Show(txtMonIdentification, status, "/machine/monitor_identification");
    Show(txtMonSerialNumber, status, "/machine/monitor_serial_number");
}

frmSuppInfoMERIDIAN::frmSuppInfoMERIDIAN(QWidget* parent) : QDialog(parent) {
    FixedDialog(this, "frmSuppInfoMERIDIAN", 3840, 2784);
    fraPC = forms::NewControl<QGroupBox>(this, "fraPC", "1408", QRect(6, 4, width() - 12, 98));
    fraPC->setToolTip("machine informations");
    txtIdentification =
        Row(fraPC, lblIdentification, "lblIdentification", "1311", "txtIdentification", "1224", 23);
    txtSerialNumber = Row(fraPC, lblSerialNumber, "lblSerialNumber", "1312", "txtSerialNumber", "1225", 46);
    // The third row at y 69 is why this frame is 98 high and the OK button sits at 110.
    txtBornDate = Row(fraPC, lblBornDate, "lblBornDate", "1313", "txtBornDate", "1228", 69);
    OKButton = OkButton(this, 110);

    // Load.
    LocalizeForm(this);
    const nlohmann::json status = TheBackend().Status();
    Show(txtIdentification, status, "/machine/identification_text");
    Show(txtSerialNumber, status, "/machine/serial_number");
    Show(txtBornDate, status, "/machine/service_id");
}

}  // namespace nvxwin

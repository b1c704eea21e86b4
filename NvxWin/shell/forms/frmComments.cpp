/*
 * Builds the window in which the user edits the comment parts of the support ticket: operating
 * system, components not detected, applications used, symptom, when it occurs, and other comments.
 * On opening, it cuts the backend's ticket into those pieces and keeps the ticket's version. OK
 * refuses any field that holds a ticket mark, then saves all six fields against the kept version.
 * If the main window has a viewer open, OK also refreshes the ticket text shown there. Each field
 * gets a FieldInput that caps its length and passes every entry through Acceptable.
 */
#include "nvxwin/forms/frmComments.h"

#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTextCursor>

#include "nvxwin/forms/FieldInput.h"
#include "nvxwin/forms/FormSupport.h"
#include "nvxwin/forms/StatusFields.h"
#include "nvxwin/forms/frmMain.h"
#include "nvxwin/forms/frmView.h"
#include "nvxwin/state/Backend.h"
#include "nvxwin/texts/Texts.h"
#include "nvxwin/ui/LocalizeForm.h"
#include "nvxwin/ui/UiServices.h"
#include "nvxwin/vault/CommentRules.h"
#include "nvxwin/vault/SupportTicketText.h"

namespace nvxwin {
namespace {

using forms::DialogClientSize;
using forms::Px;
using forms::SetTag;
using forms::SetToolTipText;

// The fields passed in are either a QLineEdit or a QPlainTextEdit, so anything that is not a line
// edit is read as a plain text box.
QString FieldText(const QWidget* field) {
    if (auto* line = qobject_cast<const QLineEdit*>(field))
        return line->text();
    return static_cast<const QPlainTextEdit*>(field)->toPlainText();
}

// Ticket pieces are read as UTF-8.
QString FromTicket(const std::string& utf8) {
    return QString::fromStdString(utf8);
}

}  // namespace

frmComments::frmComments(QWidget* parent) : QDialog(parent) {
    setObjectName("frmComments");
    SetTag(this, "1501");
    setWindowFlags(Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowTitleHint |
                   Qt::WindowCloseButtonHint);
    setFixedSize(DialogClientSize(7200, 5040));

    auto frame = [&](QGroupBox*& box, const char* name, const char* tag, QRect geometry) {
        box = new QGroupBox(this);
        box->setObjectName(name);
        SetTag(box, tag);
        box->setGeometry(geometry);
    };
    auto label = [&](QLabel*& l, QWidget* in, const char* name, const char* tag, int x, int y) {
        l = new QLabel(in);
        l->setObjectName(name);
        SetTag(l, tag);
        // Each label sits two pixels above the y it is given and is 210 pixels wide.
        l->setGeometry(x, y - 2, 210, 18);
    };
    auto box = [&](QPlainTextEdit*& t, QWidget* in, const char* name, const char* tip, QRect geometry,
                   int max) {
        t = new QPlainTextEdit(in);
        t->setObjectName(name);
        SetToolTipText(t, tip);
        t->setGeometry(geometry);
        // Lines do not wrap, so long lines scroll sideways. Tab moves the focus instead of
        // inserting a tab character.
        t->setLineWrapMode(QPlainTextEdit::NoWrap);
        t->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
        t->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
        t->setTabChangesFocus(true);
        AddInputRules(t, max);
    };

    // The first row of each frame clears the frame's caption and top line in the taller Japanese
    // and Chinese faces too; the text boxes below give up the few pixels that takes.
    frame(fraMoreInfo, "fraMoreInfo", "1400", QRect(6, 4, 228, 262));
    label(lblOS, fraMoreInfo, "lblOS", "1300", 8, 24);
    txtOS = new QLineEdit(fraMoreInfo);
    txtOS->setObjectName("txtOS");
    SetToolTipText(txtOS, "1209");
    txtOS->setGeometry(8, 40, 212, 22);
    // Only the OS field is a single line; the other five are multi-line boxes.
    AddInputRules(txtOS, CommentMaxLength(CommentField::OperatingSystem));
    label(lblComponents, fraMoreInfo, "lblComponents", "1301", 8, 66);
    box(txtComponents, fraMoreInfo, "txtComponents", "1210", QRect(8, 82, 212, 79),
        CommentMaxLength(CommentField::Components));
    label(lblApplications, fraMoreInfo, "lblApplications", "1302", 8, 165);
    box(txtApplications, fraMoreInfo, "txtApplications", "1211", QRect(8, 181, 212, 73),
        CommentMaxLength(CommentField::Applications));

    frame(fraProblem, "fraProblem", "1401", QRect(240, 4, 228, 170));
    label(lblSymptoms, fraProblem, "lblSymptoms", "1303", 8, 24);
    box(txtSymptoms, fraProblem, "txtSymptoms", "1212", QRect(8, 40, 212, 53),
        CommentMaxLength(CommentField::Symptom));
    label(lblWhen, fraProblem, "lblWhen", "1304", 8, 97);
    box(txtWhen, fraProblem, "txtWhen", "1213", QRect(8, 113, 212, 49),
        CommentMaxLength(CommentField::WhenOccurs));

    frame(fraOther, "fraOther", "1402", QRect(240, 178, 228, 88));
    box(txtOtherComments, fraOther, "txtOtherComments", "1214", QRect(8, 24, 212, 58),
        CommentMaxLength(CommentField::Other));

    cmdOk = new QPushButton(this);
    cmdOk->setObjectName("cmdOk");
    SetTag(cmdOk, "1600");
    cmdOk->setGeometry(width() - 180, height() - 34, 84, 26);
    // Neither button is default or auto-default, so Enter in a field does not press OK.
    cmdOk->setDefault(false);
    cmdOk->setAutoDefault(false);
    cmdCancel = new QPushButton(this);
    cmdCancel->setObjectName("cmdCancel");
    SetTag(cmdCancel, "1601");
    cmdCancel->setGeometry(width() - 90, height() - 34, 84, 26);
    cmdCancel->setAutoDefault(false);
    connect(cmdOk, &QPushButton::clicked, this, &frmComments::cmdOk_Click);
    connect(cmdCancel, &QPushButton::clicked, this, &frmComments::cmdCancel_Click);

    // Load.
    LocalizeForm(this);
    // The ticket is loaded after localization, into fields that carry no text tags.
    LoadTicket();
}

void frmComments::LoadTicket() {
    // The ticket's version is kept in version_ and passed to SaveComments with the save.
    const auto ticket = TheBackend().Ticket();
    SupportTicketPieces pieces;
    CutSupportTicket(ticket.value, pieces);
    txtOS->setText(FromTicket(pieces.OperatingSystem));
    txtApplications->setPlainText(FromTicket(pieces.ApplicationsUsed));
    txtComponents->setPlainText(FromTicket(pieces.ComponentsNotDetected));
    txtOtherComments->setPlainText(FromTicket(pieces.OtherComments));
    txtSymptoms->setPlainText(FromTicket(pieces.Symptom));
    txtWhen->setPlainText(FromTicket(pieces.WhenOccurs));
    version_ = ticket.version;
}

void frmComments::AddInputRules(QWidget* field, int maxLength) {
    // Each field gets its own FieldInput with its own maximum length, and all six use Acceptable
    // as the filter.
    auto* input = new forms::FieldInput(field, maxLength);
    input->Filter = &frmComments::Acceptable;
}

bool frmComments::Acceptable(const QString& text, forms::FieldInput::Entry how) {
    // The call is told only whether the text was typed; any other entry kind counts as not typed.
    if (CommentTextAcceptable(text.toStdString(), how == forms::FieldInput::Entry::Typed))
        return true;
    // A refused entry beeps and is dropped.
    ui::Ui().Beep();
    return false;
}

bool frmComments::ValidateFields() {
    // Fields are checked in this order, and only the first one that holds a ticket mark is
    // selected and focused.
    QWidget* const fields[] = {txtApplications, txtComponents, txtOS, txtWhen, txtSymptoms, txtOtherComments};
    for (QWidget* field : fields) {
        if (const char* mark = FindTicketMark(FieldText(field).toStdString())) {
            SelectText(field, QLatin1String(mark));
            return false;
        }
    }
    return true;
}

void frmComments::SelectText(QWidget* field, const QString& text) {
    // When the text is not found, nothing is selected and the focus does not move.
    const int start = static_cast<int>(FieldText(field).indexOf(text));
    if (start < 0)
        return;
    const int length = static_cast<int>(text.size());
    if (auto* line = qobject_cast<QLineEdit*>(field)) {
        line->setSelection(start, length);
    } else if (auto* box = qobject_cast<QPlainTextEdit*>(field)) {
        QTextCursor cursor = box->textCursor();
        // The anchor is set at the start and the cursor is moved to the end, so with start 5 and
        // length 3, characters 5 to 7 are selected.
        cursor.setPosition(start);
        cursor.setPosition(start + length, QTextCursor::KeepAnchor);
        box->setTextCursor(cursor);
    }
    field->setFocus();
}

void frmComments::cmdOk_Click() {
    if (!ValidateFields()) {
        // The fields and the selected mark stay as they are, so the user can remove the mark and
        // press OK again.
        ui::Ui().MsgBox("Invalid data!", ui::vbOKOnly | ui::vbCritical, LoadText(txt::kTitleError));
        return;
    }
    const usecases::Fields fields = {
        {"os", txtOS->text().toStdString()},
        {"applications", txtApplications->toPlainText().toStdString()},
        {"components", txtComponents->toPlainText().toStdString()},
        {"other", txtOtherComments->toPlainText().toStdString()},
        {"symptom", txtSymptoms->toPlainText().toStdString()},
        {"occurs", txtWhen->toPlainText().toStdString()},
    };
    // A save that was refused keeps the window open with what the user typed, so nothing is
    // lost: the user can free room in the Vault and press OK again, or copy the text out.
    try {
        // On success, the version the save returns replaces the kept one.
        version_ = TheBackend().SaveComments(fields, version_);
    } catch (const usecases::Refusal& refusal) {
        // Only a Changed refusal offers a reload, and a reload replaces what the user typed with
        // the stored ticket and its new version.
        forms::ShowRefusedSave(refusal, [this] { LoadTicket(); });
        return;
    }
    // The viewer is refreshed only when a main window exists and has a viewer open.
    if (frmMain* main = MainForm(); main && main->View()) {
        try {
            main->View()->SetTicketText(forms::TicketBytes(TheBackend().Ticket()));
        } catch (const usecases::Refusal&) {
            // the comments are saved; the viewer shows the ticket as it was until it is reopened
        }
    }
    // The window is accepted only after the save succeeds; the viewer refresh may have failed
    // quietly by then.
    accept();
}

void frmComments::cmdCancel_Click() {
    // Cancel saves nothing and closes the window with a rejected result.
    reject();
}

}  // namespace nvxwin

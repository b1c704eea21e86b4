#include "nvxwin/forms/frmOptions.h"

#include <QComboBox>
#include <QGroupBox>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <exception>

#include "nvxwin/forms/FieldInput.h"
#include "nvxwin/forms/FormSupport.h"
#include "nvxwin/forms/StatusFields.h"
#include "nvxwin/state/Backend.h"
#include "nvxwin/ui/LocalizeForm.h"
#include "nvxwin/vault/ConnectionRules.h"

namespace nvxwin {
namespace {

using forms::DialogClientSize;
using forms::NewControl;
using forms::Px;
using forms::SetTag;
using forms::SetToolTipText;

bool& FullEdit() {
    static bool fullEdit = false;
    return fullEdit;
}

// Each load step runs on its own: a failing one is skipped.
template <typename Step>
void Try(Step&& step) {
    try {
        step();
    } catch (const std::exception&) {
    }
}

QString Lower(const QString& text) {
    return text.toLower();
}

QString FromText(const usecases::Fields& fields, const char* key) {
    const auto value = fields.find(key);
    return value == fields.end() ? QString() : QString::fromStdString(value->second);
}

using Filter = decltype(forms::FieldInput::Filter);

// Vault text is single-byte: nothing beyond Latin-1 can be typed into the fields.
bool VaultTextOnly(const QString& text, forms::FieldInput::Entry) {
    return OptionTextAcceptable(text.toStdString());
}

// The port: typed digits only; the paste key, a middle click or a drop bring nothing.
bool TypedDigitsOnly(const QString& text, forms::FieldInput::Entry how) {
    return how == forms::FieldInput::Entry::Typed && PortTextAcceptable(text.toStdString());
}

QLineEdit* Field(QWidget* parent, const char* name, const char* tip, QRect geometry, int maxLength,
                 Filter filter = VaultTextOnly) {
    auto* field = new QLineEdit(parent);
    field->setObjectName(name);
    SetToolTipText(field, tip);
    field->setGeometry(geometry);
    auto* input = new forms::FieldInput(field, maxLength);
    input->Filter = std::move(filter);
    return field;
}

QRadioButton* Option(QWidget* parent, const char* name, const char* tag, const char* tip, QRect geometry) {
    auto* option = NewControl<QRadioButton>(parent, name, tag, geometry);
    SetToolTipText(option, tip);
    return option;
}

}  // namespace

bool frmOptions::FullEditFlag() {
    return FullEdit();
}
void frmOptions::ResetFullEditFlag() {
    FullEdit() = false;
}

frmOptions::frmOptions(QWidget* parent) : QDialog(parent) {
    BuildWidgets();
    Wire();
    Try([&] { LocalizeForm(this); });
    LoadSettings();
}

// ---- widgets -----------------------------------------------------------------------------

void frmOptions::BuildWidgets() {
    setObjectName("frmOptions");
    SetTag(this, "1511");
    setWindowFlags(Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowTitleHint |
                   Qt::WindowCloseButtonHint);
    setFixedSize(DialogClientSize(4908, 5796));
    const int inner = width() - 12;

    // The first row of a frame starts low enough to clear the frame's caption and top line in
    // the taller Japanese and Chinese faces too, the last stays above its bottom line; the rows
    // follow closely so that the three frames still fit above the buttons.
    fraConnection = NewControl<QGroupBox>(this, "fraConnection", "1410", QRect(6, 4, inner, 68));
    optDialUp = Option(fraConnection, "optDialUp", "1314", "1229", QRect(10, 22, 120, 20));
    optLan = Option(fraConnection, "optLan", "1315", "1230", QRect(10, 44, 100, 20));
    cboPhonebooks = new QComboBox(fraConnection);
    cboPhonebooks->setObjectName("cboPhonebooks");
    SetToolTipText(cboPhonebooks, "1233");
    cboPhonebooks->setGeometry(136, 41, inner - 146, 24);
    cboPhonebooks->setEnabled(false);
    Label7 = NewControl<QLabel>(fraConnection, "Label7", "1318", QRect(136, 22, inner - 146, 18));

    fraSend = NewControl<QGroupBox>(this, "fraSend", "1412", QRect(6, 74, inner, 146));
    lblSMTP = NewControl<QLabel>(fraSend, "lblSMTP", "1305", QRect(10, 22, inner - 20, 18));
    txtSMTP = Field(fraSend, "txtSMTP", "1215", QRect(10, 40, inner - 20, 22), kOptionMaxLength);
    lblFrom = NewControl<QLabel>(fraSend, "lblFrom", "1306", QRect(10, 62, inner - 20, 18));
    txtFrom = Field(fraSend, "txtFrom", "1216", QRect(10, 80, inner - 20, 22), kOptionMaxLength);
    lblTo = NewControl<QLabel>(fraSend, "lblTo", "1307", QRect(10, 102, inner - 20, 18));
    txtTo = Field(fraSend, "txtTo", "1217", QRect(10, 120, inner - 20, 22), kOptionMaxLength);

    fraBIOS = NewControl<QGroupBox>(this, "fraBIOS", "1411", QRect(6, 222, inner, 106));
    lblProxy = NewControl<QLabel>(fraBIOS, "lblProxy", "1316", QRect(10, 22, inner - 100, 18));
    txtProxy = Field(fraBIOS, "txtProxy", "1231", QRect(10, 40, inner - 100, 22), kOptionMaxLength);
    lblPort = NewControl<QLabel>(fraBIOS, "lblPort", "1317", QRect(inner - 82, 22, 72, 18));
    txtPort =
        Field(fraBIOS, "txtPort", "1232", QRect(inner - 82, 40, 72, 22), kPortMaxLength, TypedDigitsOnly);
    txtPort->setContextMenuPolicy(Qt::NoContextMenu);
    lblCatalog = NewControl<QLabel>(fraBIOS, "lblCatalog", "1308", QRect(10, 62, inner - 20, 18));
    txtCatalog = Field(fraBIOS, "txtCatalog", "1219", QRect(10, 80, inner - 20, 22), kOptionMaxLength);

    cmdOk = NewControl<QPushButton>(this, "cmdOk", "1600", QRect(width() - 180, height() - 30, 84, 26));
    cmdCancel =
        NewControl<QPushButton>(this, "cmdCancel", "1601", QRect(width() - 90, height() - 30, 84, 26));
}

void frmOptions::Wire() {
    connect(cmdOk, &QPushButton::clicked, this, &frmOptions::cmdOk_Click);
    connect(cmdCancel, &QPushButton::clicked, this, &frmOptions::cmdCancel_Click);
    connect(optDialUp, &QRadioButton::clicked, this, &frmOptions::optDialUp_Click);
    connect(optLan, &QRadioButton::clicked, this, &frmOptions::optLan_Click);
}

// ---- settings ----------------------------------------------------------------------------

// The entries and the rules first, then the values: a status that cannot be read leaves the
// list empty and full editing off, and the stored values still load.
void frmOptions::LoadSettings() {
    nlohmann::json status = nlohmann::json::object();
    Try([&] { status = TheBackend().Status(); });
    cboPhonebooks->clear();
    if (const nlohmann::json::json_pointer at("/connection/dialup_entries"); status.contains(at))
        for (const auto& entry : status.at(at))
            if (entry.is_string())
                cboPhonebooks->addItem(QString::fromStdString(entry.get<std::string>()));
    if (forms::StatusYes(status, "/connection/full_edit"))
        FullEdit() = true;
    read_ = TheBackend().Options();
    ShowSettings(read_.value, forms::StatusText(status, "/connection/proposed"));
}

void frmOptions::ShowSettings(const usecases::Fields& options, const std::string& proposed) {
    txtFrom->setText(FromText(options, "sender"));
    txtTo->setText(FromText(options, "recipient"));
    txtCatalog->setText(FromText(options, "url"));
    txtSMTP->setText(FromText(options, "smtp-server"));
    txtProxy->setText(FromText(options, "proxy"));
    txtPort->setText(FromText(options, "port"));
    // A type not chosen yet shows as the backend proposes it.
    QString type = FromText(options, "connection");
    if (type.isEmpty())
        type = QString::fromStdString(proposed);
    if (type == "dial-up") {
        optDialUp->setChecked(true);
        optDialUp_Click();
    } else {
        optLan->setChecked(true);
        optLan_Click();
    }
    SelectPhonebookEntry(FromText(options, "dialup-entry"));
    // The full-edit rule comes last, as it always has: on opening it decides alone.
    for (QLineEdit* f : {txtSMTP, txtProxy, txtPort}) SetEditable(f, FullEdit());
}

// Entry names compare without case; none selected when the stored one is gone.
void frmOptions::SelectPhonebookEntry(const QString& stored) {
    cboPhonebooks->setCurrentIndex(-1);
    for (int i = 0; i < cboPhonebooks->count(); ++i) {
        if (Lower(cboPhonebooks->itemText(i)) == Lower(stored)) {
            cboPhonebooks->setCurrentIndex(i);
            break;
        }
    }
}

// ---- events ------------------------------------------------------------------------------

void frmOptions::SetEditable(QLineEdit* field, bool editable) {
    field->setEnabled(editable);
    // Editable: the window-background colour; not editable: the button-face colour.
    QPalette palette = field->palette();
    const QColor colour = editable ? QPalette().color(QPalette::Base) : QPalette().color(QPalette::Button);
    for (auto group : {QPalette::Active, QPalette::Inactive, QPalette::Disabled})
        palette.setColor(group, QPalette::Base, colour);
    field->setPalette(palette);
}

void frmOptions::optDialUp_Click() {
    cboPhonebooks->setEnabled(true);
    SetEditable(txtProxy, false);
    SetEditable(txtPort, false);
}

void frmOptions::optLan_Click() {
    cboPhonebooks->setEnabled(false);
    if (FullEdit()) {
        SetEditable(txtProxy, true);
        SetEditable(txtPort, true);
    }
}

usecases::Fields frmOptions::Changes() const {
    usecases::Fields shown = {
        {"connection", optLan->isChecked() ? "lan" : "dial-up"},
        {"sender", txtFrom->text().toStdString()},
        {"recipient", txtTo->text().toStdString()},
        {"url", txtCatalog->text().toStdString()},
    };
    // What the user cannot change here is not sent: the relay, proxy and port without full
    // editing, and no dial-up entry while none is selected (the stored one may only be missing
    // from this machine's list). A proxy changed for dial-up is sent, and refused with the rule's
    // reason while the window keeps it.
    if (FullEdit()) {
        shown["smtp-server"] = txtSMTP->text().toStdString();
        shown["proxy"] = txtProxy->text().toStdString();
        shown["port"] = txtPort->text().toStdString();
    }
    if (cboPhonebooks->currentIndex() >= 0)
        shown["dialup-entry"] = cboPhonebooks->currentText().toStdString();
    usecases::Fields changes;
    for (const auto& [key, value] : shown) {
        const auto read = read_.value.find(key);
        if (read == read_.value.end() || read->second != value)
            changes[key] = value;
    }
    return changes;
}

void frmOptions::cmdOk_Click() {
    const usecases::Fields changes = Changes();
    // A save that was refused keeps the window open with what the user typed (see frmComments).
    if (!changes.empty()) {
        try {
            read_ = TheBackend().SaveOptions(changes, read_.version);
        } catch (const usecases::Refusal& refusal) {
            forms::ShowRefusedSave(refusal, [this] { LoadSettings(); });
            return;
        }
    }
    accept();
}

void frmOptions::cmdCancel_Click() {
    reject();
}

}  // namespace nvxwin

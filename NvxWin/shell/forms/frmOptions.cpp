#include "nvxwin/forms/frmOptions.h"

#include <QComboBox>
#include <QGroupBox>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <exception>

#include "nvx/ras/RasDialer.h"
#include "nvxwin/forms/FieldInput.h"
#include "nvxwin/forms/FormSupport.h"
#include "nvxwin/state/AppState.h"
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

// Each step on its own: a failing one is skipped and the rest still load.
void frmOptions::LoadSettings() {
    Try([&] { LoadPhonebookEntries(); });
    const auto network = VaultInfo().VaultNetwork();
    Try([&] { network->LoadValues(true); });
    Try([&] {
        if (FullEditAllowed(*network))
            FullEdit() = true;
    });
    Try([&] {
        txtFrom->setText(forms::FromVault(network->MessageFrom()));
        txtTo->setText(forms::FromVault(network->MessageTo()));
        txtCatalog->setText(forms::FromVault(network->MasterCatalogURL()));
        txtSMTP->setText(forms::FromVault(network->SMTPServer()));
    });
    Try([&] { ShowProxy(network->ProxyServer()); });
    Try([&] { ShowConnectionType(network->ConnectionType()); });
    Try([&] { SelectPhonebookEntry(forms::FromVault(network->Phonebook())); });
    Try([&] {
        for (QLineEdit* f : {txtSMTP, txtProxy, txtPort}) SetEditable(f, FullEdit());
    });
}

void frmOptions::LoadPhonebookEntries() {
    nvx::ras::RasSession session;
    if (!session.Available())
        return;
    cboPhonebooks->clear();
    const auto entries = session.Entries();
    for (int i = 0; i < entries.Count(); ++i)
        if (const auto entry = entries.Item(i))
            cboPhonebooks->addItem(forms::FromVault(entry->EntryName()));
}

void frmOptions::ShowProxy(const std::string& proxy) {
    const ProxyParts parts = SplitProxy(proxy);
    txtProxy->setText(forms::FromVault(parts.host));
    txtPort->setText(forms::FromVault(parts.port));
}

void frmOptions::ShowConnectionType(const std::string& type) {
    const bool dialUp = OptionsShowDialUp(type, *VaultInfo().VaultSystem());
    if (dialUp) {
        optDialUp->setChecked(true);
        optDialUp_Click();
    } else {
        optLan->setChecked(true);
        optLan_Click();
    }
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

void frmOptions::cmdOk_Click() {
    const std::string type = optLan->isChecked() ? "0" : "1";
    const std::string entry =
        cboPhonebooks->currentIndex() >= 0 ? forms::ToVault(cboPhonebooks->currentText()) : "";
    const auto network = VaultInfo().VaultNetwork();
    network->MessageFrom(forms::ToVault(txtFrom->text()));
    network->MessageTo(forms::ToVault(txtTo->text()));
    network->MasterCatalogURL(forms::ToVault(txtCatalog->text()));
    network->SMTPServer(forms::ToVault(txtSMTP->text()));
    network->ProxyServer(JoinProxy(forms::ToVault(txtProxy->text()), forms::ToVault(txtPort->text())));
    network->ConnectionType(type);
    network->Phonebook(entry);
    // A save that failed keeps the window open with what the user typed (see frmComments).
    if (!network->SaveValues()) {
        forms::ErrorBox(network->LastError());
        return;
    }
    accept();
}

void frmOptions::cmdCancel_Click() {
    reject();
}

}  // namespace nvxwin

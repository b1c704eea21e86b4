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
#include "nvxwin/AppState.h"
#include "nvxwin/LocalizeForm.h"
#include "nvxwin/forms/FieldInput.h"
#include "nvxwin/forms/FormSupport.h"
#include "nvxwin/vault/ConnectionRules.h"

namespace nvxwin {
namespace {

using forms::DialogClientSize;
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

}  // namespace

bool frmOptions::FullEditFlag() {
    return FullEdit();
}
void frmOptions::ResetFullEditFlag() {
    FullEdit() = false;
}

frmOptions::frmOptions(QWidget* parent) : QDialog(parent) {
    setObjectName("frmOptions");
    SetTag(this, "1511");
    setWindowFlags(Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowTitleHint |
                   Qt::WindowCloseButtonHint);
    setFixedSize(DialogClientSize(4908, 5796));
    const int inner = width() - 12;

    auto frame = [&](QGroupBox*& box, const char* name, const char* tag, int y, int height) {
        box = new QGroupBox(this);
        box->setObjectName(name);
        SetTag(box, tag);
        box->setGeometry(6, y, inner, height);
    };
    auto label = [&](QLabel*& l, QWidget* in, const char* name, const char* tag, QRect geometry) {
        l = new QLabel(in);
        l->setObjectName(name);
        SetTag(l, tag);
        l->setGeometry(geometry);
    };
    // Vault text is single-byte: nothing beyond Latin-1 can be typed into these fields.
    auto field = [&](QLineEdit*& t, QWidget* in, const char* name, const char* tip, QRect geometry, int max) {
        t = new QLineEdit(in);
        t->setObjectName(name);
        SetToolTipText(t, tip);
        t->setGeometry(geometry);
        auto* input = new forms::FieldInput(t, max);
        input->Filter = [](const QString& text, forms::FieldInput::Entry) {
            return OptionTextAcceptable(text.toStdString());
        };
        return input;
    };

    frame(fraConnection, "fraConnection", "1410", 4, 76);
    optDialUp = new QRadioButton(fraConnection);
    optDialUp->setObjectName("optDialUp");
    SetTag(optDialUp, "1314");
    SetToolTipText(optDialUp, "1229");
    optDialUp->setGeometry(10, 22, 120, 20);
    optLan = new QRadioButton(fraConnection);
    optLan->setObjectName("optLan");
    SetTag(optLan, "1315");
    SetToolTipText(optLan, "1230");
    optLan->setGeometry(10, 48, 100, 20);
    cboPhonebooks = new QComboBox(fraConnection);
    cboPhonebooks->setObjectName("cboPhonebooks");
    SetToolTipText(cboPhonebooks, "1233");
    cboPhonebooks->setGeometry(136, 44, inner - 146, 24);
    cboPhonebooks->setEnabled(false);
    label(Label7, fraConnection, "Label7", "1318", QRect(136, 22, inner - 146, 18));

    frame(fraSend, "fraSend", "1412", 84, 140);
    label(lblSMTP, fraSend, "lblSMTP", "1305", QRect(10, 16, inner - 20, 18));
    field(txtSMTP, fraSend, "txtSMTP", "1215", QRect(10, 34, inner - 20, 22), kOptionMaxLength);
    label(lblFrom, fraSend, "lblFrom", "1306", QRect(10, 58, inner - 20, 18));
    field(txtFrom, fraSend, "txtFrom", "1216", QRect(10, 76, inner - 20, 22), kOptionMaxLength);
    label(lblTo, fraSend, "lblTo", "1307", QRect(10, 98, inner - 20, 18));
    field(txtTo, fraSend, "txtTo", "1217", QRect(10, 116, inner - 20, 22), kOptionMaxLength);

    frame(fraBIOS, "fraBIOS", "1411", 228, 98);
    label(lblProxy, fraBIOS, "lblProxy", "1316", QRect(10, 16, inner - 100, 18));
    field(txtProxy, fraBIOS, "txtProxy", "1231", QRect(10, 34, inner - 100, 22), kOptionMaxLength);
    label(lblPort, fraBIOS, "lblPort", "1317", QRect(inner - 82, 16, 72, 18));
    auto* port = field(txtPort, fraBIOS, "txtPort", "1232", QRect(inner - 82, 34, 72, 22), kPortMaxLength);
    // Typed digits only: the paste key, a middle click or a drop bring nothing.
    port->Filter = [](const QString& text, forms::FieldInput::Entry how) {
        if (how != forms::FieldInput::Entry::Typed)
            return false;
        return PortTextAcceptable(text.toStdString());
    };
    txtPort->setContextMenuPolicy(Qt::NoContextMenu);
    label(lblCatalog, fraBIOS, "lblCatalog", "1308", QRect(10, 56, inner - 20, 18));
    field(txtCatalog, fraBIOS, "txtCatalog", "1219", QRect(10, 74, inner - 20, 22), kOptionMaxLength);

    cmdOk = new QPushButton(this);
    cmdOk->setObjectName("cmdOk");
    SetTag(cmdOk, "1600");
    cmdOk->setGeometry(width() - 180, height() - 30, 84, 26);
    cmdCancel = new QPushButton(this);
    cmdCancel->setObjectName("cmdCancel");
    SetTag(cmdCancel, "1601");
    cmdCancel->setGeometry(width() - 90, height() - 30, 84, 26);
    connect(cmdOk, &QPushButton::clicked, this, &frmOptions::cmdOk_Click);
    connect(cmdCancel, &QPushButton::clicked, this, &frmOptions::cmdCancel_Click);
    connect(optDialUp, &QRadioButton::clicked, this, &frmOptions::optDialUp_Click);
    connect(optLan, &QRadioButton::clicked, this, &frmOptions::optLan_Click);

    // Load.
    Try([&] { LocalizeForm(this); });
    Try([&] {
        nvx::ras::RasSession session;
        if (session.Available()) {
            cboPhonebooks->clear();
            const auto entries = session.Entries();
            for (int i = 0; i < entries.Count(); ++i)
                if (const auto entry = entries.Item(i))
                    cboPhonebooks->addItem(forms::FromVault(entry->EntryName()));
        }
    });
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
    Try([&] {
        const ProxyParts proxy = SplitProxy(network->ProxyServer());
        txtProxy->setText(forms::FromVault(proxy.host));
        txtPort->setText(forms::FromVault(proxy.port));
    });
    Try([&] {
        const std::string type = network->ConnectionType();
        bool dialUp;
        if (type == "0")
            dialUp = false;
        else if (type == "1")
            dialUp = true;
        else {
            const std::string system = VaultInfo().VaultSystem()->SystemType();
            dialUp = system == "MERIDIAN" || system == "ONYX";
        }
        if (dialUp) {
            optDialUp->setChecked(true);
            optDialUp_Click();
        } else {
            optLan->setChecked(true);
            optLan_Click();
        }
    });
    Try([&] {
        const QString stored = Lower(forms::FromVault(network->Phonebook()));
        cboPhonebooks->setCurrentIndex(-1);
        for (int i = 0; i < cboPhonebooks->count(); ++i) {
            if (Lower(cboPhonebooks->itemText(i)) == stored) {
                cboPhonebooks->setCurrentIndex(i);
                break;
            }
        }
    });
    Try([&] {
        for (QLineEdit* f : {txtSMTP, txtProxy, txtPort}) SetEditable(f, FullEdit());
    });
}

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

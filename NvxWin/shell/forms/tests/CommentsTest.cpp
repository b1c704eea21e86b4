// The comments editor: the key and paste rules, the length limits, the label check and the
// save that refreshes the viewer from the Vault.
#include <QInputMethodEvent>
#include <QLineEdit>
#include <QMenu>
#include <QMimeData>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QTimer>
#include <QtTest/QTest>

#include "EntryWays.h"
#include "nvx/test/TempDir.h"
#include "nvxwin/forms/frmComments.h"
#include "nvxwin/forms/frmMain.h"
#include "nvxwin/forms/frmView.h"
#include "nvxwin/testing/ShellWorld.h"
#include "nvxwin/testing/UnwritableVault.h"

namespace nvxwin {
namespace {

namespace fs = std::filesystem;

// Fixture on the shell test world: the `ui` double (beeps, message boxes, queued answers,
// clipboard) and the `vault` folder the tests read come from ShellWorld, not from here.
struct CommentsTest : testing::ShellWorld {
    QPointer<frmMain> main;
    std::unique_ptr<frmComments> form;
    CommentsTest() {
        // The demo Vault supplies the ticket values the tests expect, and ShowST opens the viewer
        // so that main->View() is non-null for the tests that check it follows a save.
        DemoVault();
        main = new frmMain;
        main->ShowST();
        form = std::make_unique<frmComments>(main);
        form->show();
    }
    ~CommentsTest() override {
        // The dialog built on main is released first, so it never outlives the main window it was
        // given.
        form.reset();
        delete main;
    }
    std::vector<QWidget*> Fields() const {
        return {form->txtOS,       form->txtComponents, form->txtApplications,
                form->txtSymptoms, form->txtWhen,       form->txtOtherComments};
    }
    // txtOS is the one QLineEdit; anything else is taken as a QPlainTextEdit without a check.
    static QString Text(QWidget* field) {
        if (auto* line = qobject_cast<QLineEdit*>(field))
            return line->text();
        return static_cast<QPlainTextEdit*>(field)->toPlainText();
    }
    static void Clear(QWidget* field) {
        if (auto* line = qobject_cast<QLineEdit*>(field))
            return line->clear();
        static_cast<QPlainTextEdit*>(field)->clear();
    }
};

// The expected values are those of the demo ticket, whose Symptoms section is empty.
TEST_F(CommentsTest, LoadsTheSixValuesFreshFromTheVault) {
    EXPECT_EQ(form->windowTitle().toStdString(), "Edit Comments");
    EXPECT_EQ(form->txtOS->text().toStdString(), "Debian GNU/Linux 12");
    EXPECT_EQ(form->txtComponents->toPlainText().toStdString(), "Wireless adapter");
    EXPECT_TRUE(form->txtSymptoms->toPlainText().isEmpty());
}

// Per field: "a[b]c" typed key by key leaves "abc" with two beeps, and each of the two non-7-bit
// characters sent as key text beeps once more, so four beeps in all.
TEST_F(CommentsTest, BracketsAndCharactersAbove127AreRefusedWithABeep) {
    for (QWidget* field : Fields()) {
        Clear(field);
        const int beeps = ui->beeps;
        QTest::keyClicks(field, "a[b]c");
        EXPECT_EQ(Text(field).toStdString(), "abc") << field->objectName().toStdString();
        for (const QChar c : QString::fromUtf8("\u00e9\u65e5"))
            QTest::sendKeyEvent(QTest::Click, field, Qt::Key_unknown, QString(c), Qt::NoModifier);
        EXPECT_EQ(Text(field).toStdString(), "abc");
        EXPECT_EQ(ui->beeps - beeps, 4);
    }
}

// A paste is all or nothing: one character above 127 refuses the whole clipboard with a single
// beep, while brackets, refused when typed, are accepted in a paste.
TEST_F(CommentsTest, PasteIsRefusedAsAWholeForAnAccentButBracketsMayBePasted) {
    QWidget* field = form->txtSymptoms;
    ui->clipboard = "caf\u00e9 crashes";
    QTest::keyClick(field, Qt::Key_V, Qt::ControlModifier);
    EXPECT_TRUE(Text(field).isEmpty());
    EXPECT_EQ(ui->beeps, 1);

    ui->clipboard = "error [0x1F] at boot";
    QTest::keyClick(field, Qt::Key_V, Qt::ControlModifier);
    EXPECT_EQ(Text(field).toStdString(), "error [0x1F] at boot");
    EXPECT_EQ(ui->beeps, 1);

    // txtOS still holds the demo value, which Shift+Insert must leave untouched.
    ui->clipboard = "x\u00c4";
    QTest::keyClick(form->txtOS, Qt::Key_Insert, Qt::ShiftModifier);  // the other paste key
    EXPECT_EQ(form->txtOS->text().toStdString(), "Debian GNU/Linux 12");
    EXPECT_EQ(ui->beeps, 2);
}

// Typing limit + 5 characters must leave exactly limit, for example 55 keys into txtOS keep 50.
TEST_F(CommentsTest, FieldsStopAcceptingAtTheirLimits) {
    const std::pair<QWidget*, int> limits[] = {
        {form->txtOS, 50},        {form->txtComponents, 300}, {form->txtApplications, 300},
        {form->txtSymptoms, 300}, {form->txtWhen, 300},       {form->txtOtherComments, 500}};
    for (const auto& [field, limit] : limits) {
        Clear(field);
        QTest::keyClicks(field, QString(limit + 5, 'x'));
        EXPECT_EQ(Text(field).size(), limit) << field->objectName().toStdString();
    }
    // A line break counts as the two characters the ticket stores.
    Clear(form->txtWhen);
    // 297 characters plus a break counted as two make 299 of 300, so Z still fits: the widget then
    // holds 297 + 1 + 1 = 299 characters.
    QTest::keyClicks(form->txtWhen, QString(297, 'y'));
    QTest::keyClick(form->txtWhen, Qt::Key_Return);
    QTest::keyClick(form->txtWhen, Qt::Key_Z);
    EXPECT_EQ(Text(form->txtWhen).size(), 299);
    // A paste that does not fit is cut to what fits.
    Clear(form->txtSymptoms);
    ui->clipboard = std::string(310, 'p');
    QTest::keyClick(form->txtSymptoms, Qt::Key_V, Qt::ControlModifier);
    EXPECT_EQ(Text(form->txtSymptoms).size(), 300);
}

// Labels match case and all: "symptom:" and "Applications Used:" pass, "Symptom:" at a line start
// and "Applications used:" do not, and a label is refused in any field, not only its own.
TEST_F(CommentsTest, TicketLabelsAreRefusedWithTheLabelSelected) {
    struct Case {
        const char* field;
        QString text;
        const char* refusedLabel;  // null: accepted
    };
    const Case cases[] = {
        {"txtSymptoms", "it says symptom: none", nullptr},
        {"txtSymptoms", "see\nSymptom: above", "Symptom:"},
        {"txtApplications", "Applications Used: office", nullptr},
        {"txtApplications", "Applications used: office", "Applications used:"},
        {"txtOtherComments", "When it occurs: always", "When it occurs:"},
        {"txtOS", "Operating System: Debian", "Operating System:"},
    };
    for (const auto& c : cases) {
        // A fresh window per case, with all six fields cleared, so only the case's text can trip
        // the check.
        form = std::make_unique<frmComments>(main);
        for (QWidget* f : Fields()) Clear(f);
        QWidget* field = form->findChild<QWidget*>(c.field);
        ASSERT_NE(field, nullptr) << c.field;
        if (auto* line = qobject_cast<QLineEdit*>(field))
            line->setText(c.text);
        else
            static_cast<QPlainTextEdit*>(field)->setPlainText(c.text);
        ui->messages.clear();
        form->cmdOk_Click();
        if (!c.refusedLabel) {
            EXPECT_TRUE(ui->messages.empty()) << c.text.toStdString();
            EXPECT_EQ(form->result(), QDialog::Accepted);
            continue;
        }
        // A refusal is one critical "Invalid data!" box, the offending label selected in its field
        // and the dialog left unaccepted.
        ASSERT_EQ(ui->messages.size(), 1u) << c.text.toStdString();
        EXPECT_EQ(ui->messages[0].prompt, "Invalid data!");
        EXPECT_EQ(ui->messages[0].title, "Error");
        EXPECT_EQ(ui->messages[0].style, ui::vbCritical);
        // The selection is read by the field's type, as Text does.
        const QString selected = qobject_cast<QLineEdit*>(field)
                                     ? static_cast<QLineEdit*>(field)->selectedText()
                                     : static_cast<QPlainTextEdit*>(field)->textCursor().selectedText();
        EXPECT_EQ(selected.toStdString(), c.refusedLabel);
        EXPECT_NE(form->result(), QDialog::Accepted);
    }
}

// Both fields hold a label, yet one box is shown and only txtApplications gets the selection, so
// it comes before txtOS in control order.
TEST_F(CommentsTest, TheFirstFieldInControlOrderGetsTheSelection) {
    form->txtOS->setText("Operating System: x");
    form->txtApplications->setPlainText("a\nWhen it occurs: y");
    form->cmdOk_Click();
    ASSERT_EQ(ui->messages.size(), 1u);
    EXPECT_EQ(form->txtApplications->textCursor().selectedText().toStdString(), "When it occurs:");
    EXPECT_FALSE(form->txtOS->hasSelectedText());
    // The ticket must not contain the "y" line, so a refusal saves nothing at all.
    EXPECT_EQ(vault.read("qmsuppt.txt").find("y\r\n"), std::string::npos) << "nothing saved";
}

// The ticket stores line breaks as CR LF, and the viewer must hold the file bytes read back, shown
// with CR LF as one break.
TEST_F(CommentsTest, OkSavesAndTheViewerShowsTheTicketReadBack) {
    form->txtSymptoms->setPlainText("The fan is loud\nafter an hour");
    form->txtOS->setText("Debian 12.5");
    form->cmdOk_Click();
    EXPECT_EQ(form->result(), QDialog::Accepted);
    const std::string after = vault.read("qmsuppt.txt");
    EXPECT_NE(after.find("The fan is loud\r\nafter an hour"), std::string::npos);
    EXPECT_NE(after.find("Debian 12.5"), std::string::npos);
    EXPECT_EQ(main->View()->TicketText(), after) << "the viewer shows the file as read back";
    EXPECT_EQ(main->View()->txtContainer->toPlainText(),
              QString::fromLatin1(after.data(), after.size()).replace("\r\n", "\n"));

    // Cancel writes nothing.
    frmComments again(main);
    again.txtSymptoms->setPlainText("changed");
    again.cmdCancel_Click();
    EXPECT_EQ(vault.read("qmsuppt.txt"), after);
}

// One rule for all of them: nothing above 127 enters, whichever way it comes; 7-bit text does.
TEST_F(CommentsTest, EveryWayTextEntersGoesThroughTheOneFilter) {
    // Each entry way names itself and enters a text into a field; "keys" types character by
    // character, so "caf" gets in before the accent beeps, while every other way loses the whole
    // text with one beep.
    for (const auto& [way, enter] : testing::EntryWays()) {
        for (QWidget* field :
             {static_cast<QWidget*>(form->txtOS), static_cast<QWidget*>(form->txtSymptoms)}) {
            SCOPED_TRACE(std::string(way) + " into " + field->objectName().toStdString());
            Clear(field);
            field->setFocus();
            const int beeps = ui->beeps;
            enter(*this, field, QString::fromUtf8("caf\u00e9"));
            // Keys come one by one: only the accent is refused.
            EXPECT_EQ(Text(field).toStdString(), std::string(way) == "keys" ? "caf" : "");
            EXPECT_EQ(ui->beeps - beeps, 1);
            Clear(field);
            enter(*this, field, "cafe");
            EXPECT_EQ(Text(field).toStdString(), "cafe");
        }
    }
}

// A section head brought in by the mouse would move text between the values on the next load:
// OK refuses it like a label, with the head selected, and the ticket stays as it was.
TEST_F(CommentsTest, APastedSectionHeadIsRefusedOnOk) {
    // Snapshot to prove that no way of entry lets a refused OK write anything.
    const std::string before = vault.read("qmsuppt.txt");
    for (const auto& [way, enter] : testing::EntryWays()) {
        if (std::string(way) == "keys" || std::string(way) == "input method")
            continue;  // typed brackets never get in
        SCOPED_TRACE(way);
        form = std::make_unique<frmComments>(main);
        form->show();
        Clear(form->txtSymptoms);
        enter(*this, form->txtSymptoms, "fan noise\n[Other Comments]\nsee above");
        ui->messages.clear();
        // Clicking the button, not calling cmdOk_Click, takes the path a user's click takes.
        form->cmdOk->click();
        ASSERT_EQ(ui->messages.size(), 1u);
        EXPECT_EQ(ui->messages[0].prompt, "Invalid data!");
        EXPECT_EQ(form->txtSymptoms->textCursor().selectedText().toStdString(), "[Other Comments]");
        // A refusal keeps the window open for correction.
        EXPECT_TRUE(form->isVisible());
        EXPECT_EQ(vault.read("qmsuppt.txt"), before);
    }
}

// A full, read-only or vanished Vault: OK says why it could not save, the window stays open with
// what the user typed, and the ticket in the Vault is as it was.
TEST_F(CommentsTest, AFailedSaveIsReportedAndTheTypedTextStays) {
    // The "missing" case moves the Vault aside here and moves it back afterwards.
    const fs::path moved = vault.outside() / "unplugged";
    struct Case {
        const char* name;
        // Breaks the Vault and returns a handle whose release undoes the break; null means it
        // could not be broken.
        std::function<std::shared_ptr<void>()> breakVault;
    };
    const Case cases[] = {
        {"full", [&] { return testing::MakeUnwritable(vault.path(), testing::UnwritableVault::Full); }},
        {"read-only",
         [&] { return testing::MakeUnwritable(vault.path(), testing::UnwritableVault::ReadOnly); }},
        {"missing",
         [&] {
             fs::rename(vault.path(), moved);
             // The deleter renames the folder back even though the held pointer is null.
             return std::shared_ptr<void>(nullptr, [&](void*) { fs::rename(moved, vault.path()); });
         }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        form = std::make_unique<frmComments>(main);
        form->show();
        const std::string before = vault.read("qmsuppt.txt");
        {
            const auto broken = c.breakVault();
            if (!broken && std::string(c.name) == "read-only")
                continue;  // root without mount rights: a folder's mode does not stop it
            form->txtSymptoms->setPlainText("The screen flickers");
            ui->messages.clear();
            form->cmdOk->click();

            ASSERT_EQ(ui->messages.size(), 1u);
            EXPECT_EQ(ui->messages[0].title, "Error");
            EXPECT_EQ(ui->messages[0].style, ui::vbCritical);
            EXPECT_FALSE(ui->messages[0].prompt.empty()) << "the reason";
            EXPECT_TRUE(form->isVisible()) << "the window stays open";
            // The typed text must survive the failed save for the retry.
            EXPECT_EQ(form->txtSymptoms->toPlainText().toStdString(), "The screen flickers");
        }
        EXPECT_EQ(vault.read("qmsuppt.txt"), before);
        // Room again: the same OK now saves.
        ui->messages.clear();
        // The same window, with its text intact, saves once the Vault can be written again.
        form->cmdOk->click();
        EXPECT_TRUE(ui->messages.empty());
        EXPECT_EQ(form->result(), QDialog::Accepted);
        EXPECT_NE(vault.read("qmsuppt.txt").find("The screen flickers"), std::string::npos);
    }
}

// Another writer (nvx, another window) saved the comments after this window read them: OK says so
// and saves nothing; No keeps what the user typed, Yes shows the ticket as it is now, and the
// next OK saves on top of it. Nothing of either writer is lost unasked.
TEST_F(CommentsTest, AStaleSaveSaysSoAndOffersToReload) {
    // A second backend saves with the version it just read, leaving the window's read version
    // stale.
    usecases::LocalBackend other;
    other.SaveComments({{"occurs", "after a cold start"}}, other.Ticket().version);
    const std::string theirs = vault.read("qmsuppt.txt");

    form->txtSymptoms->setPlainText("The fan is loud");
    // Queued answer to the next message box: No.
    ui->messageAnswers = {ui::vbNo};
    form->cmdOk->click();
    ASSERT_EQ(ui->messages.size(), 1u);
    EXPECT_NE(ui->messages[0].prompt.find("changed since it was read; nothing was saved"), std::string::npos);
    // Masks the style to its low three bits, the button set, which must be Yes/No.
    EXPECT_EQ(ui->messages[0].style & 7, ui::vbYesNo);
    EXPECT_TRUE(form->isVisible());
    EXPECT_EQ(form->txtSymptoms->toPlainText().toStdString(), "The fan is loud");
    EXPECT_EQ(vault.read("qmsuppt.txt"), theirs);

    ui->messages.clear();
    ui->messageAnswers = {ui::vbYes};
    // The second OK is stale again and now answered Yes, so the window reloads: txtWhen shows the
    // other writer's value and the user's Symptoms text is gone.
    form->cmdOk->click();  // still stale: asked again, and now reloaded
    ASSERT_EQ(ui->messages.size(), 1u);
    EXPECT_EQ(form->txtWhen->toPlainText().toStdString(), "after a cold start");
    EXPECT_TRUE(form->txtSymptoms->toPlainText().isEmpty());

    ui->messages.clear();
    // Retyped after the reload, the save goes on top of the other writer's value, and both must be
    // in the Vault and in the viewer.
    form->txtSymptoms->setPlainText("The fan is loud");
    form->cmdOk->click();
    EXPECT_TRUE(ui->messages.empty());
    EXPECT_EQ(form->result(), QDialog::Accepted);
    const std::string saved = vault.read("qmsuppt.txt");
    EXPECT_NE(saved.find("The fan is loud"), std::string::npos);
    EXPECT_NE(saved.find("after a cold start"), std::string::npos);
    EXPECT_NE(main->View()->TicketText().find("The fan is loud"), std::string::npos) << "the viewer follows";
}

}  // namespace
}  // namespace nvxwin

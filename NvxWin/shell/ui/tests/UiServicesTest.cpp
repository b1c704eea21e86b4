/*
 * Tests the message-box services and Qt's translations. ScriptedUi answers from its scripted
 * answers or else with the style's default button, and it records every box. The Qt services show
 * a real QMessageBox, and MsgBox blocks in its modal loop. Each test therefore queues a zero-delay
 * single-shot timer that inspects and answers the box once that loop runs. ShowRealBox wraps this
 * so the tests can compare captions with the text table in each language, and answers with
 * DefaultAnswer. The last test checks that Qt's own dialog texts follow InstallQtTranslations.
 */
#include <gtest/gtest.h>
#include <QApplication>
#include <QDialogButtonBox>
#include <QFileDialog>
#include <QKeyEvent>
#include <QMessageBox>
#include <QProcess>
#include <QPushButton>
#include <QTimer>

#include <algorithm>
#include <vector>

#include "nvx/test/TempDir.h"
#include "nvxwin/texts/Texts.h"
#include "nvxwin/ui/QtTranslations.h"
#include "nvxwin/ui/ScriptedUi.h"

using namespace nvxwin::ui;
namespace txt = nvxwin::txt;

namespace {
// One QApplication serves every widget test in this file; each such test calls this first.
QApplication& App() {
    static int argc = 1;
    static char name[] = "ui-test";
    static char* argv[] = {name, nullptr};
    // Never destroyed: Qt's input devices made by key events outlive a static application object.
    static QApplication* app = new QApplication(argc, argv);
    return *app;
}
}  // namespace

TEST(ScriptedUi, UnscriptedBoxesAnswerTheirDefaultButton) {
    // With no default flag the first button answers, so vbYesNoCancel gives vbYes.
    // vbDefaultButton2 and vbDefaultButton3 pick the second or third button.
    const std::pair<int, int> cases[] = {
        {vbOKOnly | vbCritical, vbOK},
        {vbYesNo | vbInformation | vbDefaultButton2, vbNo},
        {vbYesNoCancel | vbDefaultButton3, vbCancel},
        {vbYesNoCancel, vbYes},
        {vbOKCancel | vbDefaultButton2, vbCancel},
    };
    ScriptedUi ui;
    for (const auto& [style, answer] : cases) EXPECT_EQ(ui.MsgBox("q", style, "t"), answer) << style;
    // A scripted answer wins over the default: vbDefaultButton2 alone would give vbNo.
    ui.messageAnswers = {vbYes};
    EXPECT_EQ(ui.MsgBox("again", vbYesNo | vbDefaultButton2, "t"), vbYes);
    // The five unscripted boxes and the scripted one are all recorded, with the last call at the
    // back.
    ASSERT_EQ(ui.messages.size(), 6u);
    EXPECT_EQ(ui.messages.back().prompt, "again");
}

TEST(ScriptedUi, PrintsRealPdf) {
    App();
    nvx::test::TempDir dir;
    ScriptedUi ui;
    ui.pdfPath = (dir / "out.pdf").string();
    ui.PrintText("ABC");
    ASSERT_EQ(ui.printed.size(), 1u);
    // rfind at position 0 only tests a prefix: the file must start with the PDF header.
    EXPECT_EQ(nvx::test::ReadFile(ui.pdfPath).rfind("%PDF", 0), 0u);
    QProcess text;
    text.start("pdftotext", {QString::fromStdString(ui.pdfPath), "-"});
    // waitForFinished returns false when pdftotext cannot run (or does not finish in time), so the
    // text check is skipped instead of failed.
    if (!text.waitForFinished())
        GTEST_SKIP() << "pdftotext (poppler-utils) is not installed";
    EXPECT_EQ(QString(text.readAllStandardOutput()).trimmed(), "ABC");
}

TEST(QtUiServices, MessageBoxMapsButtonsAndDefault) {
    App();
    auto ui = MakeQtUiServices();
    // Answer the box by pressing its default button through the event loop.
    QTimer::singleShot(0, [] {
        auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
        ASSERT_NE(box, nullptr);
        EXPECT_EQ(box->windowTitle(), "Update BIOS");
        EXPECT_EQ(box->icon(), QMessageBox::Information);
        EXPECT_EQ(box->buttons().size(), 2);
        box->defaultButton()->click();
    });
    // vbDefaultButton2 on Yes/No makes No the default, so clicking the default must give vbNo.
    EXPECT_EQ(ui->MsgBox("Continue?", vbYesNo | vbInformation | vbDefaultButton2, "Update BIOS"), vbNo);
}

namespace {

// Shows a real message box of `style` and, while it is up, records its button captions and
// presses `key` (Enter answers the default button, Escape closes the box).
struct RealBox {
    // Kept sorted so the comparison does not depend on the order Qt lays out the buttons.
    std::vector<QString> captions;
    int answer = 0;
};
RealBox ShowRealBox(int style, Qt::Key key) {
    App();
    RealBox seen;
    // The lambda runs while MsgBox below is still blocking, so seen is still alive when it is
    // filled.
    QTimer::singleShot(0, [&seen, key] {
        auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
        ASSERT_NE(box, nullptr);
        for (QAbstractButton* button : box->buttons()) seen.captions.push_back(button->text());
        std::sort(seen.captions.begin(), seen.captions.end());
        // sendEvent delivers the key at once, not through the queue, so the box handles it before
        // the lambda returns.
        QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier);
        QApplication::sendEvent(box, &press);
    });
    seen.answer = MakeQtUiServices()->MsgBox("Continue?", style, "Title");
    return seen;
}

// The expected captions, taken from the text table in the current language and sorted like
// RealBox::captions.
std::vector<QString> TableCaptions(const std::vector<long>& numbers) {
    std::vector<QString> captions;
    for (long number : numbers) captions.push_back(QString::fromStdString(nvxwin::LoadText(number)));
    std::sort(captions.begin(), captions.end());
    return captions;
}

// Puts the language back to English when the test ends, also after a failed expectation.
struct LanguageReset {
    ~LanguageReset() { nvxwin::SetLanguageIndex(nvxwin::kEnglish); }
};

}  // namespace

// Every button style the program shows carries the text table's captions in each language.
TEST(QtUiServices, MessageBoxButtonsSpeakTheUsersLanguage) {
    LanguageReset reset;
    const std::pair<int, std::vector<long>> styles[] = {
        {vbOKOnly | vbCritical, {txt::kButtonOK}},
        {vbOKCancel | vbInformation, {txt::kButtonOK, txt::kButtonCancel}},
        {vbYesNo | vbDefaultButton2 | vbInformation, {txt::kWordYes, txt::kWordNo}},
        {vbYesNo | vbDefaultButton2 | vbExclamation, {txt::kWordYes, txt::kWordNo}},
        {vbYesNoCancel | vbDefaultButton3 | vbInformation, {txt::kWordYes, txt::kWordNo, txt::kButtonCancel}},
    };
    // Every language index is set in turn, and each style's real box is compared with the table's
    // captions in that language.
    for (int language = 0; language < nvxwin::kLanguageCount; ++language) {
        nvxwin::SetLanguageIndex(static_cast<std::int16_t>(language));
        for (const auto& [style, numbers] : styles)
            EXPECT_EQ(ShowRealBox(style, Qt::Key_Escape).captions, TableCaptions(numbers))
                << "language " << language << ", style " << style;
    }
}

// The double answers an unscripted box as the real box answers Enter, for every style and default.
TEST(QtUiServices, TheDoubleAnswersAsTheRealBoxDoesOnEnter) {
    // Walks every button-set value from vbOKOnly to vbRetryCancel with each of the three default
    // flags, so a default past the last button is compared too.
    for (int buttons = vbOKOnly; buttons <= vbRetryCancel; ++buttons)
        for (int defaultButton : {vbDefaultButton1, vbDefaultButton2, vbDefaultButton3}) {
            const int style = buttons | defaultButton | vbQuestion;
            EXPECT_EQ(ShowRealBox(style, Qt::Key_Return).answer, DefaultAnswer(style)) << style;
        }
}

// Closing the box answers Cancel where there is one, else the only button.
TEST(QtUiServices, EscapeAnswersCancelOrTheOnlyButton) {
    // Boxes with Cancel answer Cancel on Escape; vbOKOnly has only OK to give.
    const std::pair<int, int> cases[] = {
        {vbOKOnly, vbOK}, {vbOKCancel, vbCancel}, {vbYesNoCancel, vbCancel}, {vbRetryCancel, vbCancel}};
    for (const auto& [style, answer] : cases)
        EXPECT_EQ(ShowRealBox(style, Qt::Key_Escape).answer, answer) << style;
}

// Qt's own dialogs follow the chosen language: the file dialog's Save button, for one.
TEST(QtTranslations, QtsDialogsSpeakTheChosenLanguage) {
    App();
    const auto saveCaption = [] {
        QFileDialog dialog;
        dialog.setOption(QFileDialog::DontUseNativeDialog);
        dialog.setAcceptMode(QFileDialog::AcceptSave);
        auto* buttons = dialog.findChild<QDialogButtonBox*>();
        return buttons && buttons->button(QDialogButtonBox::Save)
                   ? buttons->button(QDialogButtonBox::Save)->text()
                   : QString();
    };
    // English returns false: nothing is installed and Qt's built-in caption "&Save" stays.
    EXPECT_FALSE(InstallQtTranslations(nvxwin::kEnglish));
    const QString english = saveCaption();
    EXPECT_EQ(english, "&Save");
    for (int language = 1; language < nvxwin::kLanguageCount; ++language) {
        // A true result for each other language means a translation was installed, and the Save
        // caption must then differ from the English one.
        ASSERT_TRUE(InstallQtTranslations(language)) << "qt6-translations-l10n is missing (scripts/setup)";
        EXPECT_NE(saveCaption(), english) << "language " << language;
    }
    // Choosing English again must remove the installed translation, not only skip installing one.
    EXPECT_FALSE(InstallQtTranslations(nvxwin::kEnglish));
    EXPECT_EQ(saveCaption(), english) << "English takes the translation away again";
}

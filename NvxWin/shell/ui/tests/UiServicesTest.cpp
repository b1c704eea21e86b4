#include <QApplication>
#include <QProcess>
#include <QTimer>
#include <QMessageBox>
#include <QPushButton>
#include <gtest/gtest.h>

#include "nvx/test/TempDir.h"
#include "nvxwin/ui/ScriptedUi.h"

using namespace nvxwin::ui;

namespace {
QApplication& App() {
    static int argc = 1;
    static char name[] = "ui-test";
    static char* argv[] = {name, nullptr};
    static QApplication app(argc, argv);
    return app;
}
}  // namespace

TEST(ScriptedUi, UnscriptedBoxesAnswerTheirDefaultButton) {
    const std::pair<int, int> cases[] = {
        {vbOKOnly | vbCritical, vbOK},
        {vbYesNo | vbInformation | vbDefaultButton2, vbNo},
        {vbYesNoCancel | vbDefaultButton3, vbCancel},
        {vbYesNoCancel, vbYes},
        {vbOKCancel | vbDefaultButton2, vbCancel},
    };
    ScriptedUi ui;
    for (const auto& [style, answer] : cases) EXPECT_EQ(ui.MsgBox("q", style, "t"), answer) << style;
    ui.messageAnswers = {vbYes};
    EXPECT_EQ(ui.MsgBox("again", vbYesNo | vbDefaultButton2, "t"), vbYes);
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
    EXPECT_EQ(nvx::test::ReadFile(ui.pdfPath).rfind("%PDF", 0), 0u);
    QProcess text;
    text.start("pdftotext", {QString::fromStdString(ui.pdfPath), "-"});
    if (!text.waitForFinished()) GTEST_SKIP() << "pdftotext (poppler-utils) is not installed";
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
    EXPECT_EQ(ui->MsgBox("Continue?", vbYesNo | vbInformation | vbDefaultButton2, "Update BIOS"), vbNo);
}

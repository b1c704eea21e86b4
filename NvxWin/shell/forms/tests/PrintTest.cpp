// Print: exactly the selected characters of the ticket (line breaks included), or the whole
// ticket; the dialog's choice is not consulted; a real PDF through Qt's printer.
#include <QPlainTextEdit>
#include <QPointer>
#include <QTextCursor>

#include "nvxwin/forms/frmMain.h"
#include "nvxwin/forms/frmView.h"
#include "nvxwin/testing/ShellWorld.h"

namespace nvxwin {
namespace {

namespace fs = std::filesystem;

// Fixture: a demo Vault, a shown main window and the support ticket opened in its view; main is a
// QPointer, so it reads null once the window is gone and the destructor's delete then does
// nothing.
struct PrintTest : testing::ShellWorld {
    QPointer<frmMain> main;
    PrintTest() {
        DemoVault();
        main = new frmMain;
        main->show();
        main->ShowST();
    }
    ~PrintTest() override { delete main; }

    // Puts the anchor at start and the position at start + length with KeepAnchor, so exactly
    // length characters are selected; textCursor() hands back a copy, which is why the cursor is
    // set back on the text box afterwards.
    void Select(int start, int length) {
        QTextCursor cursor = main->View()->txtContainer->textCursor();
        cursor.setPosition(start);
        cursor.setPosition(start + length, QTextCursor::KeepAnchor);
        main->View()->txtContainer->setTextCursor(cursor);
    }
    // Runs pdftotext on the PDF at ui->pdfPath with "-" as output, so the extracted text arrives
    // on standard output; a tool that does not finish fails the expectation instead of hanging the
    // test.
    std::string PdfText() {
        QProcess text;
        text.start("pdftotext", {QString::fromStdString(ui->pdfPath), "-"});
        EXPECT_TRUE(text.waitForFinished()) << "pdftotext (poppler-utils) is needed";
        return text.readAllStandardOutput().toStdString();
    }
};

TEST_F(PrintTest, ThreeSelectedCharactersPrintAsExactlyThoseOnPaper) {
    // Only with a pdfPath does the print go through Qt's printer into a real file in the test
    // folder.
    ui->pdfPath = (dir / "ticket.pdf").string();
    Select(7, 3);  // "Norvex Support Ticket": "Sup"
    main->tbrMenu_ButtonClick(tbrMenuButton::kPrint);
    ASSERT_EQ(ui->printRequests.size(), 1u);
    EXPECT_EQ(ui->printRequests[0].title, "Print");
    EXPECT_TRUE(ui->printRequests[0].selectionAvailable);
    // ui->printed holds each text handed to the printer, so one entry means one print job.
    ASSERT_EQ(ui->printed, std::vector<std::string>{"Sup"});
    std::string onPaper = PdfText();
    while (!onPaper.empty() && (onPaper.back() == '\n' || onPaper.back() == '\f')) onPaper.pop_back();
    EXPECT_EQ(onPaper, "Sup");
}

TEST_F(PrintTest, ASelectionOverALineEndKeepsTheTicketsLineBreak) {
    // Four characters but five bytes: the CRLF counts as one character in the text box and is
    // printed as the ticket's own "\r\n".
    Select(19, 4);  // "et", the line break, "="
    main->mnuST_Click(mnuSTItem::kPrint);
    ASSERT_EQ(ui->printed.size(), 1u);
    EXPECT_EQ(ui->printed[0], "et\r\n=");
}

TEST_F(PrintTest, WithoutSelectionTheWholeTicketAndCancelPrintsNothing) {
    main->tbrMenu_ButtonClick(tbrMenuButton::kPrint);
    ASSERT_EQ(ui->printRequests.size(), 1u);
    EXPECT_FALSE(ui->printRequests[0].selectionAvailable);
    ASSERT_EQ(ui->printed.size(), 1u);
    // With nothing selected the print is the ticket file's bytes unchanged.
    EXPECT_EQ(ui->printed[0], vault.read("qmsuppt.txt"));

    // The print dialog answers Cancel: the count stays at one and no message box appears.
    ui->printAnswers = {false};
    Select(0, 5);
    main->tbrMenu_ButtonClick(tbrMenuButton::kPrint);
    EXPECT_EQ(ui->printed.size(), 1u);
    EXPECT_TRUE(ui->messages.empty());
}

TEST_F(PrintTest, ATicketWithLatin1BytesPrintsItsCharacters) {
    // The window is rebuilt so it loads the rewritten ticket, whose first six bytes now hold two
    // single-byte Latin-1 characters.
    delete main;
    vault.write("qmsuppt.txt", vault.read("qmsuppt.txt").replace(0, 6, "N\xF6rv\xE9x"));
    main = new frmMain;
    main->ShowST();
    Select(0, 6);
    main->tbrMenu_ButtonClick(tbrMenuButton::kPrint);
    ASSERT_EQ(ui->printed.size(), 1u);
    EXPECT_EQ(ui->printed[0], "N\u00f6rv\u00e9x");  // UTF-8 for the printer
}

// Every "\r\n", "\n" or "\r" is one character; positions run a0 b1 CRLF2 c3 d4 LF5 e6 CR7 f8, so a
// range past the end is clipped (7,3 gives "\rf") and one starting at 9 or with length 0 is empty.
TEST(TextBoxRange, CountsEachLineBreakAsOneCharacter) {
    const std::string text = "ab\r\ncd\ne\rf";
    EXPECT_EQ(TextBoxRange(text, 0, 3), "ab\r\n");
    EXPECT_EQ(TextBoxRange(text, 3, 4), "cd\ne");
    EXPECT_EQ(TextBoxRange(text, 7, 3), "\rf");
    EXPECT_EQ(TextBoxRange(text, 8, 5), "f");
    EXPECT_EQ(TextBoxRange(text, 9, 1), "");
    EXPECT_EQ(TextBoxRange(text, 2, 0), "");
}

}  // namespace
}  // namespace nvxwin

/*
 * Checks LocalizeForm on windows marked the way designers mark them. SampleWindow holds one
 * control of each kind; a test sets a language with LanguageScope, localizes, and compares each
 * text with LoadText of its number. One test covers every language, every kind of control and the
 * font rule. Others pin known wordings and sizes, window Tags that are not numbers, a language
 * with no texts, and localizing one window a second time. The suite creates a single QApplication,
 * which the widgets need.
 */
#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDialog>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QMainWindow>
#include <QMenuBar>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTabWidget>
#include <QTableWidget>
#include <QToolBar>
#include <QTreeWidget>
#include <QVBoxLayout>
#include <memory>

#include "nvxwin/texts/Texts.h"
#include "nvxwin/texts/testing/LanguageScope.h"
#include "nvxwin/ui/LocalizeForm.h"

using namespace nvxwin;
using nvxwin::test::LanguageScope;

namespace {

// Looks up the number in the same table LocalizeForm reads, for the language the current
// LanguageScope has set.
QString T(int number) {
    return QString::fromStdString(LoadText(number));
}

// A window with one control of every kind the localizer knows, marked the way designers mark them.
struct SampleWindow {
    // Every control below ends up parented to this window, so the raw pointers stay valid as long
    // as the SampleWindow lives.
    std::unique_ptr<QMainWindow> window = std::make_unique<QMainWindow>();
    QMenu* menu = nullptr;
    QAction *view = nullptr, *send = nullptr, *separator = nullptr, *exit = nullptr, *notNumber = nullptr;
    QAction *toolView = nullptr, *toolSeparator = nullptr;
    QLabel *label = nullptr, *keepFont = nullptr, *untagged = nullptr, *noText = nullptr;
    QGroupBox* frame = nullptr;
    QRadioButton* option = nullptr;
    QCheckBox* check = nullptr;
    QPushButton *ok = nullptr, *leading = nullptr, *zero = nullptr, *inKeptPanel = nullptr;
    QLineEdit* field = nullptr;
    QComboBox* combo = nullptr;
    QTabWidget* tabs = nullptr;
    QTreeWidget* tree = nullptr;
    QTableWidget* table = nullptr;
    QPlainTextEdit* readme = nullptr;
    QWidget* keptPanel = nullptr;
    QDialog* ownedDialog = nullptr;

    SampleWindow() {
        window->setWindowTitle("design title");
        window->setProperty("Tag", "1511");

        // The menu's design title is its number; the test reads the result back through
        // menu->title().
        menu = window->menuBar()->addMenu("1000");
        view = menu->addAction("1001");
        // With a Caption property set, the number comes from the property and the design text is
        // ignored.
        send = menu->addAction("design caption");
        send->setProperty("Caption", "1003");
        separator = menu->addSeparator();
        exit = menu->addAction("1008");
        // "1008 x" is not a whole number, and menu items take no leading number, so this item
        // keeps its design text.
        notNumber = menu->addAction("1008 x");

        QToolBar* toolbar = window->addToolBar("bar");
        toolView = toolbar->addAction("1100");
        toolView->setProperty("ToolTipText", "1200");
        toolSeparator = toolbar->addSeparator();

        auto* central = new QWidget(window.get());
        window->setCentralWidget(central);
        auto* layout = new QVBoxLayout(central);

        frame = new QGroupBox("design frame", central);
        frame->setProperty("Tag", "1410");
        frame->setProperty("ToolTipText", "1230");
        auto* frameLayout = new QVBoxLayout(frame);
        option = new QRadioButton("design option", frame);
        option->setProperty("Tag", "1314");
        option->setProperty("ToolTipText", "1229");
        label = new QLabel("design label", frame);
        label->setProperty("Tag", "1318");
        // The Tag is compared in upper case, so "keep font" in lower case still keeps the label's
        // font; it starts with no digit, so the text stays too.
        keepFont = new QLabel("(c) Quorvan-Miradex", frame);
        keepFont->setProperty("Tag", "keep font");
        frameLayout->addWidget(option);
        frameLayout->addWidget(label);
        frameLayout->addWidget(keepFont);
        layout->addWidget(frame);

        untagged = new QLabel("untagged", central);
        noText = new QLabel("no text", central);
        // The test expects 1019 to have no text in any language's table, so this label stays "no
        // text".
        noText->setProperty("Tag", "1019");
        check = new QCheckBox("design check", central);
        check->setProperty("Tag", "1321");
        check->setProperty("ToolTipText", "1236");
        ok = new QPushButton("design ok", central);
        ok->setProperty("Tag", "1600");
        leading = new QPushButton("design leading", central);
        // Leading-number cases: "1602 (opens the options)" and "1218abc" give 1602 and 1218, while
        // the zero button's "0" is ignored and "-1218" starts with no digit, so both of its texts
        // stay as designed.
        leading->setProperty("Tag", "1602 (opens the options)");
        leading->setProperty("ToolTipText", "1218abc");
        zero = new QPushButton("design zero", central);
        zero->setProperty("Tag", "0");
        zero->setProperty("ToolTipText", "-1218");
        field = new QLineEdit(central);
        field->setProperty("ToolTipText", "1215");
        combo = new QComboBox(central);
        combo->setProperty("ToolTipText", "1233");
        for (QWidget* w :
             {static_cast<QWidget*>(untagged), static_cast<QWidget*>(noText), static_cast<QWidget*>(check),
              static_cast<QWidget*>(ok), static_cast<QWidget*>(leading), static_cast<QWidget*>(zero),
              static_cast<QWidget*>(field), static_cast<QWidget*>(combo)})
            layout->addWidget(w);

        tabs = new QTabWidget(central);
        // The first page is a label with its own Tag, so the test proves the walk enters
        // QTabWidget pages.
        tabs->addTab(new QLabel("page one"), "design tab 1");
        tabs->addTab(new QWidget, "design tab 2");
        tabs->tabBar()->setTabData(0, QVariantMap{{"Tag", "1400"}, {"ToolTipText", "1212"}});
        // Tab 1's Tag is not a number, so its text stays "design tab 2"; it also has no
        // ToolTipText.
        tabs->tabBar()->setTabData(1, QVariantMap{{"Tag", "no number"}});
        tabs->widget(0)->setProperty("Tag", "1309");  // a label on a page
        layout->addWidget(tabs);

        tree = new QTreeWidget(central);
        tree->setHeaderLabels({"design 1", "design 2"});
        // Header numbers sit in Qt::UserRole of the horizontal header; the display text is what
        // gets replaced. Table column 0 has no number and stays "design A".
        tree->model()->setHeaderData(0, Qt::Horizontal, "1309", Qt::UserRole);
        tree->model()->setHeaderData(1, Qt::Horizontal, "1310", Qt::UserRole);
        table = new QTableWidget(1, 2, central);
        table->setHorizontalHeaderLabels({"design A", "design B"});
        table->model()->setHeaderData(1, Qt::Horizontal, "1311", Qt::UserRole);
        layout->addWidget(tree);
        layout->addWidget(table);

        readme = new QPlainTextEdit(central);
        readme->setProperty("Tag", "KEEP FONT");
        // The read-me keeps Courier New at 10 points because its Tag is KEEP FONT.
        readme->setFont(QFont("Courier New", 10));
        keptPanel = new QWidget(central);
        keptPanel->setProperty("Tag", "KEEP FONT");
        inKeptPanel = new QPushButton("design", keptPanel);
        // The button in the kept panel has its own Tag, so it is localized itself and takes the
        // form font after all, as the font check below expects.
        inKeptPanel->setProperty("Tag", "1601");
        layout->addWidget(readme);
        layout->addWidget(keptPanel);

        // A dialog parented to the window is a separate window: the walk skips it, so neither its
        // title nor its button changes.
        ownedDialog = new QDialog(window.get());
        ownedDialog->setProperty("Tag", "1500");
        auto* dialogButton = new QPushButton("dialog", ownedDialog);
        dialogButton->setProperty("Tag", "1600");
    }
};

class LocalizeFormTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        // Static because QApplication keeps references to argc and argv; the application is
        // created once and never deleted, so it outlives every test.
        static int argc = 1;
        static char name[] = "nvxwin_localize_test";
        static char* argv[] = {name, nullptr};
        if (!QApplication::instance())
            new QApplication(argc, argv);
    }
};

}  // namespace

TEST_F(LocalizeFormTest, EveryKindOfControlIsTranslatedInEveryLanguage) {
    // A new SampleWindow per language keeps one language's results from feeding the next.
    for (std::int16_t language = 0; language < kLanguageCount; ++language) {
        LanguageScope scope(language);
        SCOPED_TRACE(language);
        SampleWindow s;
        // Captured before localizing so the kept label's whole font description can be compared
        // afterwards.
        const QFont designFont = s.keepFont->font();
        LocalizeForm(s.window.get());

        EXPECT_EQ(s.window->windowTitle(), T(1511));
        EXPECT_EQ(s.menu->title(), T(1000));
        EXPECT_EQ(s.view->text(), T(1001));
        EXPECT_EQ(s.send->text(), T(1003));
        EXPECT_EQ(s.exit->text(), T(1008));
        EXPECT_EQ(s.notNumber->text(), "1008 x");
        EXPECT_EQ(s.toolView->text(), T(1100));
        EXPECT_EQ(s.toolView->toolTip(), T(1200));
        EXPECT_EQ(s.frame->title(), T(1410));
        EXPECT_EQ(s.frame->toolTip(), T(1230));
        EXPECT_EQ(s.option->text(), T(1314));
        EXPECT_EQ(s.option->toolTip(), T(1229));
        EXPECT_EQ(s.label->text(), T(1318));
        EXPECT_EQ(s.check->text(), T(1321));
        EXPECT_EQ(s.check->toolTip(), T(1236));
        EXPECT_EQ(s.ok->text(), T(1600));
        EXPECT_EQ(s.leading->text(), T(1602));
        EXPECT_EQ(s.leading->toolTip(), T(1218));
        EXPECT_EQ(s.field->toolTip(), T(1215));
        EXPECT_EQ(s.combo->toolTip(), T(1233));
        EXPECT_EQ(s.tabs->tabText(0), T(1400));
        EXPECT_EQ(s.tabs->tabToolTip(0), T(1212));
        EXPECT_EQ(s.tabs->tabText(1), "design tab 2");
        EXPECT_EQ(static_cast<QLabel*>(s.tabs->widget(0))->text(), T(1309));
        EXPECT_EQ(s.tree->headerItem()->text(0), T(1309));
        EXPECT_EQ(s.tree->headerItem()->text(1), T(1310));
        EXPECT_EQ(s.table->horizontalHeaderItem(0)->text(), "design A");
        EXPECT_EQ(s.table->horizontalHeaderItem(1)->text(), T(1311));
        EXPECT_EQ(s.inKeptPanel->text(), T(1601));

        // Left as designed: no number, no text, 0 or a negative number, a separate window.
        EXPECT_EQ(s.untagged->text(), "untagged");
        EXPECT_EQ(s.noText->text(), "no text");
        EXPECT_EQ(s.zero->text(), "design zero");
        EXPECT_TRUE(s.zero->toolTip().isEmpty());
        EXPECT_TRUE(s.separator->text().isEmpty());
        // The owned dialog never had a title and is skipped, so it stays empty rather than taking
        // text 1500.
        EXPECT_EQ(s.ownedDialog->windowTitle(), "");

        // Fonts: the default face at the language's size, except where the Tag says keep font.
        const int size = (language == kJapanese || language == kChineseSimplified) ? 9 : 8;
        for (QWidget* w : {static_cast<QWidget*>(s.label), static_cast<QWidget*>(s.ok),
                           static_cast<QWidget*>(s.field), static_cast<QWidget*>(s.frame),
                           static_cast<QWidget*>(s.tree), static_cast<QWidget*>(s.inKeptPanel)}) {
            // The class name in the failure message tells which widget got the wrong size.
            EXPECT_EQ(w->font().pointSize(), size) << w->metaObject()->className();
            EXPECT_EQ(w->font().family(), QGuiApplication::font().family());
        }
        EXPECT_EQ(s.keepFont->text(), "(c) Quorvan-Miradex");
        EXPECT_EQ(s.keepFont->font().toString(), designFont.toString());
        EXPECT_EQ(s.readme->font().family(), "Courier New");
        EXPECT_EQ(s.readme->font().pointSize(), 10);
    }
}

TEST_F(LocalizeFormTest, KnownWordingsAndFontSizes) {
    // Each case is a language, its caption for 1600, its title for 1511 and its font size.
    const std::tuple<std::int16_t, const char*, const char*, int> cases[] = {
        {kEnglish, "OK", "Connection Options", 8},    {kSpanish, "Aceptar", "Opciones de conexión", 8},
        {kGerman, "OK", "Verbindungsoptionen", 8},    {kJapanese, "OK", "接続オプション", 9},
        {kChineseTraditional, "確定", "連線選項", 8}, {kChineseSimplified, "确定", "连接选项", 9},
    };
    for (const auto& [language, ok, title, size] : cases) {
        LanguageScope scope(language);
        QDialog dialog;
        dialog.setProperty("Tag", "1511");
        QPushButton button("design", &dialog);
        button.setProperty("Tag", "1600");
        LocalizeForm(&dialog);
        EXPECT_EQ(button.text(), QString::fromUtf8(ok)) << language;
        EXPECT_EQ(dialog.windowTitle(), QString::fromUtf8(title)) << language;
        EXPECT_EQ(button.font().pointSize(), size) << language;
        // FormFont must report the same size the button was given.
        EXPECT_EQ(FormFont()->pointSize(), size);
    }
}

TEST_F(LocalizeFormTest, EmptyWindowTagKeepsTheDesignCaption) {
    LanguageScope german(kGerman);
    // An empty Tag, a word and "-" are not whole numbers, so the window title is left untouched.
    for (const char* tag : {"", "Norvex", "-"}) {
        QMainWindow window;
        window.setWindowTitle("Norvex for Windows");
        window.setProperty("Tag", tag);
        LocalizeForm(&window);
        EXPECT_EQ(window.windowTitle(), "Norvex for Windows") << tag;
    }
}

TEST_F(LocalizeFormTest, LanguageWithoutTextsLeavesTheWindowAsDesigned) {
    // kLanguageCount is one past the last language, so there is neither a text block nor a font
    // size, and every step has to fail quietly.
    LanguageScope missing(kLanguageCount);  // no block, no font size: every step fails
    SampleWindow s;
    const QFont before = s.ok->font();
    LocalizeForm(s.window.get());
    // A null form must also return without throwing.
    LocalizeForm(nullptr);
    EXPECT_EQ(s.window->windowTitle(), "design title");
    // The action's text was never replaced, so it still shows its number.
    EXPECT_EQ(s.view->text(), "1001");
    EXPECT_EQ(s.ok->text(), "design ok");
    EXPECT_EQ(s.ok->font().toString(), before.toString());
}

TEST_F(LocalizeFormTest, DesignValuesStaySoAWindowCanBeLocalizedAgain) {
    SampleWindow s;
    {
        LanguageScope french(kFrench);
        LocalizeForm(s.window.get());
        EXPECT_EQ(s.ok->text(), "OK");
        EXPECT_EQ(s.check->text(), "Effacer les paramètres");
    }
    LanguageScope italian(kItalian);
    LocalizeForm(s.window.get());
    EXPECT_EQ(s.check->text(), "Cancella impostazioni");
    EXPECT_EQ(s.toolView->toolTip(), "Visualizza il ticket di assistenza");
    // The first pass moved view's "1001" into its Caption property and send kept "1003" there, so
    // the second pass still finds both numbers and gives Italian texts.
    EXPECT_EQ(s.send->text(), "I&nvia tramite e-mail...");
    EXPECT_EQ(s.view->text(), "&Visualizza");
    EXPECT_EQ(s.toolView->text(), "Visualizza");
}

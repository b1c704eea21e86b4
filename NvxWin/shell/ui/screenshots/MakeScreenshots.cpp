// Renders the connection options dialog, as its designer marks it with text numbers, in English,
// German and Japanese, and saves each as a PNG. Run it off screen:
//
//     QT_QPA_PLATFORM=offscreen build/main/bin/nvxwin_text_screenshots docs/screenshots
//
// It shows at a glance that every language's texts fit and that the machine's fonts draw them.
#include <QApplication>
#include <QComboBox>
#include <QDialog>
#include <QDir>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPixmap>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>
#include <cstdio>

#include "nvxwin/texts/Texts.h"
#include "nvxwin/ui/LocalizeForm.h"

namespace {

// Sets the Tag and, if given, ToolTipText properties that LocalizeForm reads, and returns the same
// widget so it can be added inline; callers cast it back to its own type.
QWidget* Tagged(QWidget* w, const char* tag, const char* toolTip = nullptr) {
    w->setProperty("Tag", tag);
    if (toolTip)
        w->setProperty("ToolTipText", toolTip);
    return w;
}

// A text field gets only a tool-tip number: LocalizeForm gives fields no caption, so the value
// shown stays as given.
QLineEdit* Field(const char* toolTip, const QString& value) {
    auto* field = new QLineEdit(value);
    field->setProperty("ToolTipText", toolTip);
    return field;
}

// The connection options dialog with the numbers its designer writes (texts as at design time).
std::unique_ptr<QDialog> ConnectionOptions() {
    auto dialog = std::make_unique<QDialog>();
    dialog->setProperty("Tag", "1511");
    dialog->setMinimumWidth(420);
    auto* layout = new QVBoxLayout(dialog.get());

    // The group box carries its number both as design title and as Tag; only the Tag decides the
    // title after localizing.
    auto* connection = static_cast<QGroupBox*>(Tagged(new QGroupBox("1410"), "1410"));
    auto* c = new QGridLayout(connection);
    auto* dialUp = static_cast<QRadioButton*>(Tagged(new QRadioButton("1314"), "1314", "1229"));
    auto* lan = static_cast<QRadioButton*>(Tagged(new QRadioButton("1315"), "1315", "1230"));
    lan->setChecked(true);
    // The combo box has only a tool-tip number, so its item "provider" is left untranslated.
    auto* phonebooks = new QComboBox;
    phonebooks->setProperty("ToolTipText", "1233");
    phonebooks->addItem("provider");
    phonebooks->setEnabled(false);
    c->addWidget(dialUp, 0, 0);
    c->addWidget(lan, 0, 1);
    c->addWidget(Tagged(new QLabel("1318"), "1318"), 1, 0, 1, 2);
    c->addWidget(phonebooks, 2, 0, 1, 2);
    layout->addWidget(connection);

    auto* send = static_cast<QGroupBox*>(Tagged(new QGroupBox("1412"), "1412"));
    auto* s = new QVBoxLayout(send);
    s->addWidget(Tagged(new QLabel("1305"), "1305"));
    s->addWidget(Field("1215", "mail.example.net"));
    s->addWidget(Tagged(new QLabel("1306"), "1306"));
    s->addWidget(Field("1216", "owner@example.net"));
    s->addWidget(Tagged(new QLabel("1307"), "1307"));
    s->addWidget(Field("1217", "support@example.com"));
    layout->addWidget(send);

    auto* download = static_cast<QGroupBox*>(Tagged(new QGroupBox("1411"), "1411"));
    auto* d = new QGridLayout(download);
    d->addWidget(Tagged(new QLabel("1316"), "1316"), 0, 0);
    d->addWidget(Tagged(new QLabel("1317"), "1317"), 0, 1);
    auto* port = Field("1232", "8080");
    port->setMaxLength(4);
    port->setFixedWidth(60);
    d->addWidget(Field("1231", "proxy.example.net"), 1, 0);
    d->addWidget(port, 1, 1);
    d->addWidget(Tagged(new QLabel("1308"), "1308"), 2, 0, 1, 2);
    d->addWidget(Field("1219", "https://updates.example.com/catalog"), 3, 0, 1, 2);
    layout->addWidget(download);

    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(Tagged(new QPushButton("1600"), "1600"));
    buttons->addWidget(Tagged(new QPushButton("1601"), "1601"));
    layout->addLayout(buttons);
    // The widgets and layouts created above are parented to the dialog, so destroying the returned
    // pointer frees them all.
    return dialog;
}

// The dialog with a plain title bar drawn above it: off screen there is no window frame, and the
// caption is one of the texts to show.
QPixmap WithTitleBar(QWidget* window) {
    const QPixmap body = window->grab();
    // The bar is one text line of the window's font plus 10 pixels, so it follows whatever size
    // LocalizeForm gave the window.
    const int barHeight = window->fontMetrics().height() + 10;
    // Two pixels wider and one taller than body plus bar: the grey fill left uncovered forms a
    // one-pixel border on the left, right and bottom, none on top.
    QPixmap framed(body.width() + 2, body.height() + barHeight + 1);
    framed.fill(QColor(0x80, 0x80, 0x80));
    QPainter painter(&framed);
    painter.fillRect(1, 0, body.width(), barHeight, QColor(0x0A, 0x24, 0x6A));
    painter.setPen(Qt::white);
    QFont bold = window->font();
    bold.setBold(true);
    painter.setFont(bold);
    painter.drawText(QRect(8, 0, body.width() - 8, barHeight), Qt::AlignVCenter | Qt::AlignLeft,
                     window->windowTitle());
    painter.drawPixmap(1, barHeight, body);
    return framed;
}

}  // namespace

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    // Without an argument the PNGs go to docs/screenshots under the working directory.
    const QString folder = argc > 1 ? QString::fromLocal8Bit(argv[1]) : QStringLiteral("docs/screenshots");
    // mkpath also succeeds when the folder already exists, so reruns overwrite the files.
    if (!QDir().mkpath(folder)) {
        std::fprintf(stderr, "cannot create %s\n", qPrintable(folder));
        return 1;
    }
    // Each pair is a language index and the code used in the file name, e.g.
    // "connection-options-de.png".
    const std::pair<std::int16_t, const char*> languages[] = {
        {nvxwin::kEnglish, "en"}, {nvxwin::kGerman, "de"}, {nvxwin::kJapanese, "ja"}};
    for (const auto& [index, code] : languages) {
        nvxwin::SetLanguageIndex(index);
        // A new dialog is built for each language so every shot starts from the design values.
        auto dialog = ConnectionOptions();
        nvxwin::LocalizeForm(dialog.get());
        // Sizing after localizing lets the dialog grow to fit the translated texts before it is
        // grabbed.
        dialog->adjustSize();
        dialog->show();
        // Processing events lets the shown dialog finish its layout and painting before grab()
        // reads it.
        app.processEvents();
        const QString file = folder + "/connection-options-" + code + ".png";
        if (!WithTitleBar(dialog.get()).save(file)) {
            std::fprintf(stderr, "cannot write %s\n", qPrintable(file));
            return 1;
        }
        // Printing the localized title with each file shows at once whether the caption was
        // translated.
        std::printf("%s (%s)\n", qPrintable(file), qPrintable(dialog->windowTitle()));
    }
    return 0;
}

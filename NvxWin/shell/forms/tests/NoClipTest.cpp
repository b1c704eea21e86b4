// Every window of the program, opened offscreen in each of the nine languages: no caption of a
// label, button, check box, option button or frame may be cut by its own rectangle or by the
// widgets it sits in, nor hide under a control drawn over it. Text is measured with the widget's
// own font; access-key ampersands take no room, word-wrapped labels are measured wrapped.
//
// With NVXWIN_NO_CLIP_PICTURES=FOLDER each window is also saved as FOLDER/<language>-<window>.png.
#include <QAbstractButton>
#include <QCheckBox>
#include <QDir>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QStyle>
#include <QStyleOptionButton>
#include <QStyleOptionGroupBox>
#include <QTimer>
#include <QToolButton>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include "nvxwin/core/modRegistry.h"
#include "nvxwin/forms/frmAbout.h"
#include "nvxwin/forms/frmBIOSDownLoad.h"
#include "nvxwin/forms/frmBIOSInfo.h"
#include "nvxwin/forms/frmBIOSPwd.h"
#include "nvxwin/forms/frmComments.h"
#include "nvxwin/forms/frmConnectionError.h"
#include "nvxwin/forms/frmLogon.h"
#include "nvxwin/forms/frmMain.h"
#include "nvxwin/forms/frmNvxInfo.h"
#include "nvxwin/forms/frmNvxUpdate.h"
#include "nvxwin/forms/frmOptions.h"
#include "nvxwin/forms/frmProcessing.h"
#include "nvxwin/forms/frmReadme.h"
#include "nvxwin/forms/frmSendST.h"
#include "nvxwin/forms/frmSplash.h"
#include "nvxwin/forms/frmSuppInfo.h"
#include "nvxwin/forms/frmUpdateBIOS.h"
#include "nvxwin/forms/frmView.h"
#include "nvxwin/testing/ShellWorld.h"
#include "nvxwin/ui/Timer.h"
#include "nvxwin/ui/UiServices.h"

namespace nvxwin {
namespace {

using testing::ShellWorld;

const char* const kLanguageNames[] = {"en", "fr", "it", "de", "es", "pt", "ja", "zh-Hant", "zh-Hans"};
// A locale of each language, for the splash, which chooses the language itself.
const char* const kLocales[] = {"en_US.UTF-8", "fr_FR.UTF-8", "it_IT.UTF-8", "de_DE.UTF-8", "es_ES.UTF-8",
                                "pt_PT.UTF-8", "ja_JP.UTF-8", "zh_TW.UTF-8", "zh_CN.UTF-8"};

// The text as drawn: "&&" is one ampersand, a single "&" marks the access key and takes no room.
QString Drawn(const QString& text) {
    QString drawn;
    for (qsizetype i = 0; i < text.size(); ++i) {
        if (text[i] == '&' && i + 1 < text.size())
            ++i;
        drawn += text[i];
    }
    return drawn;
}

// Where a caption's text lies in its widget's coordinates and the room it has there; nothing for
// widgets without a caption.
struct Caption {
    QString text;
    QRect textRect;
    QRect room;
};

QStyleOptionButton ButtonOption(const QAbstractButton& button) {
    QStyleOptionButton option;
    option.initFrom(&button);
    option.text = button.text();
    option.icon = button.icon();
    option.iconSize = button.iconSize();
    if (const auto* push = qobject_cast<const QPushButton*>(&button)) {
        if (push->isFlat())
            option.features |= QStyleOptionButton::Flat;
        if (push->autoDefault() || push->isDefault())
            option.features |= QStyleOptionButton::AutoDefaultButton;
        if (push->isDefault())
            option.features |= QStyleOptionButton::DefaultButton;
    }
    return option;
}

std::optional<Caption> LabelCaption(const QLabel& label) {
    if (label.text().isEmpty() || !label.pixmap().isNull())
        return std::nullopt;
    const QFontMetrics metrics(label.font());
    const QString text = label.buddy() ? Drawn(label.text()) : label.text();
    const QRect room =
        label.contentsRect().adjusted(label.margin(), label.margin(), -label.margin(), -label.margin());
    const int flags = static_cast<int>(label.alignment()) | (label.wordWrap() ? Qt::TextWordWrap : 0);
    const QSize size = metrics.boundingRect(QRect(0, 0, room.width(), 100000), flags, text).size();
    return Caption{text, QStyle::alignedRect(label.layoutDirection(), label.alignment(), size, room), room};
}

std::optional<Caption> ButtonCaption(const QAbstractButton& button) {
    if (button.text().isEmpty())
        return std::nullopt;
    const QStyleOptionButton option = ButtonOption(button);
    const QStyle::SubElement contents = qobject_cast<const QCheckBox*>(&button) ? QStyle::SE_CheckBoxContents
                                        : qobject_cast<const QRadioButton*>(&button)
                                            ? QStyle::SE_RadioButtonContents
                                            : QStyle::SE_PushButtonContents;
    const QRect room = button.style()->subElementRect(contents, &option, &button);
    QSize size = QFontMetrics(button.font()).size(Qt::TextShowMnemonic, button.text());
    if (!button.icon().isNull())
        size.rwidth() += button.iconSize().width() + 4;
    const Qt::Alignment alignment =
        contents == QStyle::SE_PushButtonContents ? Qt::AlignCenter : Qt::AlignLeft | Qt::AlignVCenter;
    return Caption{Drawn(button.text()), QStyle::alignedRect(button.layoutDirection(), alignment, size, room),
                   room};
}

std::optional<Caption> FrameCaption(const QGroupBox& box) {
    if (box.title().isEmpty())
        return std::nullopt;
    QStyleOptionGroupBox option;
    option.initFrom(&box);
    option.text = box.title();
    option.lineWidth = 1;
    option.textAlignment = box.alignment();
    option.subControls = QStyle::SC_GroupBoxFrame | QStyle::SC_GroupBoxLabel;
    if (box.isFlat())
        option.features |= QStyleOptionFrame::Flat;
    const QRect label =
        box.style()->subControlRect(QStyle::CC_GroupBox, &option, QStyle::SC_GroupBoxLabel, &box);
    return Caption{Drawn(box.title()), label, box.rect()};
}

std::optional<Caption> CaptionOf(const QWidget& widget) {
    if (qobject_cast<const QToolButton*>(&widget))
        return std::nullopt;  // the toolbar has its own fit rule
    if (const auto* label = qobject_cast<const QLabel*>(&widget))
        return LabelCaption(*label);
    if (const auto* button = qobject_cast<const QAbstractButton*>(&widget))
        return ButtonCaption(*button);
    if (const auto* box = qobject_cast<const QGroupBox*>(&widget))
        return FrameCaption(*box);
    return std::nullopt;
}

QString Describe(const QWidget& widget) {
    return QString("%1 \"%2\"")
        .arg(widget.objectName().isEmpty() ? widget.metaObject()->className() : widget.objectName());
}

// What cuts the caption: its own room, a widget it sits in, or a sibling drawn over it.
std::optional<QString> WhatCuts(const QWidget& widget, const QWidget& window, const Caption& caption) {
    if (!caption.room.contains(caption.textRect))
        return QString("needs %1x%2, has %3x%4")
            .arg(caption.textRect.width())
            .arg(caption.textRect.height())
            .arg(caption.room.width())
            .arg(caption.room.height());
    QRect text = caption.textRect;
    for (const QWidget* child = &widget; child != &window; child = child->parentWidget()) {
        const QWidget* parent = child->parentWidget();
        text.translate(child->pos());
        // Siblings created later are drawn over this one.
        const auto siblings = parent->children();
        for (qsizetype i = siblings.indexOf(const_cast<QWidget*>(child)) + 1; i < siblings.size(); ++i) {
            const auto* over = qobject_cast<const QWidget*>(siblings[i]);
            if (over && !over->isWindow() && over->isVisibleTo(&window) && over->geometry().intersects(text))
                return QString("lies under %1").arg(over->objectName());
        }
        if (!parent->rect().contains(text))
            return QString("runs out of %1 (%2 px wide, %3 px high)")
                .arg(parent->objectName())
                .arg(parent->width())
                .arg(parent->height());
    }
    return std::nullopt;
}

// A widget the designer parked wholly outside its container (or inside such a one) is not shown.
bool Parked(const QWidget& widget, const QWidget& window) {
    for (const QWidget* w = &widget; w != &window; w = w->parentWidget())
        if (!w->parentWidget()->rect().intersects(w->geometry()))
            return true;
    return false;
}

std::vector<std::string> ClippedCaptions(QWidget& window) {
    std::vector<std::string> clipped;
    for (QWidget* widget : window.findChildren<QWidget*>()) {
        if (widget->isWindow() || !widget->isVisibleTo(&window) || Parked(*widget, window))
            continue;
        const auto caption = CaptionOf(*widget);
        if (!caption)
            continue;
        if (const auto cut = WhatCuts(*widget, window, *caption))
            clipped.push_back(
                QString("%1: %2").arg(Describe(*widget).arg(caption->text), *cut).toStdString());
    }
    return clipped;
}

struct NoClip : ShellWorld {
    ui::ManualClock clock;  // no timer of a window fires during the check
    frmMain* main = nullptr;

    NoClip() { DemoVault(); }
    ~NoClip() override { delete main; }

    using Opener = std::function<std::unique_ptr<QWidget>()>;
    template <typename Window>
    static Opener Open() {
        return [] { return std::make_unique<Window>(); };
    }

    std::vector<std::pair<std::string, Opener>> Windows() {
        std::vector<std::pair<std::string, Opener>> windows = {
            {"frmSplash", Open<frmSplash>()},         {"frmView", Open<frmView>()},
            {"frmReadme", Open<frmReadme>()},         {"frmAbout", Open<frmAbout>()},
            {"frmSuppInfo", Open<frmSuppInfo>()},     {"frmSuppInfoMERIDIAN", Open<frmSuppInfoMERIDIAN>()},
            {"frmComments", Open<frmComments>()},     {"frmOptions", Open<frmOptions>()},
            {"frmSendST", Open<frmSendST>()},         {"frmBIOSDownLoad", Open<frmBIOSDownLoad>()},
            {"frmUpdateBIOS", Open<frmUpdateBIOS>()}, {"frmBIOSPwd", Open<frmBIOSPwd>()},
            {"frmBIOSInfo", Open<frmBIOSInfo>()},     {"frmNvxInfo", Open<frmNvxInfo>()},
            {"frmLogon", Open<frmLogon>()},           {"frmNvxUpdate", Open<frmNvxUpdate>()},
        };
        for (const char* action : {"SENDMAIL", "BIOSINFO", "DWLDBIOS", "NVXINFO", "DWLDNVX"})
            windows.emplace_back(std::string("frmProcessing-") + action, [action] {
                auto progress = std::make_unique<frmProcessing>();
                progress->Action = action;
                return progress;
            });
        for (long headline : {1712L, 1713L, 1714L, 1725L, 1726L})
            windows.emplace_back("frmConnectionError-" + std::to_string(headline), [headline] {
                auto error = std::make_unique<frmConnectionError>();
                error->lblErrorType->setText(forms::T(headline));
                return error;
            });
        return windows;
    }

    static void Picture(QWidget& window, const std::string& language, const std::string& name) {
        const QString folder = qEnvironmentVariable("NVXWIN_NO_CLIP_PICTURES");
        if (folder.isEmpty())
            return;
        QDir().mkpath(folder);
        window.grab().save(QString("%1/%2-%3.png")
                               .arg(folder, QString::fromStdString(language), QString::fromStdString(name)));
    }
};

// Each window in each language, with a dial-up connection (the dial-up rows shown) and with the
// LAN (the proxy rows shown).
TEST_F(NoClip, EveryCaptionOfEveryWindowFitsInEveryLanguage) {
    for (const char* connectionType : {"1", "0"}) {
        EXPECT_EQ(WriteSetting("Norvex for Windows", "Settings\\Connection", "Type", connectionType), 0);
        const std::string connection = connectionType == std::string("1") ? "dial-up" : "lan";
        for (int language = 0; language < kLanguageCount; ++language) {
            const std::string name = kLanguageNames[language];
            nvx::test::ScopedEnv locale{"LC_ALL", kLocales[language]};
            SetLanguageIndex(static_cast<std::int16_t>(language));
            main = new frmMain;
            main->show();
            Picture(*main, name, "frmMain");
            for (const auto& problem : ClippedCaptions(*main))
                ADD_FAILURE() << name << " frmMain: " << problem;
            for (const auto& [windowName, open] : Windows()) {
                auto window = open();
                window->show();
                Picture(*window, name, windowName + "-" + connection);
                for (const auto& problem : ClippedCaptions(*window))
                    ADD_FAILURE() << name << " " << windowName << " (" << connection << "): " << problem;
            }
            delete main;
            main = nullptr;
            ReleaseVaultInfo();
        }
    }
}

// The real message boxes, in every style the program shows, with their longest questions.
TEST_F(NoClip, MessageBoxesFitInEveryLanguage) {
    ui::SetUi(ui::MakeQtUiServices());
    const std::pair<std::vector<long>, int> boxes[] = {
        {{txt::kMsgRestartNeeded, txt::kMsgSaveFilesFirst, txt::kMsgContinue},
         ui::vbYesNoCancel | ui::vbDefaultButton3 | ui::vbInformation},
        {{txt::kMsgDialUpTakesLong, txt::kMsgEstimatedTime, txt::kMsgEstimate28k, txt::kMsgEstimate33k,
          txt::kMsgEstimate56k, txt::kMsgProceed},
         ui::vbYesNo | ui::vbDefaultButton2 | ui::vbInformation},
        {{txt::kMsgExplorerUsesModem, txt::kMsgSwitchExplorerToLAN, txt::kMsgClickCancelOnModemBox},
         ui::vbYesNo | ui::vbDefaultButton2 | ui::vbExclamation},
        {{txt::kMsgMissingOptions, txt::kMsgPressChangeSettings}, ui::vbOKOnly | ui::vbCritical},
    };
    for (int language = 0; language < kLanguageCount; ++language) {
        SetLanguageIndex(static_cast<std::int16_t>(language));
        int index = 0;
        for (const auto& [numbers, style] : boxes) {
            std::string prompt;
            for (long number : numbers) prompt += (prompt.empty() ? "" : "\r\n") + LoadText(number);
            const std::string name = "MsgBox-" + std::to_string(++index);
            QTimer::singleShot(0, [&] {
                QWidget* box = QApplication::activeModalWidget();
                ASSERT_NE(box, nullptr);
                Picture(*box, kLanguageNames[language], name);
                for (const auto& problem : ClippedCaptions(*box))
                    ADD_FAILURE() << kLanguageNames[language] << " " << name << ": " << problem;
                box->close();
            });
            ui::Ui().MsgBox(prompt, style, LoadText(txt::kTitleError));
        }
    }
}

// At 900 pixels every language shows the toolbar's captions, as English does.
TEST_F(NoClip, ToolbarCaptionsShowAt900PixelsInEveryLanguage) {
    for (int language = 0; language < kLanguageCount; ++language) {
        SetLanguageIndex(static_cast<std::int16_t>(language));
        main = new frmMain;
        main->show();
        main->resize(900, main->height());
        EXPECT_TRUE(main->CaptionsShown()) << kLanguageNames[language];
        delete main;
        main = nullptr;
        ReleaseVaultInfo();
    }
}

// The check itself, on small windows that show each way a caption gets cut, and the ways it does not.
TEST(NoClipCheck, FindsEachWayACaptionIsCut) {
    testing::App();
    struct Case {
        const char* what;
        std::function<void(QWidget&)> build;
        bool clipped;
    };
    const auto label = [](QWidget& in, const QString& text, QRect geometry, bool wrap = false) {
        auto* l = new QLabel(text, &in);
        l->setObjectName("label");
        l->setGeometry(geometry);
        l->setWordWrap(wrap);
        return l;
    };
    const Case cases[] = {
        {"a label that fits", [&](QWidget& w) { label(w, "Port:", QRect(0, 0, 100, 20)); }, false},
        {"a label too narrow",
         [&](QWidget& w) { label(w, "Support Provider e-mail Address:", QRect(0, 0, 60, 20)); }, true},
        {"a label too low", [&](QWidget& w) { label(w, "Port:", QRect(0, 0, 100, 6)); }, true},
        {"a wrapped label with room for its lines",
         [&](QWidget& w) { label(w, "one two three four five six", QRect(0, 0, 60, 120), true); }, false},
        {"a wrapped label one line short",
         [&](QWidget& w) { label(w, "one two three four five six", QRect(0, 0, 60, 20), true); }, true},
        {"a label running out of its window", [&](QWidget& w) { label(w, "Port:", QRect(180, 0, 100, 20)); },
         true},
        {"a label under a field",
         [&](QWidget& w) {
             label(w, "Support Provider e-mail Address:", QRect(0, 0, 190, 20));
             auto* field = new QLineEdit(&w);
             field->setObjectName("field");
             field->setGeometry(40, 0, 100, 20);
         },
         true},
        {"a button whose access key takes no room",
         [&](QWidget& w) {
             auto* b = new QPushButton("&OK", &w);
             b->setGeometry(0, 0, 84, 26);
         },
         false},
        {"a button too narrow",
         [&](QWidget& w) {
             auto* b = new QPushButton("Change Settings...", &w);
             b->setGeometry(0, 0, 60, 26);
         },
         true},
        {"an option button too narrow",
         [&](QWidget& w) {
             auto* b = new QRadioButton("Acceso telefónico", &w);
             b->setGeometry(0, 0, 60, 20);
         },
         true},
        {"a frame caption too wide",
         [&](QWidget& w) {
             auto* box = new QGroupBox("Téléchargement du BIOS", &w);
             box->setGeometry(0, 0, 60, 60);
         },
         true},
        {"a label parked outside the window", [&](QWidget& w) { label(w, "Monitor", QRect(0, 400, 40, 20)); },
         false},
    };
    for (const auto& c : cases) {
        QWidget window;
        window.setFixedSize(200, 100);
        c.build(window);
        window.show();
        EXPECT_EQ(!ClippedCaptions(window).empty(), c.clipped) << c.what;
    }
}

}  // namespace
}  // namespace nvxwin

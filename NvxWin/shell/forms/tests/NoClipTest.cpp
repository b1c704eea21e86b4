// Every window of the program, opened offscreen in each of the nine languages: no caption of a
// label, button, check box, option button or frame may be cut by its own rectangle or by the
// widgets it sits in, hide under a control drawn over it, or reach up into the caption and top
// line of the frame it sits in; and no control in a frame may lie over the frame's side or bottom
// line or reach out of the frame. Text is measured with the widget's own font; access-key
// ampersands take no room, word-wrapped labels are measured wrapped. Each language runs with the
// face its desktop gives, as a user of that language sees the windows.
//
// With NVXWIN_NO_CLIP_PICTURES=FOLDER each window is also saved as FOLDER/<language>-<window>.png.
#include <fontconfig/fontconfig.h>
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
#include <string>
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
#include "nvxwin/vault/FlashRules.h"

namespace nvxwin {
namespace {

using testing::ShellWorld;

const char* const kLanguageNames[] = {"en", "fr", "it", "de", "es", "pt", "ja", "zh-Hant", "zh-Hans"};
// A locale of each language, for the splash, which chooses the language itself.
const char* const kLocales[] = {"en_US.UTF-8", "fr_FR.UTF-8", "it_IT.UTF-8", "de_DE.UTF-8", "es_ES.UTF-8",
                                "pt_PT.UTF-8", "ja_JP.UTF-8", "zh_TW.UTF-8", "zh_CN.UTF-8"};
// The language of each locale as fontconfig names it.
const char* const kFontLanguages[] = {"en", "fr", "it", "de", "es", "pt", "ja", "zh-tw", "zh-cn"};

// The face Qt draws its default "Sans Serif" with on a desktop whose locale speaks `language`:
// fontconfig chooses by the locale, so a Japanese desktop draws every caption, the Latin ones as
// well, with a Japanese face and its taller lines. (The process learns its locale once, at start.)
QString DesktopFace(const char* language) {
    FcPattern* pattern = FcPatternCreate();
    FcPatternAddString(pattern, FC_FAMILY, reinterpret_cast<const FcChar8*>("Sans Serif"));
    FcPatternAddString(pattern, FC_LANG, reinterpret_cast<const FcChar8*>(language));
    FcConfigSubstitute(nullptr, pattern, FcMatchPattern);
    FcDefaultSubstitute(pattern);
    FcResult result = FcResultNoMatch;
    FcPattern* match = FcFontMatch(nullptr, pattern, &result);
    FcChar8* family = nullptr;
    QString face;
    if (match && FcPatternGetString(match, FC_FAMILY, 0, &family) == FcResultMatch)
        face = QString::fromUtf8(reinterpret_cast<const char*>(family));
    if (match)
        FcPatternDestroy(match);
    FcPatternDestroy(pattern);
    return face;
}

// The language's block and the application font of its desktop, for one scope.
class InLanguage {
public:
    explicit InLanguage(int language) : font_(QApplication::font()) {
        SetLanguageIndex(static_cast<std::int16_t>(language));
        QFont desktop = font_;
        desktop.setFamily(DesktopFace(kFontLanguages[language]));
        QApplication::setFont(desktop);
    }
    ~InLanguage() {
        QApplication::setFont(font_);
        SetLanguageIndex(kEnglish);
    }
    InLanguage(const InLanguage&) = delete;
    InLanguage& operator=(const InLanguage&) = delete;

private:
    QFont font_;
};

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

// Where a caption's text lies in its widget's coordinates, where its tallest letter begins and
// the room it has there; nothing for widgets without a caption.
struct Caption {
    QString text;
    QRect textRect;
    QRect room;
    int inkTop = 0;
};

// The top of the ink of `text` set in `font` from `top`: a face's line reserves room above its
// letters, which may overlap what lies above without cutting anything.
int InkTop(const QFont& font, const QString& text, int top) {
    const QFontMetrics metrics(font);
    return top + metrics.ascent() + metrics.tightBoundingRect(text).top();
}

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
    const QRect textRect = QStyle::alignedRect(label.layoutDirection(), label.alignment(), size, room);
    return Caption{text, textRect, room, InkTop(label.font(), text, textRect.top())};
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
    const QRect textRect = QStyle::alignedRect(button.layoutDirection(), alignment, size, room);
    return Caption{Drawn(button.text()), textRect, room,
                   InkTop(button.font(), Drawn(button.text()), textRect.top())};
}

QStyleOptionGroupBox GroupBoxOption(const QGroupBox& box) {
    QStyleOptionGroupBox option;
    option.initFrom(&box);
    option.text = box.title();
    option.lineWidth = 1;
    option.textAlignment = box.alignment();
    option.subControls = QStyle::SC_GroupBoxFrame | QStyle::SC_GroupBoxLabel;
    if (box.isFlat())
        option.features |= QStyleOptionFrame::Flat;
    return option;
}

std::optional<Caption> FrameCaption(const QGroupBox& box) {
    if (box.title().isEmpty())
        return std::nullopt;
    const QStyleOptionGroupBox option = GroupBoxOption(box);
    const QRect label =
        box.style()->subControlRect(QStyle::CC_GroupBox, &option, QStyle::SC_GroupBoxLabel, &box);
    return Caption{Drawn(box.title()), label, box.rect(), label.top()};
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

// What cuts the caption: its own room, a widget it sits in, a sibling drawn over it, or the top
// line of a frame it sits in.
std::optional<QString> WhatCuts(const QWidget& widget, const QWidget& window, const Caption& caption) {
    if (!caption.room.contains(caption.textRect))
        return QString("needs %1x%2, has %3x%4")
            .arg(caption.textRect.width())
            .arg(caption.textRect.height())
            .arg(caption.room.width())
            .arg(caption.room.height());
    QRect text = caption.textRect;
    int inkTop = caption.inkTop;
    for (const QWidget* child = &widget; child != &window; child = child->parentWidget()) {
        const QWidget* parent = child->parentWidget();
        text.translate(child->pos());
        inkTop += child->y();
        // Above its contents a frame draws its caption and its top line.
        if (const auto* frame = qobject_cast<const QGroupBox*>(parent);
            frame && inkTop < frame->contentsRect().top())
            return QString("reaches %1 px over the top line of %2")
                .arg(frame->contentsRect().top() - inkTop)
                .arg(frame->objectName());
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

// A control in a frame keeps inside the frame's lines: one drawn over them, or reaching out of
// the frame, is cut by the line or by the frame's edge. The top line is a caption's own rule, for
// the blank a face leaves above its letters may lie over it.
std::optional<QString> WhatTheFrameCuts(const QWidget& control) {
    const auto* frame = qobject_cast<const QGroupBox*>(control.parentWidget());
    if (!frame)
        return std::nullopt;
    const QRect inside = frame->contentsRect();
    const QRect at = control.geometry();
    const int top = CaptionOf(control) ? 0 : inside.top();
    if (at.top() >= top && at.left() >= inside.left() && at.right() <= inside.right() &&
        at.bottom() <= inside.bottom())
        return std::nullopt;
    return QString("%1 at %2,%3 %4x%5 crosses the border of %6 (inside %7,%8 to %9,%10)")
        .arg(control.objectName().isEmpty() ? QString(control.metaObject()->className())
                                            : control.objectName())
        .arg(at.x())
        .arg(at.y())
        .arg(at.width())
        .arg(at.height())
        .arg(frame->objectName())
        .arg(inside.left())
        .arg(inside.top())
        .arg(inside.right())
        .arg(inside.bottom());
}

// Every caption cut, and every control drawn over its frame's border, in `window`.
std::vector<std::string> ClippedCaptionsAndControls(QWidget& window) {
    std::vector<std::string> clipped;
    for (QWidget* widget : window.findChildren<QWidget*>()) {
        if (widget->isWindow() || !widget->isVisibleTo(&window) || Parked(*widget, window))
            continue;
        if (const auto crossing = WhatTheFrameCuts(*widget)) {
            clipped.push_back(crossing->toStdString());
            continue;
        }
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
            {"frmLogon", Open<frmLogon>()},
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
    const auto check = [&](QWidget& window, const std::string& language, const std::string& windowName,
                           const std::string& connection) {
        for (const auto& problem : ClippedCaptionsAndControls(window))
            ADD_FAILURE() << language << " " << windowName << " (" << connection << "): " << problem;
    };
    for (const char* connectionType : {"1", "0"}) {
        EXPECT_EQ(WriteSetting("Norvex for Windows", "Settings\\Connection", "Type", connectionType), 0);
        const std::string connection = connectionType == std::string("1") ? "dial-up" : "lan";
        for (int language = 0; language < kLanguageCount; ++language) {
            const std::string name = kLanguageNames[language];
            nvx::test::ScopedEnv locale{"LC_ALL", kLocales[language]};
            InLanguage in(language);
            main = new frmMain;
            main->show();
            Picture(*main, name, "frmMain");
            check(*main, name, "frmMain", connection);
            for (const auto& [windowName, open] : Windows()) {
                auto window = open();
                window->show();
                Picture(*window, name, windowName + "-" + connection);
                check(*window, name, windowName, connection);
            }
            delete main;
            main = nullptr;
        }
    }
}

// The real message boxes, in every style the program shows, with their longest questions: among
// them the confirmation before a BIOS flash on a Meridian notebook, once with every requirement
// of the model met by "Y" and once by "N", so that each of its eight requirement lines is shown.
TEST_F(NoClip, MessageBoxesFitInEveryLanguage) {
    ui::SetUi(ui::MakeQtUiServices());
    const auto lines = [](std::vector<long> numbers) {
        return [numbers] {
            std::string prompt;
            for (long number : numbers) prompt += (prompt.empty() ? "" : "\r\n") + LoadText(number);
            return prompt;
        };
    };
    const auto flash = [](const char* flag) {
        return [flag] { return FlashConfirmationText({flag, flag, flag, flag}, true); };
    };
    struct Box {
        const char* name;
        std::function<std::string()> prompt;
        int style;
        long title;
        std::vector<long> shows = {};  // lines the box must show
    };
    const int question = ui::vbYesNo | ui::vbDefaultButton2 | ui::vbInformation;
    const Box boxes[] = {
        {"MsgBox-restart", lines({txt::kMsgRestartNeeded, txt::kMsgSaveFilesFirst, txt::kMsgContinue}),
         ui::vbYesNoCancel | ui::vbDefaultButton3 | ui::vbInformation, txt::kTitleUpdateSupportTicket},
        {"MsgBox-dial-up-time",
         lines({txt::kMsgDialUpTakesLong, txt::kMsgEstimatedTime, txt::kMsgEstimate28k, txt::kMsgEstimate33k,
                txt::kMsgEstimate56k, txt::kMsgProceed}),
         question, txt::kTitleNorvexInfo},
        {"MsgBox-explorer",
         lines({txt::kMsgExplorerUsesModem, txt::kMsgSwitchExplorerToLAN, txt::kMsgClickCancelOnModemBox}),
         ui::vbYesNo | ui::vbDefaultButton2 | ui::vbExclamation, txt::kFrameNote},
        {"MsgBox-missing-options", lines({txt::kMsgMissingOptions, txt::kMsgPressChangeSettings}),
         ui::vbOKOnly | ui::vbCritical, txt::kTitleError},
        {"MsgBox-flash-all-Y",
         flash("Y"),
         question,
         txt::kTitleUpdateBIOS,
         {txt::kMsgAttachACAdapter, txt::kMsgMustBeDocked, txt::kMsgResetNotebookAfter,
          txt::kMsgResetDockAfter, txt::kMsgCaution}},
        {"MsgBox-flash-all-N",
         flash("N"),
         question,
         txt::kTitleUpdateBIOS,
         {txt::kMsgDoNotAttachACAdapter, txt::kMsgMustNotBeDocked, txt::kMsgDoNotResetNotebookAfter,
          txt::kMsgDoNotResetDockAfter, txt::kMsgCaution}},
    };
    for (int language = 0; language < kLanguageCount; ++language) {
        InLanguage in(language);
        for (const Box& box : boxes) {
            QTimer::singleShot(0, [&] {
                QWidget* shown = QApplication::activeModalWidget();
                ASSERT_NE(shown, nullptr);
                Picture(*shown, kLanguageNames[language], box.name);
                QString shownText;
                for (const QLabel* label : shown->findChildren<QLabel*>()) shownText += label->text();
                for (long number : box.shows)
                    EXPECT_TRUE(shownText.contains(forms::T(number)))
                        << kLanguageNames[language] << " " << box.name << " lacks " << number;
                for (const auto& problem : ClippedCaptionsAndControls(*shown))
                    ADD_FAILURE() << kLanguageNames[language] << " " << box.name << ": " << problem;
                shown->close();
            });
            ui::Ui().MsgBox(box.prompt(), box.style, LoadText(box.title));
        }
    }
}

// At 900 pixels every language shows the toolbar's captions, as English does.
TEST_F(NoClip, ToolbarCaptionsShowAt900PixelsInEveryLanguage) {
    for (int language = 0; language < kLanguageCount; ++language) {
        InLanguage in(language);
        main = new frmMain;
        main->show();
        main->resize(900, main->height());
        EXPECT_TRUE(main->CaptionsShown()) << kLanguageNames[language];
        delete main;
        main = nullptr;
    }
}

// The check itself, on small windows that show each way a caption or a control gets cut, and the
// ways it does not.
TEST(NoClipCheck, FindsEachWayACaptionOrControlIsCut) {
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
    const auto field = [](QWidget& in, QRect geometry) {
        auto* f = new QLineEdit(&in);
        f->setObjectName("field");
        f->setGeometry(geometry);
    };
    const auto frame = [](QWidget& in) {
        auto* box = new QGroupBox("Connection", &in);
        box->setObjectName("frame");
        box->setGeometry(0, 0, 200, 100);
        return box;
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
        {"a label over the caption and top line of its frame",
         [&](QWidget& w) { label(*frame(w), "Port:", QRect(10, 4, 100, 20)); }, true},
        {"a label below the top line of its frame",
         [&](QWidget& w) { label(*frame(w), "Port:", QRect(10, 40, 100, 20)); }, false},
        {"a field inside its frame", [&](QWidget& w) { field(*frame(w), QRect(10, 40, 180, 22)); }, false},
        {"a field over the bottom line of its frame",
         [&](QWidget& w) { field(*frame(w), QRect(10, 76, 180, 22)); }, true},
        {"a button over the side line of its frame",
         [&](QWidget& w) {
             auto* b = new QPushButton("OK", frame(w));
             b->setGeometry(120, 40, 80, 26);
         },
         true},
        {"a field over the top line of its frame",
         [&](QWidget& w) { field(*frame(w), QRect(10, 12, 180, 22)); }, true},
        {"a field reaching out below its frame",
         [&](QWidget& w) {
             auto* box = frame(w);
             box->resize(200, 60);
             field(*box, QRect(10, 44, 180, 22));
         },
         true},
    };
    for (const auto& c : cases) {
        QWidget window;
        window.setFixedSize(200, 100);
        c.build(window);
        window.show();
        EXPECT_EQ(!ClippedCaptionsAndControls(window).empty(), c.clipped) << c.what;
    }
}

}  // namespace
}  // namespace nvxwin

/*
 * Replaces the design-time numbers a window carries in its Tag, Caption and ToolTipText
 * properties, tab data and header data with texts from the text table, and gives the widgets one
 * pinned font of the chosen size. LocalizeForm first walks the widget tree into a flat list,
 * descending into tab pages, scroll area contents and plain containers, but not into the inner
 * parts of composite controls or into separate windows other than menus. Keep-font widgets pin
 * their current font before any container gets the new one. Then each control is localized in its
 * own Try, so one failure leaves the rest done; a number with no text leaves the design text as it
 * is.
 */
#include "nvxwin/ui/LocalizeForm.h"

#include <QAbstractButton>
#include <QAbstractScrollArea>
#include <QAbstractSlider>
#include <QAbstractSpinBox>
#include <QAction>
#include <QActionGroup>
#include <QComboBox>
#include <QGroupBox>
#include <QGuiApplication>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QProgressBar>
#include <QScrollArea>
#include <QTabBar>
#include <QTabWidget>
#include <QTableView>
#include <QToolBar>
#include <QTreeView>
#include <QVariantMap>
#include <QWidget>
#include <exception>
#include <vector>

#include "nvxwin/texts/Texts.h"

namespace nvxwin {
namespace {

constexpr char kTag[] = "Tag";
constexpr char kCaption[] = "Caption";
constexpr char kToolTipText[] = "ToolTipText";

// A text number written as a whole number ("1600", " 1600 "); nothing else converts.
std::optional<qint64> WholeNumber(const QVariant& value) {
    bool ok = false;
    // toLongLong fails on anything but an optional sign and digits, so "16a" or an empty text give
    // nullopt; a signed number converts and is looked up like any other.
    const qint64 number = value.toString().trimmed().toLongLong(&ok);
    return ok ? std::optional(number) : std::nullopt;
}

// The digits a text starts with (after blanks), 0 when it starts with none.
qint64 LeadingNumber(const QVariant& value) {
    const QString text = value.toString().trimmed();
    qsizetype end = 0;
    while (end < text.size() && end < 18 && text[end].isDigit() && text[end].unicode() < 128) ++end;
    return end == 0 ? 0 : text.left(end).toLongLong();
}

std::optional<QString> Text(std::optional<qint64> number) {
    if (!number)
        return std::nullopt;
    const auto text = FindText(*number);
    if (!text)
        return std::nullopt;
    return QString::fromStdString(*text);
}

std::optional<QString> TextOfLeading(const QVariant& value) {
    const qint64 number = LeadingNumber(value);
    // Zero, from a text with no leading digits, never looks up a text.
    return number > 0 ? Text(number) : std::nullopt;
}

bool IsKeepFont(const QObject* control) {
    // The tag compares without regard to case, so "Keep Font" and "keep font" both qualify.
    return control->property(kTag).toString().toUpper() == QLatin1String("KEEP FONT");
}

// A font that no longer inherits anything from the parent widget.
QFont Pinned(QFont font) {
    // Marking every property as resolved stops a parent's setFont from overriding this font when
    // it propagates to children.
    font.setResolveMask(QFont::AllPropertiesResolved);
    return font;
}

// Composite controls whose inner widgets are theirs, not the designer's.
bool IsLeaf(const QWidget* w) {
    return qobject_cast<const QLabel*>(w) || qobject_cast<const QAbstractButton*>(w) ||
           qobject_cast<const QLineEdit*>(w) || qobject_cast<const QAbstractScrollArea*>(w) ||
           qobject_cast<const QComboBox*>(w) || qobject_cast<const QAbstractSpinBox*>(w) ||
           qobject_cast<const QAbstractSlider*>(w) || qobject_cast<const QProgressBar*>(w) ||
           qobject_cast<const QTabBar*>(w) || qobject_cast<const QTabWidget*>(w);
}

void CollectControls(QObject* parent, std::vector<QObject*>& controls);

void AddControl(QWidget* w, std::vector<QObject*>& controls) {
    controls.push_back(w);
    // The tab widget's bar goes on the list so its tab texts get localized, and each page is then
    // walked as a container.
    if (auto* tabs = qobject_cast<QTabWidget*>(w)) {
        controls.push_back(tabs->tabBar());
        for (int i = 0; i < tabs->count(); ++i)
            if (QWidget* page = tabs->widget(i))
                AddControl(page, controls);
    } else if (auto* scroll = qobject_cast<QScrollArea*>(w)) {
        if (QWidget* inner = scroll->widget())
            AddControl(inner, controls);
    } else if (!IsLeaf(w)) {
        // Containers that are not composite controls are listed themselves and then walked for
        // their children.
        CollectControls(w, controls);
    }
}

void CollectControls(QObject* parent, std::vector<QObject*>& controls) {
    for (QObject* child : parent->children()) {
        // Objects named with a qt_ prefix are skipped as Qt's internal children.
        if (child->objectName().startsWith(QLatin1String("qt_")))
            continue;
        if (auto* action = qobject_cast<QAction*>(child)) {
            controls.push_back(action);
        } else if (qobject_cast<QActionGroup*>(child)) {
            CollectControls(child, controls);
        } else if (auto* w = qobject_cast<QWidget*>(child)) {
            // Menus are windows too, but their actions need texts, so only other top-level widgets
            // are left out.
            if (w->isWindow() && !qobject_cast<QMenu*>(w))
                continue;  // a window of its own
            AddControl(w, controls);
        }
    }
}

bool InToolBar(const QAction* action) {
    // associatedObjects lists the widgets the action has been added to, so a toolbar among them
    // means a toolbar button shows its tooltip.
    for (const QObject* owner : action->associatedObjects())
        if (qobject_cast<const QToolBar*>(owner))
            return true;
    return false;
}

void LocalizeAction(QAction* action) {
    if (action->isSeparator())
        return;
    QVariant caption = action->property(kCaption);
    // Without a stored Caption, the current text holds the number, as on the first pass.
    if (!caption.isValid())
        caption = action->text();
    if (auto text = Text(WholeNumber(caption))) {
        // The number written as the design caption is kept, so the item can be localized again.
        action->setProperty(kCaption, caption);
        action->setText(*text);
    }
    // Only toolbar actions get a localized tooltip.
    if (InToolBar(action))
        if (auto tip = Text(WholeNumber(action->property(kToolTipText))))
            action->setToolTip(*tip);
}

void LocalizeTabs(QTabBar* tabs) {
    for (int i = 0; i < tabs->count(); ++i) {
        // Each tab's data is a map whose Tag and ToolTipText entries hold the numbers.
        const QVariantMap design = tabs->tabData(i).toMap();
        if (auto text = Text(WholeNumber(design.value(kTag))))
            tabs->setTabText(i, *text);
        if (auto tip = Text(WholeNumber(design.value(kToolTipText))))
            tabs->setTabToolTip(i, *tip);
    }
}

void LocalizeHeaders(QAbstractItemView* view) {
    QAbstractItemModel* model = view->model();
    if (!model)
        return;
    for (int column = 0; column < model->columnCount(); ++column) {
        // The number is read from UserRole, so it is still there after the display text has been
        // replaced.
        const QVariant tag = model->headerData(column, Qt::Horizontal, Qt::UserRole);
        if (auto text = Text(WholeNumber(tag)))
            model->setHeaderData(column, Qt::Horizontal, *text);
    }
}

void SetCaption(QWidget* w, const QString& text) {
    if (auto* button = qobject_cast<QAbstractButton*>(w))
        button->setText(text);
    else if (auto* frame = qobject_cast<QGroupBox*>(w))
        frame->setTitle(text);
    // other kinds have no caption
}

void LocalizeWidget(QWidget* w, const std::optional<QFont>& font) {
    const bool isMenu = qobject_cast<QMenu*>(w) || qobject_cast<QMenuBar*>(w);
    // Menus and menu bars are not given the form font.
    if (font && !isMenu && !IsKeepFont(w))
        w->setFont(*font);

    if (auto* label = qobject_cast<QLabel*>(w)) {
        if (auto text = Text(WholeNumber(w->property(kTag))))
            label->setText(*text);
    } else if (auto* tabs = qobject_cast<QTabBar*>(w)) {
        LocalizeTabs(tabs);
    } else if (qobject_cast<QTreeView*>(w) || qobject_cast<QTableView*>(w)) {
        LocalizeHeaders(static_cast<QAbstractItemView*>(w));
    } else if (!isMenu && !qobject_cast<QToolBar*>(w)) {
        // Buttons and group boxes take the text of the number their Tag starts with, so a tag like
        // "1600 extra" still works; other widget kinds have no caption to set.
        if (auto text = TextOfLeading(w->property(kTag)))
            SetCaption(w, *text);
        if (auto tip = TextOfLeading(w->property(kToolTipText)))
            w->setToolTip(*tip);
    }
}

// Runs one step; a step that fails leaves the rest of the window to be localized.
template <typename Step>
void Try(Step&& step) {
    try {
        step();
    } catch (const std::exception&) {
    }
}

}  // namespace

std::optional<QFont> FormFont() {
    const auto size = FormFontSize();
    // No size means the widgets keep the fonts they have.
    if (!size)
        return std::nullopt;
    // Only the point size comes from FormFontSize; the family is the application's.
    QString family = QGuiApplication::font().family();
    if (family.isEmpty())
        family = QFont().family();  // no default GUI font: a new font's face
    QFont font(family);
    font.setPointSize(*size);
    return Pinned(font);
}

void LocalizeForm(QWidget* form) {
    if (!form)
        return;
    // The form's title comes from its own Tag number.
    Try([&] {
        if (auto title = Text(WholeNumber(form->property(kTag))))
            form->setWindowTitle(*title);
    });
    std::optional<QFont> font;
    Try([&] { font = FormFont(); });

    std::vector<QObject*> controls;
    Try([&] { CollectControls(form, controls); });
    // Keep-font controls hold on to their font before their containers get the new one.
    for (QObject* control : controls)
        if (auto* w = qobject_cast<QWidget*>(control); w && IsKeepFont(w))
            w->setFont(Pinned(w->font()));

    // The collector adds only actions and widgets, which is what makes the static_cast below hold.
    for (QObject* control : controls) {
        Try([&] {
            if (auto* action = qobject_cast<QAction*>(control))
                LocalizeAction(action);
            else
                LocalizeWidget(static_cast<QWidget*>(control), font);
        });
    }
}

}  // namespace nvxwin

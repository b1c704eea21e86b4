#pragma once
// LocalizeForm: translates a window from the text numbers its designer wrote into it.
//
// Every window calls LocalizeForm(this) once its controls exist and before it fills its fields.
// The designer marks what to translate with text numbers (see Texts.h) held as follows; these
// design values are read, never rewritten, so the window's own texts are what change.
//
//   Tag, Caption, ToolTipText   dynamic properties of those names (QObject::setProperty), text or
//                               number; "Caption" falls back to QAction::text() for menu items and
//                               toolbar buttons, so `menu->addAction("1001")` is enough (the number
//                               then moves into the "Caption" property when the text is replaced).
//   a tab's Tag, ToolTipText    QTabBar::setTabData(i, QVariantMap{{"Tag", ..}, {"ToolTipText", ..}})
//                               (for a QTabWidget, on its tabBar())
//   a column header's Tag       model()->setHeaderData(col, Qt::Horizontal, number, Qt::UserRole)
//
// What is rewritten, by kind of control:
//
//   the window (the form)       Tag -> windowTitle
//   QLabel                      Tag -> text
//   QAction in a QMenu/QMenuBar Caption -> text (the menu title of a QMenu is its menuAction());
//   or in no widget             separators are left alone
//   QAction in a QToolBar       Caption -> text, ToolTipText -> toolTip
//   QTabBar (QTabWidget's too)  each tab: Tag -> tab text, ToolTipText -> tab tool tip
//   QTreeView, QTableView       each column header: Tag -> header text
//   (QTreeWidget, QTableWidget)
//   any other widget            the leading number of Tag -> text of a QAbstractButton (push,
//   (buttons, check boxes,      option and check buttons) or title of a QGroupBox (a frame);
//   option buttons, group       the leading number of ToolTipText -> toolTip. Kinds without a
//   boxes, line and text edits, caption (text fields, combo boxes, panels) take the tool tip only
//   combo boxes, panels ...)
//
// The numbers of the first six rows must be whole numbers; the last row takes the digits a Tag or
// ToolTipText starts with and ignores 0. Anything else (an empty Tag, "-", a word, a number
// without text in the table) leaves that element as designed.
//
// Fonts: every control except menus, menu bars and actions gets the system's default GUI face (the
// application font's family) at the point size of the current language (8, or 9 for Japanese and
// simplified Chinese), unless its Tag in upper case is "KEEP FONT"; such a control keeps the font
// it had, its children included unless they are localized themselves.
//
// Controls are the window's descendants in creation order (QObject::children, depth first):
// widgets and actions (also those of a QActionGroup). The walk enters containers (plain widgets,
// frames, group boxes, tool bars, menus, stacked widgets, splitters, status bars, the pages of a
// QTabWidget, the widget of a QScrollArea) but not the inner parts of composite controls (text
// edits, views, combo boxes, spin boxes ...), nor Qt's own helpers (object names starting with
// "qt_"), nor separate windows parented to this one (other than menus).
//
// Each step runs on its own and a failing step is skipped: LocalizeForm never throws.
#include <optional>

#include <QFont>

class QWidget;

namespace nvxwin {

void LocalizeForm(QWidget* form);

// The font LocalizeForm gives to controls; nullopt when the language has no font size.
std::optional<QFont> FormFont();

}  // namespace nvxwin

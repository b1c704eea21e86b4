#pragma once
// Every way text can enter a text field, as the user brings it: typed keys, an input method, the
// paste key, the context menu's Paste, the X11 middle click (the mouse selection) and a drop.
// Each takes the field and the text to enter; the clipboard and the selection come from the
// scripted UI seam.
#include <QApplication>
#include <QInputMethodEvent>
#include <QMenu>
#include <QMimeData>
#include <QPlainTextEdit>
#include <QTimer>
#include <QtTest/QTest>
#include <functional>
#include <utility>
#include <vector>

#include "nvxwin/testing/ShellWorld.h"

namespace nvxwin::testing {

using EntryWay = std::function<void(ShellWorld&, QWidget*, const QString&)>;

inline std::vector<std::pair<const char*, EntryWay>> EntryWays() {
    auto surface = [](QWidget* field) {
        auto* box = qobject_cast<QPlainTextEdit*>(field);
        return box ? box->viewport() : field;
    };
    return {
        {"keys",
         [](ShellWorld&, QWidget* field, const QString& text) {
             for (const QChar c : text) {
                 if (c.unicode() < 128)
                     QTest::keyClick(field, static_cast<char>(c.unicode()));
                 else  // a key of a keyboard layout with that character
                     QTest::sendKeyEvent(QTest::Click, field, Qt::Key_unknown, QString(c), Qt::NoModifier);
             }
         }},
        {"input method",
         [](ShellWorld&, QWidget* field, const QString& text) {
             QInputMethodEvent event;
             event.setCommitString(text);
             QApplication::sendEvent(field, &event);
         }},
        {"Ctrl+V",
         [](ShellWorld& world, QWidget* field, const QString& text) {
             world.ui->clipboard = text.toStdString();
             QTest::keyClick(field, Qt::Key_V, Qt::ControlModifier);
         }},
        {"context menu",
         [](ShellWorld& world, QWidget* field, const QString& text) {
             world.ui->clipboard = text.toStdString();
             QTimer::singleShot(0, [] {
                 auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
                 ASSERT_NE(menu, nullptr);
                 for (QAction* action : menu->actions())
                     if (action->objectName() == "edit-paste")
                         action->trigger();
                 menu->close();
             });
             emit field->customContextMenuRequested(QPoint(5, 5));
         }},
        {"middle click",
         [surface](ShellWorld& world, QWidget* field, const QString& text) {
             world.ui->selection = text.toStdString();
             QTest::mouseClick(surface(field), Qt::MiddleButton, {}, QPoint(5, 5));
         }},
        {"drop",
         [surface](ShellWorld&, QWidget* field, const QString& text) {
             QMimeData data;
             data.setText(text);
             // As a drag from another program arrives: it enters, then drops where it entered.
             QDragEnterEvent enter(QPoint(5, 5), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
             QApplication::sendEvent(surface(field), &enter);
             QDropEvent drop(QPointF(5, 5), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
             QApplication::sendEvent(surface(field), &drop);
         }},
    };
}

}  // namespace nvxwin::testing

// The module's windows inside a Qt host: the about box, the property page and the message of a
// failed start, with their texts and their sizes from dialog units.
#include <gtest/gtest.h>
#include <QApplication>
#include <QDialog>
#include <QFontMetrics>
#include <QLabel>
#include <QMessageBox>
#include <QPushButton>
#include <QTimer>

#include <functional>

#include "ModuleHarness.h"
#include "nvx/com/PropertyPages.h"
#include "nvx/winsock/Testing.h"
#include "nvx/winsock/WinSock.h"

using namespace nvxsock::test;
using namespace nvx::com;

namespace {

// Dialog units in pixels for the dialogs' font, as Windows computes them.
QSize Pixels(int cx, int cy) {
    QFont font(QStringLiteral("MS Sans Serif"));
    font.setStyleHint(QFont::SansSerif);
    font.setPointSize(8);
    const QFontMetrics m(font);
    // Average character width by the Windows rule: the advance of the 52 letters divided by 26,
    // plus 1, halved. A horizontal unit is a quarter of it and a vertical unit an eighth of the
    // font height. For example, an advance of 312 gives (12 + 1) / 2 = 6, so 260 units become 260
    // * 6 / 4 = 390 pixels; a height of 13 turns 55 units into 715 / 8 = 89.
    const int x =
        (m.horizontalAdvance(QStringLiteral("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz")) / 26 +
         1) /
        2;
    return QSize(cx * x / 4, cy * m.height() / 8);
}

QStringList LabelTexts(QWidget* w) {
    QStringList texts;
    for (QLabel* l : w->findChildren<QLabel*>())
        if (!l->text().isEmpty())
            texts << l->text();
    return texts;
}

// Runs `inspect` on the modal window as soon as it is up, then closes it.
void WhenModal(std::function<void(QWidget*)> inspect) {
    // The modal window runs its own event loop and blocks the caller, but the timer still fires
    // inside that loop every 10 ms; it is stopped before inspect runs so inspect happens once.
    auto* timer = new QTimer;
    QObject::connect(timer, &QTimer::timeout, [timer, inspect] {
        if (QWidget* modal = QApplication::activeModalWidget()) {
            timer->stop();
            timer->deleteLater();
            inspect(modal);
        }
    });
    timer->start(10);
}

class QtHost : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        // QApplication keeps argc and argv, so they are statics that outlive it; the application
        // is created once and shared by every test in the process.
        static int argc = 1;
        static char name[] = "nvxwinsock_ui_test";
        static char* argv[] = {name, nullptr};
        if (!QApplication::instance())
            new QApplication(argc, argv);
    }
    // h is constructed before SetUp, so NVX_REGISTRY already points into its temporary directory
    // and the registration lands in that private registry.
    void SetUp() override { ASSERT_EQ(CallModuleEntry("DllRegisterServer"), S_OK); }
    ModuleHarness h;
};

TEST_F(QtHost, AboutBoxShowsItsTextsModallyAtItsSize) {
    ASSERT_EQ(h.Open(), S_OK);
    QString title;
    QStringList texts;
    QSize size;
    bool okIsDefault = false;
    WhenModal([&](QWidget* dialog) {
        title = dialog->windowTitle();
        texts = LabelTexts(dialog);
        size = dialog->size();
        auto* ok = dialog->findChild<QPushButton*>();
        ASSERT_NE(ok, nullptr);
        okIsDefault = ok->isDefault() && ok->text() == "OK";
        ok->click();
    });
    HRESULT hr = E_FAIL;
    // Call blocks until the about box closes, which the OK click inside WhenModal causes, so the
    // captured values are ready for the checks below.
    h.Call(DISPID_ABOUTBOX, {}, &hr);
    EXPECT_EQ(hr, S_OK);
    EXPECT_EQ(title, "About NvxWinSock Control");
    EXPECT_TRUE(texts.contains("NvxWinSock Control, Version 1.0")) << texts.join("|").toStdString();
    EXPECT_TRUE(texts.contains("Copyright (C) 2000 Quorvan-Miradex. All rights reserved."));
    EXPECT_TRUE(okIsDefault);
    EXPECT_EQ(size, Pixels(260, 55));
}

TEST_F(QtHost, PropertyPageShowsTheFileNameInsideItsFrame) {
    ComPtr<IPropertyPage> page;
    CLSID clsid = kPageClsid;
    ASSERT_EQ(CoCreateInstance(clsid, nullptr, CLSCTX_INPROC_SERVER, IID_IPropertyPage, page.PutVoid()),
              S_OK);
    PROPPAGEINFO info;
    ASSERT_EQ(page->GetPageInfo(&info), S_OK);
    EXPECT_EQ(Utf8FromUtf16(info.pszTitle), "General");
    EXPECT_EQ(QSize(info.size.cx, info.size.cy), Pixels(250, 62));
    // The title was allocated by the page and is freed here by the caller with CoTaskMemFree.
    CoTaskMemFree(info.pszTitle);

    QWidget frame;
    const RECT rect{5, 5, 5 + info.size.cx, 5 + info.size.cy};
    ASSERT_EQ(page->Activate(&frame, &rect, TRUE), S_OK);
    auto* widget = frame.findChild<QWidget*>("NvxWinSockPropPage");
    ASSERT_NE(widget, nullptr);
    EXPECT_EQ(LabelTexts(widget), QStringList{"NvxWinSock.ocx"});
    // The page widget must sit exactly on the rectangle given to Activate, offset 5,5 inside the
    // frame.
    EXPECT_EQ(widget->geometry(), QRect(5, 5, info.size.cx, info.size.cy));
    ASSERT_EQ(page->Show(SW_SHOW_PAGE), S_OK);
    frame.show();
    EXPECT_TRUE(widget->isVisible());
    EXPECT_EQ(page->Apply(), S_OK);
    ASSERT_EQ(page->Deactivate(), S_OK);
    // Deactivate removes the page widget from the frame.
    EXPECT_EQ(frame.findChild<QWidget*>("NvxWinSockPropPage"), nullptr);
}

TEST_F(QtHost, AFailedStartIsReportedInAMessageBox) {
    nvx::winsock::testing::SetStartupFault(nvx::winsock::WSASYSNOTREADY);
    QString text;
    WhenModal([&](QWidget* box) {
        auto* message = qobject_cast<QMessageBox*>(box);
        ASSERT_NE(message, nullptr);
        text = message->text();
        message->button(QMessageBox::Ok)->click();
    });
    // Open shows the message box modally while it runs; WhenModal reads its text and clicks OK so
    // Open can return.
    const HRESULT hr = h.Open();
    // Cleared right after Open, before the checks, so later tests start the sockets normally.
    nvx::winsock::testing::SetStartupFault(0);
    EXPECT_EQ(hr, HRESULT_FROM_WIN32(ERROR_DLL_INIT_FAILED));
    EXPECT_TRUE(text.contains("cannot start the sockets layer")) << text.toStdString();
}

}  // namespace

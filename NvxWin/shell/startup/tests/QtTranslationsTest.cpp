// Start-up gives Qt's own dialogs the language the splash chose.
#include <QCoreApplication>
#include <QDialogButtonBox>
#include <QFileDialog>
#include <QPushButton>

#include "nvx/system/EventPump.h"
#include "nvxwin/forms/frmMain.h"
#include "nvxwin/startup/modMain.h"
#include "nvxwin/testing/ShellWorld.h"
#include "nvxwin/ui/QtTranslations.h"
#include "nvxwin/ui/Timer.h"
#include "nvxwin/usecases/LocalBackend.h"

namespace nvxwin {
namespace {

QString SaveButtonCaption() {
    QFileDialog dialog;
    dialog.setOption(QFileDialog::DontUseNativeDialog);
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    const auto* buttons = dialog.findChild<QDialogButtonBox*>();
    return buttons && buttons->button(QDialogButtonBox::Save)
               ? buttons->button(QDialogButtonBox::Save)->text()
               : QString();
}

using QtTranslationsAtStart = testing::ShellWorld;

TEST_F(QtTranslationsAtStart, StartUpLoadsQtsTranslationOfTheUsersLanguage) {
    ui::ManualClock clock;  // the splash's wait passes on this clock
    nvx::sys::SetEventPump([&clock](std::chrono::milliseconds wait) {
        clock.Advance(wait);
        QCoreApplication::processEvents();
    });
    DemoVault();
    nvx::test::ScopedEnv german{"LANG", "de_DE.UTF-8"};
    AllowInProcessBackend([] { return std::make_shared<usecases::LocalBackend>(); });
    ASSERT_NE(Main(""), nullptr);
    EXPECT_EQ(SaveButtonCaption().remove(QLatin1Char('&')), "Speichern");
    EndMain();
    AllowInProcessBackend({});
    nvx::sys::SetEventPump({});
    ui::InstallQtTranslations(kEnglish);
    EXPECT_EQ(SaveButtonCaption(), "&Save");
}

}  // namespace
}  // namespace nvxwin

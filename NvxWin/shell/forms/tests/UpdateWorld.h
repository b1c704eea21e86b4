#pragma once
// What the update tests share: the shell's test world with the demo Vault and a LAN connection
// chosen, a system-support fake that also answers the BIOS password routines, and one modal hook
// that records every dialog shown and lets the test act in it (the progress window included:
// its result members are set there).
#include <QLineEdit>
#include <QPushButton>
#include <functional>
#include <string>
#include <vector>

#include "nvx/smbios/testing/Fixture.h"
#include "nvxwin/core/modRegistry.h"
#include "nvxwin/forms/frmBIOSDownLoad.h"
#include "nvxwin/forms/frmBIOSInfo.h"
#include "nvxwin/forms/frmBIOSPwd.h"
#include "nvxwin/forms/frmNvxInfo.h"
#include "nvxwin/forms/frmOptions.h"
#include "nvxwin/forms/frmProcessing.h"
#include "nvxwin/forms/frmUpdateBIOS.h"
#include "nvxwin/testing/ShellWorld.h"

namespace nvxwin::testing {

class PasswordSupport : public FakeSystemSupport {
public:
    std::int16_t adminPassword = 0;  // iAPP's answer
    std::int16_t verdict = -1;       // preBoot's answer
    std::vector<std::string> checked;
    bool lan = false;  // every LAN routine says the network works
    std::int16_t iAPP() override { return adminPassword; }
    std::int16_t preBoot(const std::string& password) override {
        checked.push_back(password);
        return verdict;
    }
    std::int16_t getNetInfo() override { return lan ? 1 : FakeSystemSupport::getNetInfo(); }
    std::int16_t isConnectionUp(const std::string& address) override {
        return lan ? 0 : FakeSystemSupport::isConnectionUp(address);
    }
    std::int16_t freeMemorySP() override { return lan ? 0 : FakeSystemSupport::freeMemorySP(); }
};

struct UpdateWorld : ShellWorld {
    std::shared_ptr<PasswordSupport> firmware = std::make_shared<PasswordSupport>();

    // Each dialog as it is shown, by object name.
    std::vector<std::string> shown;
    // The progress window's outcome (its flags and its job's result) and the action words it was
    // given.
    bool progressCancelled = false;
    bool progressCannotDownload = false;
    std::vector<std::string> actions;
    // With progressRuns the progress window is left to run its action, through runProgress.
    bool progressRuns = false;
    std::function<void(QDialog&)> runProgress;
    // What the user does in each dialog; the defaults press OK.
    std::function<void(frmUpdateBIOS&)> onUpdateBIOS = [](frmUpdateBIOS& d) { d.OKButton->click(); };
    std::function<void(frmBIOSDownLoad&)> onDownload = [](frmBIOSDownLoad& d) { d.OKButton->click(); };
    std::function<void(frmBIOSPwd&)> onPassword = [](frmBIOSPwd& d) { d.OKButton->click(); };
    std::function<void(frmOptions&)> onOptions = [](frmOptions&) {};
    std::function<void(QDialog&)> onOther = [](QDialog&) {};

    UpdateWorld() {
        wsp = firmware;
        nvx::wsp::SetBoundLibrary(firmware);
        forms::SetModalHook([this](QDialog& dialog) { Dispatch(dialog); });
    }

    // The demo Vault on a LAN connection (type "0"), which needs no dial-up entry.
    void Lan() {
        DemoVault();
        ConnectionType("0");
    }
    static void ConnectionType(const std::string& type) {
        EXPECT_EQ(WriteSetting("Norvex for Windows", "Settings\\Connection", "Type", type), 0);
    }
    void Desktop() const { Machine(nvx::smbios::testing::DesktopOfTheMaker()); }

    void Dispatch(QDialog& dialog) {
        shown.push_back(dialog.objectName().toStdString());
        if (auto* d = qobject_cast<frmProcessing*>(&dialog)) {
            actions.push_back(d->Action);
            if (progressRuns) {
                runProgress(*d);
                return;
            }
            d->ActionCancelled = progressCancelled;
            d->CannotDownload = progressCannotDownload;
            // The job's end as the backend gives it: nothing newer wins over a cancel, as the
            // engine reports it.
            if (progressCannotDownload)
                d->Result = {usecases::kJobNotAvailable, "No new BIOS image available.", {}};
            else if (progressCancelled)
                d->Result = {usecases::kJobCancelled, "Process Interrupted!", {}};
            else
                d->Result = {usecases::kJobDone, "", {}};
            d->hide();
        } else if (auto* d = qobject_cast<frmUpdateBIOS*>(&dialog)) {
            onUpdateBIOS(*d);
        } else if (auto* d = qobject_cast<frmBIOSDownLoad*>(&dialog)) {
            onDownload(*d);
        } else if (auto* d = qobject_cast<frmBIOSPwd*>(&dialog)) {
            onPassword(*d);
        } else if (auto* d = qobject_cast<frmOptions*>(&dialog)) {
            onOptions(*d);
        } else {
            onOther(dialog);
        }
    }

    std::vector<std::string> Titles() const {
        std::vector<std::string> titles;
        for (const auto& m : ui->messages) titles.push_back(m.title);
        return titles;
    }
};

}  // namespace nvxwin::testing

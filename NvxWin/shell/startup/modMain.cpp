#include "nvxwin/startup/modMain.h"

#include <QCoreApplication>
#include <QEventLoop>
#include <QTimer>
#include <exception>
#include <iostream>
#include <memory>

#include "nvx/lancfg/NvxLanCfg.h"
#include "nvx/platform/Settings.h"
#include "nvx/qmvault/QMVault.h"
#include "nvx/system/EventPump.h"
#include "nvx/system/SingleInstance.h"
#include "nvxwin/core/TerminationSignals.h"
#include "nvxwin/core/modAPI.h"
#include "nvxwin/forms/MailCommand.h"
#include "nvxwin/forms/UpdateCommands.h"
#include "nvxwin/forms/frmMain.h"
#include "nvxwin/forms/frmSplash.h"
#include "nvxwin/startup/Elevation.h"
#include "nvxwin/state/AppState.h"
#include "nvxwin/state/UserFolder.h"
#include "nvxwin/texts/Texts.h"
#include "nvxwin/ui/QtTranslations.h"
#include "nvxwin/ui/UiServices.h"
#include "nvxwin/vault/INVXWvault.h"

namespace nvxwin {
namespace {

using std::chrono::milliseconds;

std::unique_ptr<nvx::sys::SingleInstance>& InstanceLock() {
    static std::unique_ptr<nvx::sys::SingleInstance> lock;
    return lock;
}

// The refusals come before the splash chooses the language, so they are always English.
std::string EnglishText(long number) {
    const auto current = LanguageIndex();
    SetLanguageIndex(kEnglish);
    std::string text = LoadText(number);
    SetLanguageIndex(current);
    return text;
}

// `reason` (English, like the texts) follows the text on a line of its own.
frmMain* Refuse(long number, const std::string& reason = {}) {
    const std::string prompt = EnglishText(number) + (reason.empty() ? "" : "\r\n\r\n" + reason);
    ui::Ui().MsgBox(prompt, ui::vbOKOnly | ui::vbCritical, EnglishText(txt::kTitleError));
    InstanceLock().reset();
    return nullptr;
}

std::string Upper(std::string text) {
    for (char& c : text)
        if (c >= 'a' && c <= 'z')
            c = static_cast<char>(c - 'a' + 'A');
    return text;
}

}  // namespace

frmMain* Main(const std::string& argumentText) {
    std::string whyNotElevated;
    if (const auto elevation = ElevateThroughPolkit(&whyNotElevated); elevation != Elevation::NotNeeded)
        return elevation == Elevation::Refused ? Refuse(txt::kMsgMustBeAdministrator, whyNotElevated)
                                               : nullptr;
    auto lock = std::make_unique<nvx::sys::SingleInstance>("NvxWin");
    if (lock->PreviousInstance())
        return nullptr;  // silently: the running one is not disturbed
    InstanceLock() = std::move(lock);

    InstallMailCommand();
    if (!IsAdministrator())
        return Refuse(txt::kMsgMustBeAdministrator);
    {
        INVXWvault vault;  // released before the program goes on, or with the refusal
        // The reason tells a missing Vault from a read-only one or an empty mount point.
        if (!vault.IsPresent())
            return Refuse(txt::kMsgNoUtilityPartition, nvx::qmvault::VaultNotPresentReason());
    }

    auto* splash = new frmSplash;
    ui::InstallQtTranslations(LanguageIndex());  // the splash has chosen the language
    splash->show();
    nvx::sys::PumpEvents(milliseconds(0));  // once, so that it paints

    LoadReadmeFile();
    InstallUpdateCommands();
    auto* main = new frmMain;  // loads all machine data: the longest step

    nvx::lancfg::Run(2);
    try {
        nvx::lancfg::GetOSInfo();
    } catch (const std::exception&) {
        // nothing depends on it
    }

    while (!splash->IsOk) nvx::sys::PumpEvents(milliseconds(20));
    main->show();
    delete splash;

    if (Upper(argumentText) == "VIEWST")
        main->ShowST();
    return main;
}

std::unique_ptr<PrivateWorkFolder> EnterWorkFolder() {
    CleanUpOnTermination();
    // Before the folder changes: a relative settings file name would name another file after it.
    if (const std::string unreadable = nvx::platform::PinSettingsFile(); !unreadable.empty()) {
        std::cerr << "NvxWin: " << unreadable << "\n";
        ui::Ui().MsgBox(unreadable, ui::vbOKOnly | ui::vbCritical, EnglishText(txt::kTitleError));
        return nullptr;
    }
    std::error_code unknown;  // a start folder that is gone: the save dialog falls back to $HOME
    const std::filesystem::path start = std::filesystem::current_path(unknown);
    try {
        auto work = std::make_unique<PrivateWorkFolder>();
        RememberStartFolder(start, work->Path());
        return work;
    } catch (const std::exception& error) {
        const std::string reason =
            std::string(error.what()) + "\r\n\r\nTMPDIR must name a folder that you can write to.";
        std::cerr << "NvxWin: " << error.what() << "\n";
        ui::Ui().MsgBox(reason, ui::vbOKOnly | ui::vbCritical, EnglishText(txt::kTitleError));
        return nullptr;
    }
}

void EndMain() {
    if (frmMain* main = MainForm())
        delete main;
    ReleaseVaultInfo();
    SetReadmeFile(nullptr);
    InstanceLock().reset();
}

void InstallQtEventPump() {
    nvx::sys::SetEventPump([](milliseconds maxWait) {
        if (maxWait.count() <= 0) {
            QCoreApplication::processEvents(QEventLoop::AllEvents);
            return;
        }
        QEventLoop loop;
        QTimer::singleShot(maxWait, &loop, &QEventLoop::quit);
        loop.processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents);
    });
}

}  // namespace nvxwin

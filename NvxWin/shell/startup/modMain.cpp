#include "nvxwin/startup/modMain.h"

#include <QCoreApplication>
#include <QEventLoop>
#include <QTimer>
#include <exception>
#include <iostream>
#include <memory>

#include "nvx/lancfg/NvxLanCfg.h"
#include "nvx/platform/Settings.h"
#include "nvx/system/EventPump.h"
#include "nvx/system/SingleInstance.h"
#include "nvxservice/BackendChoice.h"
#include "nvxservice/BusBackend.h"
#include "nvxwin/core/TerminationSignals.h"
#include "nvxwin/forms/MailCommand.h"
#include "nvxwin/forms/UpdateCommands.h"
#include "nvxwin/forms/frmMain.h"
#include "nvxwin/forms/frmSplash.h"
#include "nvxwin/state/Backend.h"
#include "nvxwin/state/UserFolder.h"
#include "nvxwin/texts/Texts.h"
#include "nvxwin/ui/QtTranslations.h"
#include "nvxwin/ui/UiServices.h"

namespace nvxwin {
namespace {

using std::chrono::milliseconds;

std::unique_ptr<nvx::sys::SingleInstance>& InstanceLock() {
    static std::unique_ptr<nvx::sys::SingleInstance> lock;
    return lock;
}

// The settings file and the working folder come before the language is chosen: their reasons are
// English, and so is the box's title.
std::string EnglishText(long number) {
    const auto current = LanguageIndex();
    SetLanguageIndex(kEnglish);
    std::string text = LoadText(number);
    SetLanguageIndex(current);
    return text;
}

// The error box of a refused start, in the user's language: `text` is the refusal's whole text.
frmMain* Refuse(const std::string& text, int code, int& exitCode) {
    ui::Ui().MsgBox(text, ui::vbOKOnly | ui::vbCritical, LoadText(txt::kTitleError));
    InstanceLock().reset();
    SetBackend(nullptr);
    exitCode = code;
    return nullptr;
}

int ExitCodeOf(usecases::RefusalKind kind) {
    switch (kind) {
        case usecases::RefusalKind::NotAuthorized:
            return kStartRefused;
        case usecases::RefusalKind::NoPartition:
            return kStartNoPartition;
        default:
            return kStartFailed;
    }
}

InProcessBackendOpener& InProcessOpener() {
    static InProcessBackendOpener opener;
    return opener;
}

// The backend as nvx chooses it. The service may ask polkit, and so the desktop's password
// dialog, for what this user may do; the user's locale makes its texts the user's.
std::shared_ptr<usecases::Backend> OpenBackend(nvxservice::BackendWay way) {
    if (way == nvxservice::BackendWay::InProcess) {
        if (!InProcessOpener())
            throw usecases::Refusal(
                usecases::RefusalKind::Failed,
                "The service nvxd is not on the system bus, and the windows need it, also "
                "for root. Start the system bus (dbus); without one, nvx does the same "
                "work as root.");
        return InProcessOpener()();
    }
    nvxservice::ClientOptions options;
    options.interactive = true;
    options.language = nvxservice::UserLocaleName();
    // The windows repaint while polkit asks; a click waits for the answer, as it would in a box.
    options.whileWaiting = [] { QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents); };
    return std::make_shared<nvxservice::BusBackend>(options);
}

std::string Upper(std::string text) {
    for (char& c : text)
        if (c >= 'a' && c <= 'z')
            c = static_cast<char>(c - 'a' + 'A');
    return text;
}

}  // namespace

void AllowInProcessBackend(InProcessBackendOpener opener) {
    InProcessOpener() = std::move(opener);
}

frmMain* Main(const std::string& argumentText) {
    int ignored = 0;
    return Main(argumentText, ignored);
}

frmMain* Main(const std::string& argumentText, int& exitCode) {
    exitCode = kStartQuiet;
    auto lock = std::make_unique<nvx::sys::SingleInstance>("NvxWin");
    if (lock->PreviousInstance())
        return nullptr;  // silently: the running one is not disturbed
    InstanceLock() = std::move(lock);

    // The refusals speak the user's language: the program runs as the user, with the user's locale.
    ChooseLanguage();
    InstallMailCommand();
    const nvxservice::BackendWay way = nvxservice::ChooseBackendWay();
    if (way == nvxservice::BackendWay::None)
        return Refuse(
            LoadText(txt::kMsgMustBeAdministrator) + "\r\n\r\n" + nvxservice::NoServiceReason("NvxWin"),
            kStartRefused, exitCode);
    auto* splash = new frmSplash;
    ui::InstallQtTranslations(LanguageIndex());  // the splash has chosen the language
    splash->show();
    nvx::sys::PumpEvents(milliseconds(0));  // once, so that it paints

    nlohmann::json status;
    try {
        SetBackend(OpenBackend(way));
        // The first read, while the splash shows: polkit's answer (its password window may come
        // up over the splash), and the reason a Vault cannot be used.
        status = TheBackend().Status();
    } catch (const usecases::Refusal& refusal) {
        delete splash;
        return Refuse(refusal.what(), ExitCodeOf(refusal.kind), exitCode);
    }

    InstallUpdateCommands();
    auto* main = new frmMain(nullptr, std::move(status));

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
    try {
        auto work = std::make_unique<PrivateWorkFolder>();
        RememberPrivateFolder(work->Path());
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
    ForgetWebVersions();
    SetBackend(nullptr);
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

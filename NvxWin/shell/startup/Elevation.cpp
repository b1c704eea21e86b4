#include "nvxwin/startup/Elevation.h"

#include <sys/wait.h>
#include <unistd.h>

#include <QCoreApplication>
#include <cstdlib>
#include <iostream>

#include "nvx/wsp/NvxWSp.h"
#include "nvxwin/startup/CommandWords.h"

namespace nvxwin {
namespace {

// pkexec's own exit codes: the dialog was dismissed, or authorization was not obtained.
constexpr int kPkexecDismissed = 126;
constexpr int kPkexecNotAuthorized = 127;
// What our child reports when pkexec itself cannot be started.
constexpr int kNoPkexec = 125;

std::function<ElevationContext()>& Provider() {
    static std::function<ElevationContext()> provider;
    return provider;
}

void Log(const std::string& line) {
    std::cerr << "NvxWin: " << line << "\n";
}

// Runs a program found on PATH, without a shell, and waits: its exit status, or kNoPkexec when
// it could not be started, or -1 when it died of a signal.
int RunAndWaitFor(const std::vector<std::string>& argv) {
    std::vector<char*> args;
    for (const auto& arg : argv) args.push_back(const_cast<char*>(arg.c_str()));
    args.push_back(nullptr);
    const pid_t pid = ::fork();
    if (pid < 0)
        return kNoPkexec;
    if (pid == 0) {
        ::execvp(args[0], args.data());
        ::_exit(kNoPkexec);
    }
    int status = 0;
    while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

bool UnderWayland() {
    const char* wayland = std::getenv("WAYLAND_DISPLAY");
    const char* display = std::getenv("DISPLAY");
    return wayland && *wayland && display && *display;
}

// Root's X client may use the user's XWayland display while the guard lives, and no longer.
class RootOnXWayland {
public:
    RootOnXWayland() : granted_(UnderWayland() && RunAndWaitFor({"xhost", "+si:localuser:root"}) == 0) {
        if (UnderWayland() && !granted_)
            Log("xhost could not let root's window onto the Wayland display (package x11-xserver-utils)");
    }
    ~RootOnXWayland() {
        if (granted_ && RunAndWaitFor({"xhost", "-si:localuser:root"}) != 0)
            Log("xhost could not take back root's access to the display");
    }
    RootOnXWayland(const RootOnXWayland&) = delete;
    RootOnXWayland& operator=(const RootOnXWayland&) = delete;

private:
    bool granted_;
};

// pkexec hands an allow_gui program DISPLAY and XAUTHORITY only; a session that keeps its X
// cookie in the default ~/.Xauthority names it, or root (with root's home) could not use it.
void NameTheXCookie() {
    const char* cookie = std::getenv("XAUTHORITY");
    const char* home = std::getenv("HOME");
    if ((cookie && *cookie) || !home || !*home)
        return;
    const std::string file = std::string(home) + "/.Xauthority";
    if (::access(file.c_str(), R_OK) == 0)
        ::setenv("XAUTHORITY", file.c_str(), 1);
}

}  // namespace

ElevationContext CurrentElevationContext() {
    ElevationContext context;
    context.root = ::geteuid() == 0;
    // The real test, not the bound library's: polkit asks for the password of such a user.
    context.mayAdminister = nvx::wsp::RunningAsAdministrator() != 0;
    const char* rerun = std::getenv("PKEXEC_UID");
    context.rerun = rerun && *rerun;
    context.program = QCoreApplication::applicationFilePath().toStdString();
    const QStringList arguments = QCoreApplication::arguments();
    for (qsizetype i = 1; i < arguments.size(); ++i) context.arguments.push_back(arguments[i].toStdString());
    context.arguments = OwnCommandWords(context.arguments);
    return context;
}

Elevation ElevateThroughPolkit(const ElevationContext& context, std::string* reason) {
    const auto refuse = [reason](const std::string& why) {
        Log(why);
        if (reason)
            *reason = why;
        return Elevation::Refused;
    };
    // A run that pkexec started yet is not root would only ask again and again.
    if (context.root || context.rerun || !context.mayAdminister)
        return Elevation::NotNeeded;
    // Root's run gets the program's own words only: never an option Qt would load code for.
    std::vector<std::string> argv{"pkexec", context.program};
    const auto ownWords = OwnCommandWords(context.arguments);
    argv.insert(argv.end(), ownWords.begin(), ownWords.end());
    Log("asking for an administrator's password to run " + context.program + " (pkexec)");
    NameTheXCookie();
    int status = 0;
    {
        RootOnXWayland display;
        status = RunAndWaitFor(argv);
    }
    switch (status) {
        case kNoPkexec:
            return refuse(
                "pkexec, which asks for the administrator's password, cannot be started: install the "
                "package pkexec.");
        case kPkexecDismissed:
        case kPkexecNotAuthorized:
            return refuse(
                "The administrator's password was not given: authentication was cancelled or refused "
                "(pkexec exit " +
                std::to_string(status) + ").");
        default:
            return Elevation::Ran;
    }
}

Elevation ElevateThroughPolkit(std::string* reason) {
    return ElevateThroughPolkit(Provider() ? Provider()() : CurrentElevationContext(), reason);
}

void SetElevationContextProvider(std::function<ElevationContext()> provider) {
    Provider() = std::move(provider);
}

}  // namespace nvxwin

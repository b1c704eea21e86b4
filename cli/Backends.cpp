#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <string>

#include "nvxcli/BackendCommands.h"
#include "nvxcli/Cancel.h"
#include "nvxcli/ExitCodes.h"
#include "nvxcli/TerminalText.h"
#include "nvxservice/BackendChoice.h"
#include "nvxservice/BusBackend.h"
#include "nvxwin/core/WorkFolder.h"
#include "nvxwin/texts/TextIds.h"
#include "nvxwin/usecases/LocalBackend.h"

namespace nvxcli {
namespace {

using nvxwin::usecases::RefusalKind;

// polkit's text agent for this process while it runs: where polkit needs a password for the
// service to go on, the terminal asks for it, as for systemctl. Nothing when it cannot start.
class TerminalAgent {
public:
    TerminalAgent() {
        const char* program = "/usr/bin/pkttyagent";
        int notify[2];
        if (::access(program, X_OK) != 0 || ::pipe2(notify, O_CLOEXEC) != 0)
            return;
        const std::string process = std::to_string(::getpid());
        // In a login session the desktop's own agent goes first and this one is the fallback.
        // Outside one (a rescue shell, a machine without logind) polkit finds no session, and a
        // fallback agent is never asked: there it must be the agent outright.
        const char* session = std::getenv("XDG_SESSION_ID");
        const bool loginSessions =
            session && *session && !std::strchr(session, '/') &&
            ::access(("/run/systemd/sessions/" + std::string(session)).c_str(), F_OK) == 0;
        pid_ = ::fork();
        if (pid_ == 0) {
            ::close(notify[0]);
            ::fcntl(notify[1], F_SETFD, 0);  // the agent closes it once it is registered
            const std::string fd = std::to_string(notify[1]);
            ::execl(program, program, "--process", process.c_str(), "--notify-fd", fd.c_str(),
                    loginSessions ? "--fallback" : nullptr, nullptr);
            ::_exit(127);
        }
        ::close(notify[1]);
        // Registered (or gone) within a few seconds: the calls do not wait for ever on an agent.
        pollfd ready{notify[0], POLLIN, 0};
        ::poll(&ready, 1, 5000);
        ::close(notify[0]);
    }
    ~TerminalAgent() {
        if (pid_ > 0) {
            ::kill(pid_, SIGTERM);
            ::waitpid(pid_, nullptr, 0);
        }
    }
    TerminalAgent(const TerminalAgent&) = delete;
    TerminalAgent& operator=(const TerminalAgent&) = delete;

private:
    pid_t pid_ = -1;
};

struct ServiceSession : BackendSession {
    explicit ServiceSession(const nvxservice::ClientOptions& options) : backend(options) {
        if (options.interactive && ::geteuid() != 0)
            agent = std::make_unique<TerminalAgent>();
    }
    nvxwin::usecases::Backend& Get() override { return backend; }
    std::unique_ptr<TerminalAgent> agent;
    nvxwin::PrivateWorkFolder work;  // the comments editor's file goes there
    nvxservice::BusBackend backend;
};

struct LocalSession : BackendSession {
    nvxwin::usecases::Backend& Get() override { return backend; }
    nvxwin::PrivateWorkFolder work;  // the tools' scratch files go there, not where nvx started
    nvxwin::usecases::LocalBackend backend;
};

}  // namespace

std::unique_ptr<BackendSession> OpenBackend(const std::function<void()>& checkMachine) {
    const nvxservice::BackendWay way = nvxservice::ChooseBackendWay();
    if (way == nvxservice::BackendWay::Service) {
        nvxservice::ClientOptions options;
        // Polkit may ask for a password only where someone can type it.
        options.interactive = ::isatty(STDIN_FILENO);
        options.language = nvxservice::UserLocaleName();
        return std::make_unique<ServiceSession>(options);
    }
    if (way == nvxservice::BackendWay::None)
        throw Stop{kNeedsAdmin,
                   Text(nvxwin::txt::kMsgMustBeAdministrator) + "\n" + nvxservice::NoServiceReason("nvx")};
    checkMachine();
    return std::make_unique<LocalSession>();
}

nvxwin::usecases::JobEvents OutputEvents(Output& out) {
    nvxwin::usecases::JobEvents events;
    events.step = [&out](const std::string& step) { out.Step(step); };
    events.progress = [&out](int permille) { out.Progress(permille); };
    events.transferSize = [&out](double bytes) { out.TransferSize(bytes); };
    events.note = [&out](const std::string& text) { out.Text(text); };
    events.cancelled = [] { return CancelRequested(); };
    return events;
}

int RefusalExit(const nvxwin::usecases::Refusal& refusal) {
    switch (refusal.kind) {
        case RefusalKind::NotAuthorized:
            return kNeedsAdmin;
        case RefusalKind::NoPartition:
            return kNoPartition;
        case RefusalKind::InvalidArgument:
            return kUsage;
        default:
            return kFailed;
    }
}

}  // namespace nvxcli

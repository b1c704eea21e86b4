#include <unistd.h>

#include <cstdlib>

#include "nvxcli/BackendCommands.h"
#include "nvxcli/Cancel.h"
#include "nvxcli/ExitCodes.h"
#include "nvxcli/TerminalText.h"
#include "nvxservice/BusBackend.h"
#include "nvxwin/core/WorkFolder.h"
#include "nvxwin/core/modAPI.h"
#include "nvxwin/texts/TextIds.h"
#include "nvxwin/usecases/LocalBackend.h"

namespace nvxcli {
namespace {

using nvxwin::usecases::RefusalKind;

struct ServiceSession : BackendSession {
    explicit ServiceSession(nvxservice::ClientOptions options) : backend(std::move(options)) {}
    nvxwin::usecases::Backend& Get() override { return backend; }
    nvxwin::PrivateWorkFolder work;  // the comments editor's file goes there
    nvxservice::BusBackend backend;
};

struct LocalSession : BackendSession {
    nvxwin::usecases::Backend& Get() override { return backend; }
    nvxwin::PrivateWorkFolder work;  // the tools' scratch files go there, not where nvx started
    nvxwin::usecases::LocalBackend backend;
};

// The locale the service's texts should come in: the user's, as the program chooses its own.
std::string LocaleName() {
    for (const char* name : {"LC_ALL", "LC_MESSAGES", "LANG"})
        if (const char* value = std::getenv(name); value && *value)
            return value;
    return "";
}

}  // namespace

std::unique_ptr<BackendSession> OpenBackend(const Arguments& args,
                                            const std::function<void()>& checkMachine) {
    if (nvxservice::BusBackend::ServiceReachable()) {
        nvxservice::ClientOptions options;
        // Polkit may ask for a password only where someone can type it.
        options.interactive = ::isatty(STDIN_FILENO) && !args.Has("--yes");
        options.language = LocaleName();
        return std::make_unique<ServiceSession>(options);
    }
    if (!nvxwin::IsAdministrator())
        throw Stop{kNeedsAdmin,
                   Text(nvxwin::txt::kMsgMustBeAdministrator) +
                       "\nThe service nvxd is not on the system bus: run nvx as root, for example "
                       "with sudo."};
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

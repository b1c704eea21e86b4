#include "nvx/synapse/EngineProgram.h"

#include <pthread.h>
#include <signal.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <filesystem>
#include <mutex>
#include <thread>

#include "nvx/qmvault/VaultTransaction.h"
#include "nvx/synapse/Engine.h"
#include "nvx/synapse/StaleDownloads.h"
#include "nvx/synapse/TerminalSignals.h"
#include "nvx/system/Paths.h"
#include "nvx/system/TempFiles.h"

namespace nvx::synapse {
namespace {

// How long a transfer may go without a byte before it fails ($NVX_SYNAPSE_STALL_SECONDS).
long StallSeconds() {
    const char* text = std::getenv("NVX_SYNAPSE_STALL_SECONDS");
    const long seconds = text ? std::strtol(text, nullptr, 10) : 0;
    return seconds > 0 ? seconds : 60;
}

// The folder of this very program file, whatever NVX_BIN_DIR says.
std::string OwnFolder() {
    std::error_code error;
    const auto program = std::filesystem::read_symlink("/proc/self/exe", error);
    return error ? nvx::sys::ProgramFolder() : program.parent_path().string();
}

void WriteAll(std::string_view bytes) {
    while (!bytes.empty()) {
        const ssize_t n = ::write(STDOUT_FILENO, bytes.data(), bytes.size());
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return;  // the wrapper is gone; the closed input ends us
        bytes.remove_prefix(static_cast<std::size_t>(n));
    }
}

// Ctrl-C, a closed terminal or a kill: the running action is aborted (its download folder goes),
// then the signal ends the program as it would have.
void StopOnTerminalSignals(Engine& engine) {
    std::thread([&engine] {
        const sigset_t set = TerminalSignals();
        int signal = 0;
        while (sigwait(&set, &signal) != 0) {
        }
        engine.Shutdown();
        ::signal(signal, SIG_DFL);
        pthread_sigmask(SIG_UNBLOCK, &set, nullptr);
        ::raise(signal);
    }).detach();
}

}  // namespace

int RunEngineProgram(const MachineIdentity& machine, const char* version) {
    ::signal(SIGPIPE, SIG_IGN);
    // Every thread starts with the terminal's signals held: the watcher alone takes them.
    const DeferTerminalSignals deferred;
    // What a killed engine or installer left: a half-done installation, partial downloads.
    nvx::qmvault::RecoverVault();
    SweepStaleDownloads(nvx::sys::TempPath());
    // The engine may run from a state folder of its own: newer copies go below the folder it runs
    // from, while the installer it names stays in the program folder.
    EngineSetup setup{machine,
                      OwnFolder(),
                      version,
                      nvx::sys::ProgramFolder() + "/nvx-install-package",
                      nvx::sys::TempPath(),
                      StallSeconds()};
    std::mutex output;
    Engine engine(setup, [&](const Message& message) {
        std::lock_guard lock(output);
        WriteAll(EncodeLine(message));
    });
    StopOnTerminalSignals(engine);

    LineReader reader;
    char buffer[4096];
    while (true) {
        const ssize_t n = ::read(STDIN_FILENO, buffer, sizeof buffer);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            break;
        reader.Feed(std::string_view(buffer, static_cast<std::size_t>(n)));
        while (const auto line = reader.NextLine()) {
            if (const auto command = DecodeLine(*line)) {
                engine.Handle(*command);
            } else {
                std::lock_guard lock(output);
                WriteAll(EncodeLine({"error", {"Malformed command line"}}));
            }
        }
    }
    engine.Shutdown();
    return 0;
}

}  // namespace nvx::synapse

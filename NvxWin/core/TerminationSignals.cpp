#include "nvxwin/core/TerminationSignals.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <mutex>
#include <thread>

namespace nvxwin {
namespace {

constexpr int kSignals[] = {SIGTERM, SIGINT, SIGHUP};

int signalPipe[2] = {-1, -1};

std::mutex& FolderLock() {
    static std::mutex lock;
    return lock;
}

std::filesystem::path& FolderToRemove() {
    static std::filesystem::path folder;
    return folder;
}

// Only what is safe in a signal handler: hand the number on.
void OnSignal(int signal) {
    const int saved = errno;
    const auto number = static_cast<unsigned char>(signal);
    [[maybe_unused]] const auto written = ::write(signalPipe[1], &number, 1);
    errno = saved;
}

void RemoveThenDie() {
    unsigned char number = 0;
    while (::read(signalPipe[0], &number, 1) < 0 && errno == EINTR) {
    }
    {
        std::lock_guard guard(FolderLock());
        if (!FolderToRemove().empty()) {
            std::error_code ignored;
            // The window thread may be writing a scratch file meanwhile: try again once.
            for (int attempt = 0; attempt < 2 && std::filesystem::exists(FolderToRemove(), ignored);
                 ++attempt)
                std::filesystem::remove_all(FolderToRemove(), ignored);
        }
    }
    std::signal(number, SIG_DFL);
    ::kill(::getpid(), number);
}

}  // namespace

void CleanUpOnTermination() {
    static std::once_flag once;
    std::call_once(once, [] {
        if (::pipe2(signalPipe, O_CLOEXEC) != 0)
            return;  // the folder stays behind; the next start removes it
        std::thread(RemoveThenDie).detach();
        struct sigaction action {};
        action.sa_handler = OnSignal;
        sigemptyset(&action.sa_mask);
        action.sa_flags = SA_RESTART;
        for (const int signal : kSignals) ::sigaction(signal, &action, nullptr);
    });
}

void SetFolderToRemove(const std::filesystem::path& folder) {
    std::lock_guard guard(FolderLock());
    FolderToRemove() = folder;
}

}  // namespace nvxwin

/*
 * Writes every byte to a descriptor with SIGPIPE blocked on the calling thread. A reader that has
 * gone away then shows up as a false return and does not end the process. Interrupted writes are
 * retried, and the thread's previous signal mask is restored before returning.
 */
#include "nvx/process/PipeWrite.h"

#include <pthread.h>
#include <signal.h>
#include <unistd.h>

#include <cerrno>

namespace nvx::process {

bool WriteWithoutSigpipe(int fd, std::string_view bytes) {
    sigset_t pipeSignal, previous;
    sigemptyset(&pipeSignal);
    sigaddset(&pipeSignal, SIGPIPE);
    pthread_sigmask(SIG_BLOCK, &pipeSignal, &previous);
    bool ok = true;
    while (!bytes.empty()) {
        const ssize_t n = ::write(fd, bytes.data(), bytes.size());
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0) {
            ok = false;
            if (errno == EPIPE) {
                const timespec noWait{};
                // The blocked signal stays pending on this thread. Taking it here stops it from
                // being delivered when the old mask comes back.
                sigtimedwait(&pipeSignal, nullptr, &noWait);  // take the signal this write raised
            }
            break;
        }
        bytes.remove_prefix(static_cast<std::size_t>(n));
    }
    pthread_sigmask(SIG_SETMASK, &previous, nullptr);
    return ok;
}

}  // namespace nvx::process

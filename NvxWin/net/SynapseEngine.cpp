/*
 * Starts the search engine as a child process with pipes on its standard input and output, sends
 * it encoded message lines and hands decoded answer lines back. Start checks that the program can
 * run, makes two pipes, spawns the engine in its own process group with a parent-death signal, and
 * keeps only this side's pipe ends. Poll reads at most one chunk per call into a line reader and
 * passes each complete decoded line to the handler. A zero read or a hard error marks the output
 * as ended. The destructor closes the input, drains the output for up to a grace period, kills an
 * engine that has not ended, and reaps it.
 */
#include "nvxwin/net/SynapseEngine.h"

#include <fcntl.h>
#include <poll.h>
#include <pthread.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <string_view>
#include <vector>

#include "nvx/process/PipeWrite.h"
#include "nvx/process/Spawn.h"

namespace nvxwin {
namespace {

// The time the destructor waits for the engine's output to end after closing its input, before it
// sends SIGKILL.
constexpr int kExitGraceMs = 3000;

}  // namespace

std::unique_ptr<SynapseEngine> SynapseEngine::Start(
    const std::string& program, std::string& error,
    const std::map<std::string, std::string>& setEnvironment) {
    // Checking here means a missing or non-executable program is reported with its name and
    // errno's text.
    if (::access(program.c_str(), X_OK) != 0) {
        error = "Cannot start the search engine " + program + ": " + std::strerror(errno);
        return nullptr;
    }
    nvx::files::UniqueFd engineInput, input, output, engineOutput;
    // The first pipe's read end becomes the engine's stdin and its write end is kept as input. The
    // second pipe's read end is kept as output and its write end becomes the engine's stdout. A
    // nonzero result is an errno value.
    int failure = nvx::files::MakePipe(engineInput, input);
    if (failure == 0)
        failure = nvx::files::MakePipe(output, engineOutput);
    if (failure != 0) {
        error = std::string("Cannot start the search engine: ") + std::strerror(failure);
        return nullptr;
    }
    std::vector<std::string> set;
    for (const auto& [name, value] : setEnvironment) set.push_back(name + "=" + value);
    nvx::process::SpawnOptions options;
    options.descriptors = {{STDIN_FILENO, engineInput.get()}, {STDOUT_FILENO, engineOutput.get()}};
    options.environment = nvx::process::EnvironmentWith(set);
    // A terminal's Ctrl-C reaches this program, which cancels the action and lets the engine end
    // it cleanly; the engine itself must not die of it in the middle of an answer. It never
    // outlives this program either.
    options.ownProcessGroup = true;
    options.parentDeathSignal = SIGTERM;
    pid_t pid = -1;
    if (const int rc = nvx::process::Spawn({program}, options, pid); rc != 0) {
        error = "Cannot start the search engine " + program + ": " + std::strerror(rc);
        return nullptr;
    }
    // Only this side's ends move into the object; the engine's ends stay in the locals here.
    // Closing them on this side is what lets a closed input_ read as end of input in the engine,
    // and its exit read as 0 here.
    return std::unique_ptr<SynapseEngine>(new SynapseEngine(pid, std::move(input), std::move(output)));
}

SynapseEngine::~SynapseEngine() {
    input_.reset();  // end of input: the engine stops its action and exits
    // Wait for its output to end (it exits), without spinning, then reap it.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(kExitGraceMs);
    char buffer[4096];
    // Skipped entirely when Poll already saw the end. The timeout is recomputed on each pass, so
    // interrupted polls and discarded data never stretch the wait past the deadline.
    while (!ended_) {
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
            deadline - std::chrono::steady_clock::now());
        if (left.count() <= 0)
            break;
        pollfd fd{output_.get(), POLLIN, 0};
        // A timeout (0) or an error such as EINTR (-1) just loops back to the deadline check.
        if (::poll(&fd, 1, static_cast<int>(left.count())) <= 0)
            continue;
        const ssize_t n = ::read(output_.get(), buffer, sizeof buffer);
        // A read of 0 means the engine closed its stdout. EINTR retries, and any other error also
        // counts as the end.
        if (n == 0 || (n < 0 && errno != EINTR))
            ended_ = true;
    }
    output_.reset();
    // Only an engine that kept its output open past the grace period is killed; SIGKILL cannot be
    // caught.
    if (!ended_)
        ::kill(pid_, SIGKILL);
    // Retried on EINTR so the child is always reaped; this blocks until it has exited.
    while (::waitpid(pid_, nullptr, 0) < 0 && errno == EINTR) {
    }
}

bool SynapseEngine::Send(const nvx::synapse::Message& message) {
    // Each message goes out as one encoded line, and the write's result is returned as is.
    return nvx::process::WriteWithoutSigpipe(input_.get(), nvx::synapse::EncodeLine(message));
}

bool SynapseEngine::Poll(std::chrono::milliseconds maxWait,
                         const std::function<void(const nvx::synapse::Message&)>& handler) {
    if (!ended_) {
        pollfd fd{output_.get(), POLLIN, 0};
        // maxWait is the poll timeout. At most 4096 bytes are read per call, so a 10000-byte
        // answer needs three calls that find data.
        if (::poll(&fd, 1, static_cast<int>(maxWait.count())) > 0) {
            char buffer[4096];
            const ssize_t n = ::read(output_.get(), buffer, sizeof buffer);
            if (n > 0) {
                reader_.Feed(std::string_view(buffer, static_cast<std::size_t>(n)));
            } else if (n == 0 || errno != EINTR) {
                ended_ = true;
            }
        }
    }
    // This runs even after the end, so lines already buffered still reach the handler. Lines that
    // fail to decode are dropped.
    while (const auto line = reader_.NextLine())
        if (const auto message = nvx::synapse::DecodeLine(*line))
            handler(*message);
    return !ended_;
}

}  // namespace nvxwin

#include "nvxwin/net/SynapseEngine.h"

#include <fcntl.h>
#include <poll.h>
#include <pthread.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <string_view>
#include <vector>

extern char** environ;

namespace nvxwin {
namespace {

constexpr int kExitGraceMs = 3000;

// Writes to a pipe whose reader may have gone without letting SIGPIPE end the program.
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
                sigtimedwait(&pipeSignal, nullptr, &noWait);  // take the signal this write raised
            }
            break;
        }
        bytes.remove_prefix(static_cast<std::size_t>(n));
    }
    pthread_sigmask(SIG_SETMASK, &previous, nullptr);
    return ok;
}

}  // namespace

std::unique_ptr<SynapseEngine> SynapseEngine::Start(
    const std::string& program, std::string& error,
    const std::map<std::string, std::string>& setEnvironment) {
    if (::access(program.c_str(), X_OK) != 0) {
        error = "Cannot start the search engine " + program + ": " + std::strerror(errno);
        return nullptr;
    }
    int toEngine[2], fromEngine[2];
    if (::pipe2(toEngine, O_CLOEXEC) != 0) {
        error = std::string("Cannot start the search engine: ") + std::strerror(errno);
        return nullptr;
    }
    if (::pipe2(fromEngine, O_CLOEXEC) != 0) {
        error = std::string("Cannot start the search engine: ") + std::strerror(errno);
        ::close(toEngine[0]);
        ::close(toEngine[1]);
        return nullptr;
    }
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, toEngine[0], STDIN_FILENO);
    posix_spawn_file_actions_adddup2(&actions, fromEngine[1], STDOUT_FILENO);
    char* argv[] = {const_cast<char*>(program.c_str()), nullptr};
    // Our environment, with the variables to set replaced.
    std::vector<std::string> variables;
    for (char** entry = environ; *entry; ++entry) {
        const std::string_view variable(*entry);
        if (!setEnvironment.count(std::string(variable.substr(0, variable.find('=')))))
            variables.emplace_back(variable);
    }
    for (const auto& [name, value] : setEnvironment) variables.push_back(name + "=" + value);
    std::vector<char*> envp;
    for (auto& variable : variables) envp.push_back(variable.data());
    envp.push_back(nullptr);
    pid_t pid = -1;
    const int rc = posix_spawn(&pid, program.c_str(), &actions, nullptr, argv, envp.data());
    posix_spawn_file_actions_destroy(&actions);
    ::close(toEngine[0]);
    ::close(fromEngine[1]);
    if (rc != 0) {
        error = "Cannot start the search engine " + program + ": " + std::strerror(rc);
        ::close(toEngine[1]);
        ::close(fromEngine[0]);
        return nullptr;
    }
    return std::unique_ptr<SynapseEngine>(new SynapseEngine(pid, toEngine[1], fromEngine[0]));
}

SynapseEngine::~SynapseEngine() {
    ::close(input_);  // end of input: the engine stops its action and exits
    // Wait for its output to end (it exits), without spinning, then reap it.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(kExitGraceMs);
    char buffer[4096];
    while (!ended_) {
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
            deadline - std::chrono::steady_clock::now());
        if (left.count() <= 0)
            break;
        pollfd fd{output_, POLLIN, 0};
        if (::poll(&fd, 1, static_cast<int>(left.count())) <= 0)
            continue;
        const ssize_t n = ::read(output_, buffer, sizeof buffer);
        if (n == 0 || (n < 0 && errno != EINTR))
            ended_ = true;
    }
    ::close(output_);
    if (!ended_)
        ::kill(pid_, SIGKILL);
    while (::waitpid(pid_, nullptr, 0) < 0 && errno == EINTR) {
    }
}

bool SynapseEngine::Send(const nvx::synapse::Message& message) {
    return WriteWithoutSigpipe(input_, nvx::synapse::EncodeLine(message));
}

bool SynapseEngine::Poll(std::chrono::milliseconds maxWait,
                         const std::function<void(const nvx::synapse::Message&)>& handler) {
    if (!ended_) {
        pollfd fd{output_, POLLIN, 0};
        if (::poll(&fd, 1, static_cast<int>(maxWait.count())) > 0) {
            char buffer[4096];
            const ssize_t n = ::read(output_, buffer, sizeof buffer);
            if (n > 0) {
                reader_.Feed(std::string_view(buffer, static_cast<std::size_t>(n)));
            } else if (n == 0 || errno != EINTR) {
                ended_ = true;
            }
        }
    }
    while (const auto line = reader_.NextLine())
        if (const auto message = nvx::synapse::DecodeLine(*line))
            handler(*message);
    return !ended_;
}

}  // namespace nvxwin

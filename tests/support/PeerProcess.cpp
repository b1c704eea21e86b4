/*
 * Helpers that start test peer programs and read their results. PeerProcess spawns a program with
 * its standard output on a pipe, waits for a first line "PORT n" and keeps n; without it the child
 * is killed and the constructor throws. The destructor ends the peer with SIGTERM and reaps it.
 * ReadReceivedMail runs read_mail.py on a message and reads the subject and body files the script
 * leaves in the work folder.
 */
#include "nvx/test/PeerProcess.h"

#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <stdexcept>

#include "nvx/test/TempDir.h"

extern char** environ;

namespace nvx::test {

PeerProcess::PeerProcess(const std::vector<std::string>& argv) {
    int pipeFds[2];
    if (pipe(pipeFds) != 0)
        throw std::runtime_error("pipe failed");
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    // In the child the pipe's write end becomes standard output and the read end is closed.
    posix_spawn_file_actions_adddup2(&actions, pipeFds[1], STDOUT_FILENO);
    posix_spawn_file_actions_addclose(&actions, pipeFds[0]);
    std::vector<char*> args;
    for (const auto& a : argv) args.push_back(const_cast<char*>(a.c_str()));
    args.push_back(nullptr);
    const int rc = posix_spawn(&pid_, args[0], &actions, nullptr, args.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    // The parent closes its write end, so read returns 0 when the child exits without a line.
    close(pipeFds[1]);
    if (rc != 0) {
        close(pipeFds[0]);
        throw std::runtime_error("cannot start " + argv[0]);
    }
    std::string line;
    pollfd fd{pipeFds[0], POLLIN, 0};
    // Reading stops at the first newline, at end of file or a read error, or when poll sees
    // nothing for 20 seconds.
    while (line.find('\n') == std::string::npos && poll(&fd, 1, 20000) > 0) {
        char buffer[256];
        const ssize_t n = read(pipeFds[0], buffer, sizeof buffer);
        if (n <= 0)
            break;
        line.append(buffer, static_cast<size_t>(n));
    }
    close(pipeFds[0]);
    // The constructor throws, so the destructor never runs; the child is killed and reaped here
    // instead.
    if (line.rfind("PORT ", 0) != 0) {
        kill(pid_, SIGKILL);
        waitpid(pid_, nullptr, 0);
        throw std::runtime_error("peer " + argv[0] + " did not announce its port: " + line);
    }
    // "PORT 8025\n" gives 8025; stoi stops at the newline.
    port_ = std::stoi(line.substr(5));
}

PeerProcess::~PeerProcess() {
    if (pid_ > 0) {
        kill(pid_, SIGTERM);
        waitpid(pid_, nullptr, 0);
    }
}

std::string PeersFolder() {
    return NVX_TEST_PEERS_DIR;
}

ReceivedMail ReadReceivedMail(const std::filesystem::path& message, const std::filesystem::path& workFolder) {
    const std::string script = PeersFolder() + "/read_mail.py";
    const char* argv[] = {"/usr/bin/python3", script.c_str(), message.c_str(), workFolder.c_str(), nullptr};
    pid_t pid = 0;
    if (posix_spawn(&pid, argv[0], nullptr, nullptr, const_cast<char**>(argv), environ) != 0)
        throw std::runtime_error("cannot start " + script);
    int status = 0;
    waitpid(pid, &status, 0);
    // A script that fails or dies from a signal throws; only exit code 0 counts.
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0)
        throw std::runtime_error("read_mail.py could not read " + message.string());
    return {ReadFile(workFolder / "subject.txt"), ReadFile(workFolder / "body.bin")};
}

}  // namespace nvx::test

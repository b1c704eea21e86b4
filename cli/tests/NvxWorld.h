#pragma once
// The world the end-to-end tests run the real `nvx` binary in: the demo's Meridian notebook (its
// Vault folder, SMBIOS dump, hives and a restart command that only records), a loopback SMTP
// relay and a loopback update server with a signed catalog, every setting in a platform.ini of
// the test's own folder. nvx runs as a child with its standard streams in files, or with its
// standard input on a pseudo-terminal where a user answers its questions, or in a session of its
// own under a pseudo-terminal, as a shell at a terminal starts it.
#include <fcntl.h>
#include <pty.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <memory>
#include <nlohmann/json.hpp>
#include <string>
#include <thread>
#include <vector>

#include "nvx/test/PeerProcess.h"
#include "nvx/test/TempDir.h"

namespace nvxcli::testing {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

struct Outcome {
    int exitCode = -1;
    std::string out, err;
    double seconds = 0;  // from the signal (when one was sent) to the end
    // The JSON lines of standard output (with --json).
    std::vector<nlohmann::json> Events() const {
        std::vector<nlohmann::json> events;
        size_t start = 0;
        while (start < out.size()) {
            size_t end = out.find('\n', start);
            if (end == std::string::npos)
                end = out.size();
            if (end > start)
                events.push_back(nlohmann::json::parse(out.substr(start, end - start)));
            start = end + 1;
        }
        return events;
    }
    nlohmann::json Result() const {
        const auto events = Events();
        return events.empty() ? nlohmann::json() : events.back();
    }
};

// Waits for `condition`, checking every 10 ms, at most `limit`.
inline bool WaitFor(const std::function<bool()>& condition, std::chrono::milliseconds limit) {
    const auto end = Clock::now() + limit;
    while (!condition()) {
        if (Clock::now() > end)
            return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return true;
}

struct NvxWorld : ::testing::Test {
    nvx::test::TempDir dir;
    fs::path bin = std::getenv("NVX_BIN_DIR");
    fs::path world = dir / "world";
    fs::path vault = world / "vault";
    fs::path mail = dir / "mail";
    fs::path httpLog = dir / "http.log";
    std::unique_ptr<nvx::test::PeerProcess> smtp, updates;
    // Where nvx starts; a user's relative paths start there.
    fs::path cwd = dir / "cwd";
    std::string platformIni;  // the NVX_PLATFORM_INI of a run; empty: the world's, absolute
    // Variables of the runs in place of the test's own ("LANG=ja_JP.UTF-8"; "LC_ALL=" drops it).
    std::vector<std::string> overrides;

    // The world with the relay in `smtpMode` and the update server with `httpFaults`
    // ("/PATH=KIND:ARG").
    void Build(const std::string& smtpMode = "keep", const std::vector<std::string>& httpFaults = {}) {
        fs::create_directories(mail);
        fs::create_directories(cwd);
        smtp = std::make_unique<nvx::test::PeerProcess>(
            std::vector<std::string>{"/usr/bin/python3", nvx::test::PeersFolder() + "/smtp_sink.py",
                                     mail.string(), "--mode", smtpMode});
        ASSERT_EQ(Shell("'" NVX_SOURCE_DIR "/demo/make-update-site' '" + bin.string() + "' '" +
                        (dir / "site").string() + "' >/dev/null"),
                  0);
        std::vector<std::string> http = {"/usr/bin/python3", nvx::test::PeersFolder() + "/http_peer.py",
                                         (dir / "site" / "public").string(), "--log", httpLog.string()};
        for (const auto& fault : httpFaults) http.insert(http.end(), {"--fault", fault});
        updates = std::make_unique<nvx::test::PeerProcess>(http);
        ASSERT_EQ(Shell("'" NVX_SOURCE_DIR "/scripts/demo-world' '" + world.string() + "' '" + bin.string() +
                        "' --smtp 127.0.0.1:" + std::to_string(smtp->port()) +
                        " --catalog http://127.0.0.1:" + std::to_string(updates->port()) +
                        "/catalog.json >/dev/null"),
                  0);
        // The demo's update key sits where make-update-site put it.
        Setting("update_key", (dir / "site" / "keys" / "public.pem").string());
    }

    // Adds or replaces a line of the world's platform.ini.
    void Setting(const std::string& key, const std::string& value) {
        const fs::path ini = world / "platform.ini";
        std::string text = nvx::test::ReadFile(ini), kept;
        size_t start = 0;
        while (start < text.size()) {
            size_t end = text.find('\n', start);
            end = end == std::string::npos ? text.size() : end + 1;
            const std::string line = text.substr(start, end - start);
            if (line.rfind(key + " =", 0) != 0)
                kept += line;
            start = end;
        }
        nvx::test::WriteFile(ini, kept + key + " = " + value + "\n");
    }

    static int Shell(const std::string& command) {
        const int status = std::system(command.c_str());
        return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    }

    // The BIOS administrator password, set with the tool as a person types it at a UTF-8
    // terminal (the tool stores the hash of its Latin-1 bytes, as the firmware keeps it).
    void SetBIOSPassword(const std::string& typed) {
        nvx::test::WriteFile(dir / "password", typed + "\n");
        ASSERT_EQ(Shell("env -u NVX_BIOS_PASSWORD_FILE NVX_PLATFORM_INI='" +
                        (world / "platform.ini").string() + "' '" + (bin / "nvx-bios-password").string() +
                        "' --set < '" + (dir / "password").string() + "' 2>/dev/null"),
                  0);
    }

    // The environment of a run: this one without the test defaults' NVX_ settings, which would
    // win over the world's platform.ini.
    std::vector<std::string> Environment() const {
        const auto overridden = [&](const std::string& variable) {
            for (const std::string& o : overrides)
                if (variable.rfind(o.substr(0, o.find('=') + 1), 0) == 0)
                    return true;
            return false;
        };
        std::vector<std::string> env;
        for (char** e = environ; *e; ++e)
            if (std::string(*e).rfind("NVX_", 0) != 0 && std::string(*e).rfind("TMPDIR=", 0) != 0 &&
                !overridden(*e))
                env.emplace_back(*e);
        env.push_back("NVX_PLATFORM_INI=" +
                      (platformIni.empty() ? (world / "platform.ini").string() : platformIni));
        env.push_back("TMPDIR=" + dir.path().string());
        for (const std::string& o : overrides)
            if (o.back() != '=')
                env.push_back(o);
        return env;
    }

    // In the child between fork and exec: only async-signal-safe calls.
    static void Redirect(const char* path, int flags, int target) {
        const int fd = ::open(path, flags, 0600);
        if (fd < 0 || ::dup2(fd, target) < 0)
            ::_exit(126);
        ::close(fd);
    }

    // Starts nvx with `args`, standard input from `input` (or from `terminal` when one is given);
    // the child's pid. With `ownTerminal` nvx runs as a shell starts it at a terminal: a session of
    // its own whose controlling terminal is a new pseudo-terminal (`terminal_`, the master side),
    // its standard input (and output with `outputToTerminal`), and whose foreground process group
    // is nvx's; its other streams still go to the files.
    pid_t Start(const std::vector<std::string>& args, const std::string& input, bool asNobody = false,
                int terminal = -1, bool ownTerminal = false,
                const std::vector<std::string>& moreEnvironment = {}, bool outputToTerminal = false) {
        nvx::test::WriteFile(dir / "stdin", input);
        std::vector<std::string> argv;
        if (asNobody)
            argv = {"/usr/bin/setpriv", "--reuid=65534", "--regid=65534", "--clear-groups"};
        argv.push_back((bin / "nvx").string());
        argv.insert(argv.end(), args.begin(), args.end());
        auto env = Environment();
        env.insert(env.end(), moreEnvironment.begin(), moreEnvironment.end());
        // Everything the child needs is made before the fork.
        const std::string in = (dir / "stdin").string(), out = (dir / "stdout").string(),
                          err = (dir / "stderr").string();
        std::vector<char*> a, e;
        for (const auto& s : argv) a.push_back(const_cast<char*>(s.c_str()));
        for (const auto& s : env) e.push_back(const_cast<char*>(s.c_str()));
        a.push_back(nullptr);
        e.push_back(nullptr);
        const pid_t pid = ownTerminal ? ::forkpty(&terminal_, nullptr, nullptr, nullptr) : ::fork();
        if (pid == 0) {
            ::setpgid(0, 0);  // a job of its own, as a terminal starts it
            if (::chdir(cwd.c_str()) != 0)
                ::_exit(126);
            if (terminal >= 0)
                ::dup2(terminal, STDIN_FILENO);
            else if (!ownTerminal)
                Redirect(in.c_str(), O_RDONLY, STDIN_FILENO);
            if (!outputToTerminal)
                Redirect(out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, STDOUT_FILENO);
            Redirect(err.c_str(), O_WRONLY | O_CREAT | O_TRUNC, STDERR_FILENO);
            ::execve(a[0], a.data(), e.data());
            ::_exit(127);
        }
        return pid;
    }

    pid_t StartUnderTerminal(const std::vector<std::string>& args,
                             const std::vector<std::string>& moreEnvironment = {},
                             bool outputToTerminal = false) {
        return Start(args, {}, false, -1, true, moreEnvironment, outputToTerminal);
    }

    // What the terminal's Ctrl-C does: SIGINT to every process of its foreground group.
    void PressCtrlC() const { ASSERT_EQ(::write(terminal_, "\x03", 1), 1); }

    ~NvxWorld() override {
        if (terminal_ >= 0)
            ::close(terminal_);
    }
    int terminal_ = -1;

    Outcome Finish(pid_t pid, Clock::time_point since) {
        Outcome run;
        int status = 0;
        ::waitpid(pid, &status, 0);
        run.seconds = std::chrono::duration<double>(Clock::now() - since).count();
        run.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
        run.out = nvx::test::ReadFile(dir / "stdout");
        run.err = nvx::test::ReadFile(dir / "stderr");
        return run;
    }

    Outcome Nvx(const std::vector<std::string>& args, const std::string& input = {}, bool asNobody = false) {
        const auto started = Clock::now();
        return Finish(Start(args, input, asNobody), started);
    }

    // Runs nvx with its standard input on a pseudo-terminal, where `typed` has been typed.
    Outcome NvxAtTerminal(const std::vector<std::string>& args, const std::string& typed) {
        int user = -1, terminal = -1;
        if (::openpty(&user, &terminal, nullptr, nullptr, nullptr) != 0) {
            ADD_FAILURE() << "no pseudo-terminal";
            return {};
        }
        ::fcntl(user, F_SETFD, FD_CLOEXEC);
        ::fcntl(terminal, F_SETFD, FD_CLOEXEC);
        EXPECT_EQ(::write(user, typed.data(), typed.size()), static_cast<ssize_t>(typed.size()));
        const auto started = Clock::now();
        const pid_t pid = Start(args, {}, false, terminal);
        ::close(terminal);
        Outcome run = Finish(pid, started);
        ::close(user);
        return run;
    }

    // Runs nvx and sends it `signal` once `ready` holds (with `wholeJob`, to its process group and
    // so to the programs it runs, as a terminal does); `seconds` of the result counts from the
    // signal.
    Outcome NvxInterrupted(const std::vector<std::string>& args, const std::function<bool()>& ready,
                           int signal = SIGINT, bool wholeJob = false) {
        const pid_t pid = Start(args, {});
        EXPECT_TRUE(WaitFor(ready, std::chrono::seconds(30))) << "the action never reached its point";
        const auto sent = Clock::now();
        ::kill(wholeJob ? -pid : pid, signal);
        return Finish(pid, sent);
    }

    std::string VaultSnapshot() const { return nvx::test::FolderSnapshot(vault); }
    int Restarts() const {
        const std::string log = nvx::test::ReadFile(world / "restarts.log");
        return static_cast<int>(std::count(log.begin(), log.end(), '\n'));
    }
};

}  // namespace nvxcli::testing

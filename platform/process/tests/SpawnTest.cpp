// Real children started with each option, on both ways of starting (posix_spawn, and fork for
// the parent-death signal): what they inherit is only what was named.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <sstream>
#include <thread>

#include "nvx/process/ChildProcess.h"
#include "nvx/test/TempDir.h"

namespace nvx::process {
namespace {

// exitCode stays -1 when the child could not be started or had not ended after 30 seconds, so a
// test fails instead of hanging.
struct Ran {
    int exitCode = -1;
    std::string output;
};

// Runs `argv` with its standard output to a file, to its end.
Ran RunProgram(const std::vector<std::string>& argv, SpawnOptions options) {
    test::TempDir dir;
    const int out = ::open((dir / "out").c_str(), O_WRONLY | O_CREAT | O_CLOEXEC, 0600);
    options.descriptors.push_back({STDOUT_FILENO, out});
    auto child = ChildProcess::Start(argv, options);
    ::close(out);
    Ran ran;
    // The parent's copy is already closed, so only the child writes; the file is read even when
    // the wait gave up.
    if (child && child->Wait(std::chrono::seconds(30)))
        ran.exitCode = child->ExitCode();
    ran.output = test::ReadFile(dir / "out");
    return ran;
}

Ran RunScript(const std::string& script, const SpawnOptions& options) {
    return RunProgram({"/bin/sh", "-c", script}, options);
}

// The options of the test, once with the fork way of starting (a parent-death signal set).
std::vector<SpawnOptions> BothWays(const SpawnOptions& options = {}) {
    // A nonzero parentDeathSignal takes Spawn down its fork path, so each test runs once each way.
    SpawnOptions forked = options;
    forked.parentDeathSignal = SIGTERM;
    return {options, forked};
}

// SIGINT and SIGQUIT are ignored and SIGTERM and SIGUSR1 blocked in this thread; grep, run by the
// child shell, reports the masks it inherited, and the test's own settings are restored at the
// end.
TEST(Spawn, SignalsAreResetAndUnblockedInTheChild) {
    struct sigaction ignore = {}, oldInt = {}, oldQuit = {};
    ignore.sa_handler = SIG_IGN;
    ::sigaction(SIGINT, &ignore, &oldInt);
    ::sigaction(SIGQUIT, &ignore, &oldQuit);
    sigset_t blocked, oldMask;
    sigemptyset(&blocked);
    sigaddset(&blocked, SIGTERM);
    sigaddset(&blocked, SIGUSR1);
    ::pthread_sigmask(SIG_BLOCK, &blocked, &oldMask);
    for (const SpawnOptions& options : BothWays()) {
        // SigBlk comes before SigIgn and cut keeps the hex after the tab, so the first word is the
        // blocked mask.
        const Ran ran = RunScript("grep -E '^Sig(Blk|Ign)' /proc/self/status | cut -f2", options);
        EXPECT_EQ(ran.exitCode, 0);
        std::istringstream masks(ran.output);
        // Signal n is bit n-1, so 0x7fffffff covers signals 1 to 31.
        for (const char* which : {"blocked", "ignored"}) {
            std::string hex;
            masks >> hex;
            // Signals 1 to 31; the C library's own (32 and up) are its business.
            EXPECT_EQ(std::stoull(hex, nullptr, 16) & 0x7fffffffULL, 0u) << which << " " << hex;
        }
    }
    ::pthread_sigmask(SIG_SETMASK, &oldMask, nullptr);
    ::sigaction(SIGINT, &oldInt, nullptr);
    ::sigaction(SIGQUIT, &oldQuit, nullptr);
}

// Descriptor 50 stays open without close-on-exec. The script prints 50 only if the shell has it,
// then the file through 7, nothing from stdin, a newline, and 1 when descriptor 0 is /dev/null.
TEST(Spawn, OnlyTheNamedDescriptorsReachTheChild) {
    test::TempDir dir;
    test::WriteFile(dir / "given", "given text");
    // Descriptors without close-on-exec, as a library might leave them.
    const int leaked = ::dup2(::open((dir / "given").c_str(), O_RDONLY), 50);
    const int given = ::open((dir / "given").c_str(), O_RDONLY);
    ASSERT_GE(leaked, 0);
    SpawnOptions options;
    options.descriptors = {{7, given}, {STDIN_FILENO, kNullDevice}};
    const std::string script = "for f in /proc/$$/fd/*; do echo ${f##*/}; done | grep -x " +
                               std::to_string(leaked) +
                               "; cat <&7; cat; echo; ls -l /proc/$$/fd/0 | grep -c /dev/null";
    // given shares its offset with the child's descriptor 7, which cat leaves at the end, so it is
    // rewound after each run.
    for (const SpawnOptions& each : BothWays(options)) {
        const Ran ran = RunScript(script, each);
        EXPECT_EQ(ran.output, "given text\n1\n") << "descriptor " << leaked << " leaked";
        ::lseek(given, 0, SEEK_SET);
    }
    ::close(leaked);
    ::close(given);
}

// Fields 1 and 5 of /proc/<pid>/stat are the process ID and its group: with the option the shell
// leads a group of its own, distinct from the test's, which it shares without the option.
TEST(Spawn, AnOwnProcessGroupKeepsTheTerminalsSignalAway) {
    SpawnOptions own;
    own.ownProcessGroup = true;
    for (const SpawnOptions& options : BothWays(own)) {
        const Ran ran = RunScript("cut -d' ' -f1,5 /proc/$$/stat", options);
        std::istringstream fields(ran.output);
        pid_t pid = 0, group = 0;
        fields >> pid >> group;
        EXPECT_NE(pid, 0);
        EXPECT_EQ(pid, group) << ran.output;
        EXPECT_NE(group, ::getpgrp());
    }
    const Ran shared = RunScript("cut -d' ' -f5 /proc/$$/stat", {});
    EXPECT_EQ(std::stoi(shared.output), ::getpgrp());
}

// The starting thread ends at join, so SIGKILL reaches the sleep long before its 30 seconds;
// waitpid reaps it here, since Spawn gives only a pid.
TEST(Spawn, AChildDiesWithTheThreadThatStartedIt) {
    pid_t pid = 0;
    int error = -1;
    std::thread starter([&] {
        SpawnOptions options;
        options.parentDeathSignal = SIGKILL;
        options.descriptors = {{STDOUT_FILENO, kNullDevice}};
        error = Spawn({"/bin/sleep", "30"}, options, pid);
    });
    starter.join();
    ASSERT_EQ(error, 0);
    int status = 0;
    ASSERT_EQ(::waitpid(pid, &status, 0), pid);
    EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL);
}

// Every failure comes back as an errno, and the waitpid below shows that no child was left behind.
TEST(Spawn, WhatCannotStartIsReportedAndLeavesNoChild) {
    test::TempDir dir;
    test::WriteFile(dir / "not-a-program", "#!/bin/sh\n");
    for (const SpawnOptions& options : BothWays()) {
        pid_t pid = 0;
        EXPECT_EQ(Spawn({"/no/such/program"}, options, pid), ENOENT);
        EXPECT_EQ(Spawn({(dir / "not-a-program").string()}, options, pid), EACCES);
        EXPECT_EQ(Spawn({}, options, pid), ENOENT);
        SpawnOptions searched = options;
        searched.searchPath = true;
        EXPECT_EQ(Spawn({"no-such-program-anywhere"}, searched, pid), ENOENT);
    }
    EXPECT_EQ(::waitpid(-1, nullptr, WNOHANG), -1);  // nothing left to reap
    EXPECT_EQ(errno, ECHILD);
    // A name is looked up in PATH only when asked: no shell, no lookup of its own.
    SpawnOptions searched;
    searched.searchPath = true;
    // With searchPath, true is found in PATH; without it the same name is not looked up and gives
    // ENOENT.
    auto child = ChildProcess::Start({"true"}, searched);
    ASSERT_TRUE(child);
    EXPECT_TRUE(child->Wait(std::chrono::seconds(30)));
    EXPECT_EQ(child->ExitCode(), 0);
    pid_t pid = 0;
    EXPECT_EQ(Spawn({"true"}, {}, pid), ENOENT);
}

// EnvironmentWith adds to the caller's variables; an environment given outright is the child's
// whole one, so env prints one line.
TEST(Spawn, TheEnvironmentIsTheOneGiven) {
    SpawnOptions options;
    options.environment = EnvironmentWith({"NVX_SPAWN_TEST=set", "PATH=/usr/bin:/bin"});
    for (const SpawnOptions& each : BothWays(options))
        EXPECT_EQ(RunScript("echo $NVX_SPAWN_TEST", each).output, "set\n");
    options.environment = std::vector<std::string>{"ONLY=this"};
    EXPECT_EQ(RunProgram({"/usr/bin/env"}, options).output, "ONLY=this\n");
}

}  // namespace
}  // namespace nvx::process

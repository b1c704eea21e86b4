// nvx-bios-password as an administrator runs it: typed at a terminal (nothing echoed), or piped.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <pty.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>

#include "nvx/system/Paths.h"
#include "nvx/test/TempDir.h"
#include "nvx/wsp/NvxWSp.h"

// The spawned tool gets this process's environment, so the ScopedEnv settings of the fixture reach
// it.
extern char** environ;

using nvx::test::ScopedEnv;
namespace fs = std::filesystem;

namespace {

struct ToolRun {
    int exitCode = -1;
    std::string output;  // standard output and error
};

// Starts the built tool from the test program's folder, with `in` as standard input and `out` as
// both standard output and standard error.
pid_t Spawn(const std::string& option, int in, int out) {
    const std::string program = nvx::sys::ProgramFolder() + "/nvx-bios-password";
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, in, 0);
    posix_spawn_file_actions_adddup2(&actions, out, 1);
    posix_spawn_file_actions_adddup2(&actions, out, 2);
    posix_spawnattr_t attributes;
    posix_spawnattr_init(&attributes);
    posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSID);  // the terminal becomes its own
    char* argv[] = {const_cast<char*>(program.c_str()), const_cast<char*>(option.c_str()), nullptr};
    // Ending argv at index 1 runs the tool with no argument, which is its print mode.
    if (option.empty())
        argv[1] = nullptr;
    pid_t pid = -1;
    posix_spawn(&pid, program.c_str(), &actions, &attributes, argv, environ);
    posix_spawn_file_actions_destroy(&actions);
    posix_spawnattr_destroy(&attributes);
    return pid;
}

int Wait(pid_t pid) {
    int status = 0;
    waitpid(pid, &status, 0);
    // A child that did not exit normally, for example one killed by a signal, reports -1, which no
    // expected exit code equals.
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// Standard input from a pipe holding `input`.
ToolRun RunPiped(const std::string& option, const std::string& input) {
    // The input is written to a temporary file that becomes standard input. That is not a
    // terminal, so the tool reads one line with no prompt and no confirmation.
    nvx::test::TempDir dir;
    const auto in = dir.write("in", input);
    const int inFd = ::open(in.c_str(), O_RDONLY);
    const int outFd = ::open((dir / "out").c_str(), O_WRONLY | O_CREAT, 0600);
    const pid_t pid = Spawn(option, inFd, outFd);
    ::close(inFd);
    ::close(outFd);
    ToolRun run;
    // The output file is read only after the child has exited, so it is complete.
    run.exitCode = Wait(pid);
    run.output = nvx::test::ReadFile(dir / "out");
    return run;
}

// What the terminal shows until `text` appears (or a few seconds pass).
std::string ReadUntil(int master, const std::string& text, std::string& screen) {
    // Polls in 100 ms steps for up to ten seconds, and a read of zero or less ends early. `screen`
    // accumulates across calls, so a later search also sees earlier output.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (screen.find(text) == std::string::npos && std::chrono::steady_clock::now() < deadline) {
        pollfd fd{master, POLLIN, 0};
        if (::poll(&fd, 1, 100) <= 0)
            continue;
        char buffer[256];
        const ssize_t n = ::read(master, buffer, sizeof buffer);
        if (n <= 0)
            break;
        screen.append(buffer, static_cast<std::size_t>(n));
    }
    return screen;
}

class BiosPasswordTool : public ::testing::Test {
protected:
    fs::path File() const { return dir / "bios-password"; }
    nvx::test::TempDir dir;
    // Points the tool and preBoot at a hash file in this test's fresh directory, and unsets the
    // older hash setting so it cannot supply a hash.
    ScopedEnv file{"NVX_BIOS_PASSWORD_FILE", (dir / "bios-password").string()};
    ScopedEnv legacy{"NVX_BIOS_PASSWORD_HASH", std::nullopt};
};

}  // namespace

TEST_F(BiosPasswordTool, SetsTheHashFromStandardInputAndRefusesAnEmptyPassword) {
    // The trailing "\r\n" checks that the carriage return is dropped, since preBoot must then
    // accept "Secret 1" without it.
    const ToolRun set = RunPiped("--set", "Secret 1\r\n");
    ASSERT_EQ(set.exitCode, 0) << set.output;
    EXPECT_EQ(set.output.find("Secret"), std::string::npos);
    // Masked with perms::all, the file must be exactly owner read and write, that is 0600.
    EXPECT_EQ(fs::status(File()).permissions() & fs::perms::all,
              fs::perms::owner_read | fs::perms::owner_write);
    EXPECT_EQ(nvx::wsp::preBoot("Secret 1"), -1);
    const std::string stored = nvx::test::ReadFile(File());

    // Both a bare newline and input with nothing at all count as empty, and the stored file stays
    // unchanged byte for byte.
    for (const char* input : {"\n", ""}) {
        const ToolRun empty = RunPiped("--set", input);
        EXPECT_EQ(empty.exitCode, 1);
        EXPECT_NE(empty.output.find("an empty password is refused"), std::string::npos) << empty.output;
        EXPECT_EQ(nvx::test::ReadFile(File()), stored);
    }
    const ToolRun printed = RunPiped("", "Other 2\n");
    EXPECT_EQ(printed.exitCode, 0);
    // Print mode writes the hash as the first output line and leaves the file alone; plain ASCII
    // input hashes as itself.
    EXPECT_TRUE(nvx::wsp::VerifyBiosPassword("Other 2", printed.output.substr(0, printed.output.find('\n'))));
    EXPECT_EQ(nvx::test::ReadFile(File()), stored);

    EXPECT_EQ(RunPiped("--clear", "").exitCode, 0);
    EXPECT_FALSE(fs::exists(File()));
    // A misspelt option gets the usage text and exit code 2.
    EXPECT_EQ(RunPiped("--sett", "x\n").exitCode, 2);
}

TEST_F(BiosPasswordTool, AnUmlautTypedInUtf8IsTheFirmwaresLatin1Byte) {
    // The tool turns the UTF-8 "\xc3\xa4" into the single Latin-1 byte "\xe4" before hashing.
    // preBoot therefore matches the Latin-1 form and rejects the UTF-8 form.
    const ToolRun set = RunPiped("--set", "P\xc3\xa4ss 1\n");
    ASSERT_EQ(set.exitCode, 0) << set.output;
    EXPECT_EQ(nvx::wsp::preBoot("P\xe4ss 1"), -1);  // the firmware's check takes the Latin-1 bytes
    EXPECT_NE(nvx::wsp::preBoot("P\xc3\xa4ss 1"), -1);

    // Beyond Latin-1 the firmware cannot take it: refused, the stored password stays.
    const std::string stored = nvx::test::ReadFile(File());
    // A character beyond Latin-1 makes the tool fail with 1 and leaves the file as it was.
    const ToolRun euro = RunPiped("--set", "\xe2\x82\xac 1\n");
    EXPECT_EQ(euro.exitCode, 1);
    EXPECT_NE(euro.output.find("only Latin-1 characters"), std::string::npos) << euro.output;
    EXPECT_EQ(nvx::test::ReadFile(File()), stored);
}

TEST_F(BiosPasswordTool, NothingTypedAtATerminalIsShown) {
    int master = -1, slave = -1;
    // openpty gives the tool a real terminal, so isatty is true: it prompts, turns echo off and
    // asks for the password twice.
    ASSERT_EQ(::openpty(&master, &slave, nullptr, nullptr, nullptr), 0);
    const pid_t pid = Spawn("--set", slave, slave);
    ::close(slave);
    std::string screen;
    // Each write waits for its prompt first. Input typed before echo is off would be shown, and
    // the TCSAFLUSH in EchoOff discards unread input.
    ReadUntil(master, "password: ", screen);
    ASSERT_EQ(::write(master, "Typed 3\n", 8), 8);
    ReadUntil(master, "again: ", screen);
    ASSERT_EQ(::write(master, "Typed 3\n", 8), 8);
    // Waiting for "is set" takes in the tool's last output before its exit status is collected.
    ReadUntil(master, "is set", screen);
    EXPECT_EQ(Wait(pid), 0) << screen;
    ::close(master);
    EXPECT_NE(screen.find("BIOS administrator password: "), std::string::npos) << screen;
    // With ECHO off and ECHONL on, only the newlines come back, so the typed text never reaches
    // the screen.
    EXPECT_EQ(screen.find("Typed"), std::string::npos) << screen;
    EXPECT_EQ(nvx::wsp::preBoot("Typed 3"), -1);
}

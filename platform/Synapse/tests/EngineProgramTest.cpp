// The engine program itself stopped in the middle of a download: by the terminal's signals it
// aborts and removes its download folder; after a SIGKILL the folder is removed at the next start,
// while the folder of an engine that still runs is left alone.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <nlohmann/json.hpp>
#include <optional>

#include "nvx/qmvault/TempVault.h"
#include "nvx/synapse/testing/UpdateServer.h"
#include "nvx/system/Paths.h"
#include "nvx/test/TempDir.h"

extern char** environ;

using nvx::synapse::testing::UpdateServer;
using nvx::synapse::testing::WriteNetworkIni;
using nvx::test::ScopedEnv;
namespace fs = std::filesystem;

namespace {

// The real engine program on pipes, in a process group of its own as a terminal's job is.
class EngineProcess {
public:
    EngineProcess() {
        int in[2], out[2];
        if (::pipe2(in, O_CLOEXEC) != 0 || ::pipe2(out, O_CLOEXEC) != 0)
            return;
        const std::string program = nvx::sys::ProgramFolder() + "/Synapse";
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_adddup2(&actions, in[0], 0);
        posix_spawn_file_actions_adddup2(&actions, out[1], 1);
        posix_spawnattr_t attributes;
        posix_spawnattr_init(&attributes);
        posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETPGROUP);
        posix_spawnattr_setpgroup(&attributes, 0);
        char* argv[] = {const_cast<char*>(program.c_str()), nullptr};
        if (posix_spawn(&pid_, program.c_str(), &actions, &attributes, argv, environ) != 0)
            pid_ = -1;
        posix_spawn_file_actions_destroy(&actions);
        posix_spawnattr_destroy(&attributes);
        ::close(in[0]);
        ::close(out[1]);
        input_ = in[1];
        output_ = out[0];
    }
    ~EngineProcess() {
        if (pid_ > 0) {
            ::kill(pid_, SIGKILL);
            ::waitpid(pid_, nullptr, 0);
        }
        CloseInput();
        if (output_ >= 0)
            ::close(output_);
    }

    void Send(const std::string& line) const {
        (void)!::write(input_, (line + "\n").data(), line.size() + 1);
    }
    void CloseInput() {
        if (input_ >= 0)
            ::close(input_);
        input_ = -1;
    }

    // The next line the engine writes; nothing at its end or after 20 s of silence.
    std::optional<std::string> Line() {
        while (true) {
            if (const auto end = buffer_.find('\n'); end != std::string::npos) {
                std::string line = buffer_.substr(0, end);
                buffer_.erase(0, end + 1);
                return line;
            }
            pollfd ready{output_, POLLIN, 0};
            char chunk[4096];
            const ssize_t n = ::poll(&ready, 1, 20000) == 1 ? ::read(output_, chunk, sizeof chunk) : 0;
            if (n <= 0)
                return std::nullopt;
            buffer_.append(chunk, static_cast<std::size_t>(n));
        }
    }
    // Reads up to the first line that starts with `prefix`.
    std::optional<std::string> LineStartingWith(const std::string& prefix) {
        for (auto line = Line(); line; line = Line())
            if (line->rfind(prefix, 0) == 0)
                return line;
        return std::nullopt;
    }

    // Waits for the end of the program: its wait status.
    int Wait() {
        int status = 0;
        ::waitpid(pid_, &status, 0);
        pid_ = -1;
        return status;
    }
    pid_t pid() const { return pid_; }

private:
    pid_t pid_ = -1;
    int input_ = -1, output_ = -1;
    std::string buffer_;
};

class EngineProgram : public ::testing::Test {
protected:
    EngineProgram() {
        server.AddPackage("nvx/nvx-4.2.tar", {{"DIAG/QMDIAG.EXE", std::string(64 * 1024, 'd')}});
        server.Publish({{"format", 1},
                        {"packages",
                         {{{"type", 1},
                           {"version", "4.2"},
                           {"file", "nvx/nvx-4.2.tar"},
                           {"machines", {nlohmann::json::object()}}}}}});
        // Slow enough that every signal lands in the middle of the download.
        server.Start({"--fault", "/nvx/nvx-4.2.tar=slow:4000"});
        WriteNetworkIni(vault.path(), server.CatalogUrl());
    }

    // Starts an engine and has it in the middle of a package download.
    std::unique_ptr<EngineProcess> Downloading() {
        auto engine = std::make_unique<EngineProcess>();
        engine->Send("StartSearch package-type=1");
        EXPECT_EQ(engine->LineStartingWith("finished").value_or("none").rfind("finished 0 ", 0), 0u);
        engine->Send("StartDownload");
        EXPECT_TRUE(engine->LineStartingWith("progress 1"));
        EXPECT_EQ(DownloadFolders(), 1u);
        return engine;
    }

    std::size_t DownloadFolders() const {
        std::size_t count = 0;
        for (const auto& entry : fs::directory_iterator(temp.path()))
            count += entry.path().filename().string().rfind("nvx-package.", 0) == 0;
        return count;
    }

    nvx::qmvault::TempVault vault;
    UpdateServer server;
    ScopedEnv key{"NVX_UPDATE_KEY", server.publicKey().string()};
    nvx::test::TempDir temp;
    ScopedEnv tmpdir{"TMPDIR", temp.path().string()};
};

TEST_F(EngineProgram, TerminalSignalsAbortTheDownloadAndRemoveItsFolder) {
    for (const int signal : {SIGINT, SIGTERM, SIGHUP}) {
        auto engine = Downloading();
        ::kill(-engine->pid(), signal);
        EXPECT_EQ(engine->LineStartingWith("finished").value_or("none"), "finished -2 Aborted") << signal;
        const int status = engine->Wait();
        EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == signal) << signal;
        EXPECT_EQ(DownloadFolders(), 0u) << signal;
    }
}

TEST_F(EngineProgram, AKilledDownloadIsSweptAtTheNextStartButALiveOneIsNot) {
    auto killed = Downloading();
    ::kill(killed->pid(), SIGKILL);
    killed->Wait();
    auto running = Downloading();  // its start removed the killed one's folder
    EXPECT_EQ(DownloadFolders(), 1u);
    EngineProcess another;  // starts, sweeps, ends
    another.CloseInput();
    EXPECT_EQ(another.Wait(), 0);
    EXPECT_EQ(DownloadFolders(), 1u);  // the running engine's download stays
    running->CloseInput();
    running->Wait();
    EXPECT_EQ(DownloadFolders(), 0u);
}

}  // namespace

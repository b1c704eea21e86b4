// A real child process: what it writes reaches the file it was given, and nothing else of its
// output reaches this process's own streams.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include "nvx/qmshell/StartProgram.h"
#include "nvx/test/TempDir.h"

namespace nvx::qmshell {
namespace {

// This process's standard output and error sent to a file for a scope.
class CapturedStreams {
public:
    explicit CapturedStreams(const std::filesystem::path& file)
        : out_(::dup(STDOUT_FILENO)), err_(::dup(STDERR_FILENO)) {
        const int fd = ::open(file.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        ::dup2(fd, STDOUT_FILENO);
        ::dup2(fd, STDERR_FILENO);
        ::close(fd);
    }
    ~CapturedStreams() {
        ::dup2(out_, STDOUT_FILENO);
        ::dup2(err_, STDERR_FILENO);
        ::close(out_);
        ::close(err_);
    }
    CapturedStreams(const CapturedStreams&) = delete;
    CapturedStreams& operator=(const CapturedStreams&) = delete;

private:
    int out_, err_;
};

int RunToEnd(const std::vector<std::string>& arguments,
             const std::optional<Redirection>& output = std::nullopt) {
    auto child = StartProgram("/bin/sh", arguments, output);
    if (!child)
        return -1;
    child->Wait(std::chrono::milliseconds(-1));
    return child->ExitCode();
}

TEST(ChildProcess, OutputGoesOnlyWhereItWasSent) {
    test::TempDir dir;
    const auto mine = dir / "my-streams";
    const std::vector<std::string> script{"-c",
                                          "echo This is not a Cascadia Notebook; echo complaint >&2; exit 2"};
    {
        CapturedStreams captured(mine);
        EXPECT_EQ(RunToEnd(script), 2);
        EXPECT_EQ(RunToEnd(script, Redirection{(dir / "out.txt").string(), false}), 2);
    }
    EXPECT_EQ(test::ReadFile(mine), "");
    EXPECT_EQ(test::ReadFile(dir / "out.txt"), "This is not a Cascadia Notebook\n");
}

}  // namespace
}  // namespace nvx::qmshell

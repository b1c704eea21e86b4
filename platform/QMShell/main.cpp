// QMShell: runs the program named by its first argument with the rest of its command line, the
// DOS way ("prog -s>out.txt" redirects), and leaves the program's exit code as the first line
// of "errlevel.$$$" in the current directory. A program that cannot be started leaves 0.
#include <fcntl.h>
#include <unistd.h>

#include <cstdio>
#include <string>

#include "nvx/qmshell/ChildProcess.h"

namespace {

bool WriteErrorLevel(int code) {
    const int fd = ::open("errlevel.$$$", O_WRONLY | O_CREAT | O_TRUNC | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (fd < 0)
        return false;
    const std::string line = std::to_string(code) + "\r\n";
    const bool written = ::write(fd, line.data(), line.size()) == static_cast<ssize_t>(line.size());
    return ::close(fd) == 0 && written;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 2) {
        std::fprintf(stderr, "usage: QMShell PROGRAM [ARGUMENTS]\n");
        return 1;
    }
    std::string text;
    for (int i = 2; i < argc; ++i) text += (i > 2 ? " " : "") + std::string(argv[i]);

    int code = 0;
    bool started = false;
    if (const auto line = nvx::qmshell::ParseCommandLine(text)) {
        if (auto child = nvx::qmshell::ChildProcess::Start(argv[1], line->arguments, line->output)) {
            child->Wait(std::chrono::milliseconds(-1));
            code = child->ExitCode();
            started = true;
        }
    }
    if (!started)
        std::fprintf(stderr, "QMShell: cannot run \"%s\"\n", argv[1]);
    if (!WriteErrorLevel(code)) {
        std::perror("QMShell: errlevel.$$$");
        return 1;
    }
    return started ? 0 : 1;
}

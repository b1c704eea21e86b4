// QMShell: runs the program named by its first argument with the rest of its command line, the
// DOS way ("prog -s>out.txt" redirects), and leaves the program's exit code as the first line
// of "errlevel.$$$" in the current directory. A program that cannot be started leaves 0.
#include <cerrno>
#include <cstdio>
#include <string>

#include "nvx/files/ReplaceFile.h"
#include "nvx/qmshell/StartProgram.h"

namespace {

bool WriteErrorLevel(int code) {
    const int error = nvx::files::ReplaceFile("errlevel.$$$", std::to_string(code) + "\r\n", 0600);
    errno = error;
    return error == 0;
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
        if (auto child = nvx::qmshell::StartProgram(argv[1], line->arguments, line->output)) {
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

// NvxWin: the desktop companion of the diagnostics in the Vault.
#include <QApplication>
#include <cstdio>
#include <string>
#include <vector>

#include "nvxwin/startup/CommandWords.h"
#include "nvxwin/startup/ScreenshotMode.h"
#include "nvxwin/startup/ShownStamp.h"
#include "nvxwin/startup/modMain.h"

int main(int argc, char** argv) {
    if (nvxwin::AsksForHelp(argc, argv)) {
        std::fputs(nvxwin::kUsage, stdout);
        return 0;
    }
    // With root's rights Qt never sees options it would load code or read files for.
    std::vector<std::string> ownWords;
    std::vector<char*> arguments =
        nvxwin::ApplicationArguments(argc, argv, nvxwin::RunsWithRootRights(), ownWords);
    arguments.push_back(nullptr);  // argv[argc], as the C runtime gives it
    int count = static_cast<int>(arguments.size()) - 1;
    argv = arguments.data();
    QApplication app(count, argv);
    QApplication::setApplicationName("NvxWin");
    nvxwin::InstallQtEventPump();

    const auto work = nvxwin::EnterWorkFolder();
    if (!work)
        return 1;

    // The argument text: the words after the program's name (Qt's own options removed).
    std::string argumentText;
    for (int i = 1; i < count; ++i) argumentText += (i > 1 ? " " : "") + std::string(argv[i]);

    const auto screenshots = nvxwin::ScreenshotMode::FromEnvironment();

    nvxwin::StampWhenShown("frmMain");
    // A refused or cancelled start ends with its own code, so that a launcher can tell.
    int result = 0;
    nvxwin::frmMain* main = nvxwin::Main(argumentText, result);
    if (main) {
        if (screenshots)
            screenshots->TakeWhenShown(*main);
        result = QApplication::exec();
        if (screenshots && result == 0)
            result = screenshots->ExitCode();
    }
    nvxwin::EndMain();
    return result;
}

// NvxWin: the desktop companion of the diagnostics in the Vault.
#include <QApplication>
#include <string>

#include "nvxwin/startup/ScreenshotMode.h"
#include "nvxwin/startup/ShownStamp.h"
#include "nvxwin/startup/modMain.h"

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    QApplication::setApplicationName("NvxWin");
    nvxwin::InstallQtEventPump();

    const auto work = nvxwin::EnterWorkFolder();
    if (!work)
        return 1;

    // The argument text: the words after the program's name (Qt's own options removed).
    std::string arguments;
    for (int i = 1; i < argc; ++i) arguments += (i > 1 ? " " : "") + std::string(argv[i]);

    const auto screenshots = nvxwin::ScreenshotMode::FromEnvironment();

    nvxwin::StampWhenShown("frmMain");
    nvxwin::frmMain* main = nvxwin::Main(arguments);
    int result = 0;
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

// nvx-install-package <staging-folder>: installs a diagnostics package that Synapse staged.
// Exit codes and messages: PackageInstaller.h.
#include <iostream>

#include "nvx/synapse/PackageInstaller.h"
#include "nvxwin/texts/Texts.h"

int main(int argc, char** argv) {
    using namespace nvx::synapse;
    if (argc != 2) {
        std::cerr << "usage: nvx-install-package <staging-folder>\n";
        return kInstallerUsage;
    }
    nvxwin::ChooseLanguage();
    const InstallResult result = InstallPackage(argv[1]);
    if (const int number = InstallerTextNumber(result.exitCode); number != 0)
        std::cerr << nvxwin::FindText(number).value_or("") << " (" << result.detail << ")\n";
    return result.exitCode;
}

#pragma once
// Installs a diagnostics package that the engine staged: the staging folder (StagingFolder.h:
// "$TMPDIR/nvx-package.XXXXXX", private, 0700, owned by this user) holds "package.tar" and
// "install.json" ({"version", "sha256"}) and nothing else; any other folder is refused untouched.
// The installer checks the archive again, writes its files into the Vault (each one replaced
// whole), deletes the files its manifest names as obsolete, resets the connection options, writes
// the new "Version" into "QMDiags.ini" ([Description]) last, and removes the staging folder's two
// files and the folder, whatever the outcome. An installation that fails part-way puts every
// Vault file it changed back as it was (VaultJournal.h).
//
// Connection options: a package that carries "NETWORK.INI" brings its defaults with it (the file
// is installed like any other); otherwise the values of SMTP_SERVER, CUSTOMER_MAIL, QM_MAIL and
// HTTP_PROXY in the Vault's NETWORK.INI are emptied and every other line stays (the update
// server's address is kept so that the next update can be found).
#include <string>

namespace nvx::synapse {

// Exit codes of nvx-install-package, and the text each one shows.
enum InstallerExit : int {
    kInstalled = 0,
    kInstallerUsage = 1,
    kIntegrityError = 2,      // text 1731 "Error in update integrity."
    kVaultNotCompatible = 3,  // text 1732 "QM Utility Partition is not compatible."
    kInstallError = 4,        // text 1733 "Error installing files."
    kVaultFull = 5,           // text 1734 "QM Utility Partition is full."
};

struct InstallResult {
    int exitCode = kInstalled;
    std::string detail;  // what exactly failed
};

InstallResult InstallPackage(const std::string& stagingFolder);

// The text number shown for an exit code; 0 when none applies.
int InstallerTextNumber(int exitCode);

}  // namespace nvx::synapse

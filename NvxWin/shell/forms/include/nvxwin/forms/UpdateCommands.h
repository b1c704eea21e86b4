#pragma once
// The update commands of the main window: Update support ticket, BIOS Download, BIOS Update,
// BIOS Info, Package update and Package info. The four with questions run their flow of the
// use-case layer (the order written once for the windows and nvx), answered by message boxes and
// the password window; the web jobs run behind the progress window. A scheduled restart ends the
// program.

namespace nvxwin {

class frmMain;

// Installs the six handlers (see Commands.h); called once at start-up.
void InstallUpdateCommands();

void UpdateSupportTicketCommand(frmMain& main);
void BIOSDownloadCommand(frmMain& main);
void BIOSUpdateCommand(frmMain& main);
void BIOSInfoCommand(frmMain& main);
void PackageUpdateCommand(frmMain& main);
void PackageInfoCommand(frmMain& main);

}  // namespace nvxwin

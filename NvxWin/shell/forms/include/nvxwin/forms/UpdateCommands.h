#pragma once
// The update commands of the main window: Update support ticket, BIOS Download, BIOS Update,
// BIOS Info, Package update and Package info. Each asks the user, opens its dialogs in a fixed
// order and, for the two updates, schedules the off-line run and the restart, then ends the
// program.
#include <cstdint>
#include <string>

#include "nvxwin/vault/FlashRules.h"

class QWidget;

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

// Asks for the BIOS administrator password when one is set (window caption text `caption`) and
// has the firmware check it. False, after the "Invalid Password." box where it applies, when the
// update must not go on.
bool BIOSPasswordStep(std::int16_t caption, QWidget* parent);

}  // namespace nvxwin

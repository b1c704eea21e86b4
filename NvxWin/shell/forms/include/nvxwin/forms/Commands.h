#pragma once
// The commands of the main window that send mail, fetch from the web or schedule updates: each
// runs the handler installed for it (start-up installs them all: InstallMailCommand,
// InstallUpdateCommands), so the main window needs none of the web code and a test can put its
// own in. A command without a handler is a fault of the start-up: it throws, and the main window
// shows the reason (never a pretended success).
#include <functional>

namespace nvxwin {

class frmMain;

enum class LaterCommand {
    SendSupportTicket,    // e-Mail: tbrMenuButton::kSendMail, mnuSTItem::kSendMail
    UpdateSupportTicket,  // mnuSTItem::kUpdate
    BIOSDownload,         // tbrMenuButton::kBIOSDownload, mnuBIOSItem::kDownload
    BIOSUpdate,           // tbrMenuButton::kBIOSUpdate, mnuBIOSItem::kUpdate
    BIOSInfo,             // tbrMenuButton::kBIOSInfo, mnuBIOSItem::kInfo
    PackageUpdate,        // mnuNvxItem::kUpdate
    PackageInfo,          // mnuNvxItem::kInfo
};

using CommandHandler = std::function<void(frmMain& main)>;
void SetCommandHandler(LaterCommand command, CommandHandler handler);  // empty: removes it
// Throws std::logic_error when the command has no handler.
void RunLaterCommand(LaterCommand command, frmMain& main);

}  // namespace nvxwin

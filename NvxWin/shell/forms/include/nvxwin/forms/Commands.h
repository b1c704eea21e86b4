#pragma once
// The commands of the main window that send mail, fetch from the web or schedule updates: each
// runs the handler installed for it (start-up installs them all: InstallMailCommand,
// InstallUpdateCommands), so the main window needs none of the web code and a test can put its
// own in. A command without a handler says so (never a pretended success).
#include <functional>

namespace nvxwin {

class frmMain;

enum class LaterCommand {
    SendSupportTicket,    // e-Mail: button 3, mnuST(3)
    UpdateSupportTicket,  // mnuST(4)
    BIOSDownload,         // button 7, mnuBIOS(1)
    BIOSUpdate,           // button 8, mnuBIOS(2)
    BIOSInfo,             // button 9, mnuBIOS(3)
    PackageUpdate,        // mnuNvx(1)
    PackageInfo,          // mnuNvx(2)
};

using CommandHandler = std::function<void(frmMain& main)>;
void SetCommandHandler(LaterCommand command, CommandHandler handler);  // empty: not available yet
void RunLaterCommand(LaterCommand command, frmMain& main);

// The information box of a command that has no handler yet.
inline constexpr char kNotAvailableYet[] = "This command is not available yet.";

}  // namespace nvxwin

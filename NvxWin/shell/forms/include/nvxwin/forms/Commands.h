#pragma once
// The commands of the main window whose windows come with the web actions and the update
// scheduling: each runs the handler installed for it, and until one is installed it says that
// the command is not available yet (never a pretended success).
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

#pragma once
// Sending the support ticket from the main window: the e-Mail command (toolbar button 3 and
// "Send via e-mail..." of the Support Ticket menu) opens the send dialog, and the dial-up logon
// prompt that the send may need is the logon window.
namespace nvxwin {

void InstallMailCommand();

}  // namespace nvxwin

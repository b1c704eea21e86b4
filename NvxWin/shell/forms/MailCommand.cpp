/*
 * Registers the send-support-ticket command, which shows frmSendST modally over the main window,
 * and installs AskLogon as the prompt used when a logon is needed.
 */
#include "nvxwin/forms/MailCommand.h"

#include "nvxwin/forms/Commands.h"
#include "nvxwin/forms/FormSupport.h"
#include "nvxwin/forms/frmLogon.h"
#include "nvxwin/forms/frmMain.h"
#include "nvxwin/forms/frmSendST.h"
#include "nvxwin/net/Connection.h"

namespace nvxwin {

void InstallMailCommand() {
    SetCommandHandler(LaterCommand::SendSupportTicket, [](frmMain& main) {
        frmSendST dialog(&main);
        forms::ShowModal(dialog);
    });
    SetLogonPrompt(AskLogon);
}

}  // namespace nvxwin

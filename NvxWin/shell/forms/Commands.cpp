#include "nvxwin/forms/Commands.h"

#include <map>

#include "nvxwin/Texts.h"
#include "nvxwin/ui/UiServices.h"

namespace nvxwin {
namespace {

std::map<LaterCommand, CommandHandler>& Handlers() {
    static std::map<LaterCommand, CommandHandler> handlers;
    return handlers;
}

// The title of the placeholder box: the command's own window title or tool tip.
long TitleText(LaterCommand command) {
    switch (command) {
        case LaterCommand::SendSupportTicket:
            return 1502;  // "Send via e-mail"
        case LaterCommand::UpdateSupportTicket:
            return 1505;  // "Update Support Ticket"
        case LaterCommand::BIOSDownload:
            return 1205;  // "Download BIOS"
        case LaterCommand::BIOSUpdate:
            return 1509;  // "Update BIOS"
        case LaterCommand::BIOSInfo:
            return 1207;  // "BIOS Info"
        case LaterCommand::PackageUpdate:
            return 1515;  // "Norvex in the QM Utility Partition"
        case LaterCommand::PackageInfo:
            return 1517;  // "Norvex Info"
    }
    return 1500;
}

}  // namespace

void SetCommandHandler(LaterCommand command, CommandHandler handler) {
    if (handler)
        Handlers()[command] = std::move(handler);
    else
        Handlers().erase(command);
}

void RunLaterCommand(LaterCommand command, frmMain& main) {
    const auto found = Handlers().find(command);
    if (found != Handlers().end()) {
        const CommandHandler handler = found->second;  // a handler may replace itself
        handler(main);
        return;
    }
    ui::Ui().MsgBox(kNotAvailableYet, ui::vbOKOnly | ui::vbInformation, LoadText(TitleText(command)));
}

}  // namespace nvxwin

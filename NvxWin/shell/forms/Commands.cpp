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
            return txt::kTitleSendByMail;
        case LaterCommand::UpdateSupportTicket:
            return txt::kTitleUpdateSupportTicket;
        case LaterCommand::BIOSDownload:
            return txt::kTipDownloadBIOS;
        case LaterCommand::BIOSUpdate:
            return txt::kTitleUpdateBIOS;
        case LaterCommand::BIOSInfo:
            return txt::kTipBIOSInfo;
        case LaterCommand::PackageUpdate:
            return txt::kTitleNorvexInUtilityPartition;
        case LaterCommand::PackageInfo:
            return txt::kTitleNorvexInfo;
    }
    return txt::kTitleError;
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

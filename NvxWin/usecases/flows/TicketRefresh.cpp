// Update Support Ticket, in the order of the main window's command.
#include "OfflineSteps.h"
#include "nvxwin/texts/Texts.h"

namespace nvxwin::usecases::flows {

FlowOutcome TicketRefresh(Backend& backend, Questions& questions, JobEvents& events) {
    const std::string title = LoadText(txt::kTitleUpdateSupportTicket);
    const Answer answer =
        questions.YesNoCancel({QuestionId::RestartNow,
                               LoadText(txt::kMsgRestartNeeded) + "\r\n" + LoadText(txt::kMsgSaveFilesFirst) +
                                   "\r\n" + LoadText(txt::kMsgContinue),
                               title});
    if (answer == Answer::Cancel)
        return Stopped();
    const std::optional<std::string> password = PasswordForRun(backend, questions, title);
    if (!password)
        return Stopped();
    // No schedules the refresh all the same: it runs at the user's next restart.
    return ScheduleAndRestart(backend, events, OfflineRun::SupportTicket, false, *password,
                              answer == Answer::Yes);
}

}  // namespace nvxwin::usecases::flows

// BIOS Update, in the order of the main window's command.
#include "OfflineSteps.h"
#include "nvxwin/texts/Texts.h"

namespace nvxwin::usecases::flows {

// Unless the current image is chosen, it downloads first, then checks that a flash is possible,
// asks for confirmation, gets the password, and schedules the flash with an optional restart.
FlowOutcome BIOSUpdate(Backend& backend, Questions& questions, JobEvents& events,
                       const BIOSUpdateChoice& choice) {
    const std::string title = LoadText(txt::kTitleUpdateBIOS);
    if (!choice.useCurrent) {
        const JobResult download = backend.DownloadBIOS(events);
        // A cancel during the download ends the flow at once and keeps whatever versions the
        // download reported.
        if (download.code == kJobCancelled)
            return {kJobCancelled, download.text, false, false, download.fields};
        // Nothing newer, or the download failed: the image already in the Vault may still do.
        if (download.code != kJobDone) {
            // The user is told why the download gave nothing new, then asked whether to flash the
            // image already there.
            questions.Tell(download.text, title);
            if (!questions.YesNo(
                    {QuestionId::UseCurrentImage, LoadText(txt::kMsgProceedWithCurrentBIOS), title}))
                return Stopped();
        }
    }
    // The plan is read after the download, so canUpdate reflects any new image just saved in the
    // Vault.
    const FlashPlan plan = backend.BIOSFlashPlan();
    if (!plan.canUpdate)
        return {kJobNotAvailable, LoadText(txt::kMsgDownloadNewBIOSFirst), false, false, {}};
    if (!questions.YesNo({QuestionId::ConfirmFlash, plan.confirmation, title}))
        return Stopped();
    // An empty string means no password is needed; nullopt means the user cancelled the password
    // dialog.
    const std::optional<std::string> password = PasswordForRun(backend, questions, title);
    if (!password)
        return Stopped();
    return ScheduleAndRestart(backend, events, OfflineRun::BIOSFlash, choice.clearSettings, *password,
                              choice.restart);
}

}  // namespace nvxwin::usecases::flows

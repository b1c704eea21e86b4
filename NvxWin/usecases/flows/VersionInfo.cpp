// BIOS Info and Package info: the web check when the user wants to connect, then the versions.
#include "nvxwin/texts/Texts.h"
#include "nvxwin/usecases/flows/Flows.h"

namespace nvxwin::usecases::flows {

FlowOutcome VersionInfo(Backend& backend, Questions& questions, JobEvents& events, UpdateKind kind) {
    const bool bios = kind == UpdateKind::BIOS;
    const Question connect{
        QuestionId::CheckTheWeb,
        LoadText(bios ? txt::kMsgBIOSCheckNeedsConnection : txt::kMsgNorvexCheckNeedsConnection) + "\r\n" +
            LoadText(txt::kMsgConnectNow),
        LoadText(bios ? txt::kTipBIOSInfo : txt::kTitleNorvexInfo)};
    FlowOutcome outcome{kJobDone, "", false, false, {}};
    if (questions.YesNo(connect)) {
        // The web version the check found lives only in its result: the Vault does not keep it.
        const JobResult check = backend.CheckVersion(kind, events);
        outcome.code = check.code;
        outcome.text = check.text;
        outcome.versions = check.fields;
    }
    if (outcome.versions.empty())
        outcome.versions = backend.Versions(kind);
    return outcome;
}

}  // namespace nvxwin::usecases::flows

// nvx ticket: the support ticket as the viewer shows it, Save As, the comments editor, the
// e-mail and the ticket's off-line refresh.
#include <sys/wait.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>

#include "nvxcli/Cancel.h"
#include "nvxcli/Commands.h"
#include "nvxcli/Questions.h"
#include "nvxcli/Restart.h"
#include "nvxcli/TerminalText.h"
#include "nvxcli/WebActions.h"
#include "nvxwin/vault/CommentRules.h"
#include "nvxwin/vault/ConnectionRules.h"
#include "nvxwin/vault/TicketCopy.h"
#include "nvxwin/vault/VaultSystem.h"

namespace nvxcli {
namespace {

using nvxwin::CommentField;
namespace fs = std::filesystem;

nvxwin::VaultSupportTicket& LoadedTicket(const Context& context) {
    auto& ticket = *context.info.VaultSupportTicket();
    if (!ticket.IsPresent())
        throw Stop{kFailed, "The utility partition holds no support ticket (qmsuppt.txt)."};
    return ticket;
}

int Show(Context& context) {
    context.out.Text(Shown(LoadedTicket(context).SupportTicket()));
    context.out.Result(kDone, "");
    return kDone;
}

int Save(Context& context) {
    const auto& ticket = LoadedTicket(context);
    const fs::path path = fs::path(context.startFolder) / context.operands[0];
    std::string error;
    StopIfCancelled();
    if (!nvxwin::SaveTicketCopy(ticket, path, error))
        throw Stop{kFailed, error};
    context.out.Result(kDone, "Saved the support ticket to " + path.string() + ".",
                       {{"file", path.string()}});
    return kDone;
}

// The six fields: option, heading in the editor's file, rule, and the ticket's member.
struct Field {
    const char* option;
    CommentField field;
    const std::string& (nvxwin::VaultSupportTicket::*get)() const;
    void (nvxwin::VaultSupportTicket::*set)(std::string);
};
const std::array<Field, 6> kFields = {{
    {"--os", CommentField::OperatingSystem, &nvxwin::VaultSupportTicket::OperatingSystem,
     &nvxwin::VaultSupportTicket::OperatingSystem},
    {"--components", CommentField::Components, &nvxwin::VaultSupportTicket::ComponentsNotDetected,
     &nvxwin::VaultSupportTicket::ComponentsNotDetected},
    {"--applications", CommentField::Applications, &nvxwin::VaultSupportTicket::ApplicationsUsed,
     &nvxwin::VaultSupportTicket::ApplicationsUsed},
    {"--symptom", CommentField::Symptom, &nvxwin::VaultSupportTicket::Symptom,
     &nvxwin::VaultSupportTicket::Symptom},
    {"--occurs", CommentField::WhenOccurs, &nvxwin::VaultSupportTicket::WhenOccurs,
     &nvxwin::VaultSupportTicket::WhenOccurs},
    {"--other", CommentField::Other, &nvxwin::VaultSupportTicket::OtherComments,
     &nvxwin::VaultSupportTicket::OtherComments},
}};

const char* const kEditorHead = "### ";

std::string WithoutCarriageReturns(const std::string& text) {
    return Output::Plain(text);
}

// The six fields in a file for $EDITOR: each under a "### --option" line; lines starting with
// "#" before the first heading are a note.
std::map<std::string, std::string> EditInEditor(const nvxwin::VaultSupportTicket& ticket) {
    if (!::isatty(STDIN_FILENO) || !::isatty(STDOUT_FILENO))
        throw Stop{kUsage,
                   "without a terminal give the fields as options (--symptom, --occurs, --other, --os, "
                   "--components, --applications)"};
    const char* editor = std::getenv("VISUAL");
    if (!editor || !*editor)
        editor = std::getenv("EDITOR");
    if (!editor || !*editor)
        editor = "vi";
    const fs::path file = fs::current_path() / "comments.txt";  // in the private work folder
    {
        std::ofstream out(file, std::ios::binary);
        out << "# The support ticket's comments. Edit the text under each heading; 7-bit characters only.\n";
        for (const Field& f : kFields)
            out << kEditorHead << f.option << "\n" << WithoutCarriageReturns((ticket.*f.get)()) << "\n";
        if (!out)
            throw Stop{kFailed, "cannot write " + file.string()};
    }
    // Running the user's own editor is the point here; its command line is the user's.
    const pid_t child = ::fork();
    if (child == 0) {
        ::execl("/bin/sh", "sh", "-c", (std::string(editor) + " \"$1\"").c_str(), "sh", file.c_str(),
                nullptr);
        ::_exit(127);
    }
    int status = 0;
    while (child > 0 && ::waitpid(child, &status, 0) < 0 && errno == EINTR) {
    }
    if (child < 0 || !WIFEXITED(status) || WEXITSTATUS(status) != 0)
        throw Stop{kFailed, "the editor (" + std::string(editor) + ") failed; nothing was changed"};
    std::ifstream in(file, std::ios::binary);
    std::map<std::string, std::string> values;
    std::string line, current;
    while (std::getline(in, line)) {
        if (line.rfind(kEditorHead, 0) == 0) {
            current = line.substr(std::string(kEditorHead).size());
            values[current];
        } else if (!current.empty()) {
            values[current] += line + "\n";
        }
    }
    for (auto& [option, text] : values)
        while (!text.empty() && text.back() == '\n') text.pop_back();
    return values;
}

int Comments(Context& context) {
    auto& ticket = LoadedTicket(context);
    ticket.LoadValues();  // the ticket as it is now
    std::map<std::string, std::string> given;
    for (const Field& f : kFields)
        if (const std::string* value = context.args.Value(f.option))
            given[f.option] = *value;
    if (given.empty())
        given = EditInEditor(ticket);
    // Every value is checked before anything is written: one refusal writes nothing.
    for (const Field& f : kFields) {
        const auto value = given.find(f.option);
        if (value == given.end())
            continue;
        if (const std::string refusal = nvxwin::CommentRefusal(f.field, value->second); !refusal.empty())
            throw Stop{kUsage, std::string(f.option) + ": " + refusal + "; nothing was changed"};
    }
    for (const Field& f : kFields)
        if (const auto value = given.find(f.option); value != given.end())
            (ticket.*f.set)(nvxwin::TicketLines(value->second));
    StopIfCancelled();
    if (!ticket.SaveValues())
        throw Stop{kFailed,
                   ticket.LastError().empty() ? Text(nvxwin::txt::kWordGenericError) : ticket.LastError()};
    ticket.LoadValues();
    context.out.Result(kDone, "The comments are saved in the support ticket.");
    return kDone;
}

int Send(Context& context) {
    LoadedTicket(context);
    RequireAnswers(context);
    RequireSettings(context, nvxwin::SettingsUse::Mail);
    const auto& network = *context.info.VaultNetwork();
    const std::string question =
        Text(nvxwin::txt::kTitleSendByMail) + "\n  " + Text(nvxwin::txt::kLabelSMTPMailerRelayServer) + " " +
        Shown(network.SMTPServer()) + "\n  " + Text(nvxwin::txt::kLabelYourEMailAddress) + " " +
        Shown(network.MessageFrom()) + "\n  " + Text(nvxwin::txt::kLabelSupportProviderEMail) + " " +
        Shown(network.MessageTo()) + "\n" + Text(nvxwin::txt::kMsgMonitoredSessionOnly) + "\n" +
        Text(nvxwin::txt::kMsgUnsolicitedMailIgnored) + "\n";
    if (!Confirm(context, question))
        throw Stop{kCancelled, Text(nvxwin::txt::kMsgProcessInterrupted)};
    std::string text;
    const int code = SendTicket(context, text);
    context.out.Result(
        code, code == kDone ? "The support ticket was sent to " + Shown(network.MessageTo()) + "." : text);
    return code;
}

int Refresh(Context& context) {
    RequireAnswersForUpdate(context);
    if (!Confirm(context, Text(nvxwin::txt::kTitleUpdateSupportTicket) + "\n" +
                              Text(nvxwin::txt::kMsgRestartNeeded) + "\n" +
                              Text(nvxwin::txt::kMsgSaveFilesFirst) + "\n" + Text(nvxwin::txt::kMsgContinue)))
        throw Stop{kCancelled, Text(nvxwin::txt::kMsgProcessInterrupted)};
    if (nvxwin::IsMeridian(*context.info.VaultSystem()))
        BIOSPasswordStep(context);
    return ScheduleAndRestart(context, nvxwin::OfflineJob::SupportTicket, false);
}

}  // namespace

std::vector<Command> TicketCommands() {
    return {
        {"ticket", "show", "", "the support ticket as the viewer shows it", {}, {}, 0, 0, Show},
        {"ticket", "save", "FILE", "saves a copy of the support ticket (Save As)", {}, {}, 1, 1, Save},
        {"ticket",
         "comments",
         "[--symptom T] [--occurs T] [--other T] [--os T] [--components T] [--applications T]",
         "sets the comments (none given: edits them in $EDITOR)",
         {},
         {"--symptom", "--occurs", "--other", "--os", "--components", "--applications"},
         0,
         0,
         Comments},
        {"ticket", "send", "[--yes]", "mails the support ticket to the support provider", {}, {}, 0, 0, Send},
        {"ticket",
         "refresh",
         "[--yes] [--no-restart] [--password-stdin]",
         "schedules the off-line run that refreshes the ticket, then restarts",
         {"--no-restart", "--password-stdin"},
         {},
         0,
         0,
         Refresh},
    };
}

}  // namespace nvxcli

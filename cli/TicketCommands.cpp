// nvx ticket: the support ticket as the viewer shows it, Save As, the comments editor, the
// e-mail and the ticket's off-line refresh.
#include <unistd.h>

#include <array>
#include <cerrno>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>

#include "nvx/files/ReplaceFile.h"
#include "nvx/process/ChildProcess.h"
#include "nvxcli/Cancel.h"
#include "nvxcli/Commands.h"
#include "nvxcli/FlowCommands.h"
#include "nvxcli/Questions.h"
#include "nvxcli/TerminalText.h"
#include "nvxwin/vault/AnsiText.h"
#include "nvxwin/vault/ConnectionRules.h"
#include "nvxwin/vault/SupportTicketText.h"
#include "nvxwin/vault/TicketCopy.h"
#include "nvxwin/vault/VaultSystem.h"

namespace nvxcli {
namespace {

namespace fs = std::filesystem;

int Show(BackendContext& context) {
    context.out.Text(context.backend.Ticket().value);
    context.out.Result(kDone, "");
    return kDone;
}

// Save As writes as whoever runs nvx: the copy is the user's, where the user said.
int Save(BackendContext& context) {
    std::string bytes;
    if (!nvxwin::ToLatin1(context.backend.Ticket().value, bytes))
        throw Stop{kFailed, "the support ticket holds characters that are not Latin-1"};
    const fs::path path = fs::path(context.startFolder) / context.operands[0];
    std::string error;
    StopIfCancelled();
    if (!nvxwin::SaveTicketCopy(bytes, path, error))
        throw Stop{kFailed, error};
    context.out.Result(kDone, "Saved the support ticket to " + path.string() + ".",
                       {{"file", path.string()}});
    return kDone;
}

// The six fields: option (its key without the dashes) and the piece of the ticket it edits.
struct Field {
    const char* option;
    std::string nvxwin::SupportTicketPieces::*piece;
};
const std::array<Field, 6> kFields = {{
    {"--os", &nvxwin::SupportTicketPieces::OperatingSystem},
    {"--components", &nvxwin::SupportTicketPieces::ComponentsNotDetected},
    {"--applications", &nvxwin::SupportTicketPieces::ApplicationsUsed},
    {"--symptom", &nvxwin::SupportTicketPieces::Symptom},
    {"--occurs", &nvxwin::SupportTicketPieces::WhenOccurs},
    {"--other", &nvxwin::SupportTicketPieces::OtherComments},
}};

const char* const kEditorHead = "### ";

std::string WithoutCarriageReturns(const std::string& text) {
    return Output::Plain(text);
}

// The six fields in a file for $EDITOR: each under a "### --option" line; lines starting with
// "#" before the first heading are a note.
std::map<std::string, std::string> EditInEditor(const nvxwin::SupportTicketPieces& ticket) {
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
    std::string text =
        "# The support ticket's comments. Edit the text under each heading; 7-bit characters only.\n";
    for (const Field& f : kFields)
        text += std::string(kEditorHead) + f.option + "\n" + WithoutCarriageReturns(ticket.*f.piece) + "\n";
    if (nvx::files::ReplaceFile(file.string(), text, 0600) != 0)
        throw Stop{kFailed, "cannot write " + file.string()};
    // Running the user's own editor is the point here. As sudoedit does, its setting is a
    // program and its options split at blanks, run without a shell; the file comes last. The
    // editor shares this program's terminal (and so its process group).
    std::vector<std::string> argv;
    std::istringstream words(editor);
    for (std::string word; words >> word;) argv.push_back(word);
    argv.push_back(file.string());
    nvx::process::SpawnOptions options;
    options.searchPath = true;
    auto child = nvx::process::ChildProcess::Start(argv, options);
    if (!child || !child->Wait(std::chrono::milliseconds(-1)) || child->ExitCode() != 0)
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

// The use cases check every value before anything is written: one refusal writes nothing.
int Comments(BackendContext& context) {
    const auto ticket = context.backend.Ticket();  // the ticket as it is now, and its version
    std::map<std::string, std::string> given;
    for (const Field& f : kFields)
        if (const std::string* value = context.args.Value(f.option))
            given[f.option] = *value;
    if (given.empty()) {
        nvxwin::SupportTicketPieces pieces;
        nvxwin::CutSupportTicket(ticket.value, pieces);
        given = EditInEditor(pieces);
    }
    nvxwin::usecases::Fields fields;
    for (const auto& [option, value] : given) fields[option.substr(2)] = value;
    StopIfCancelled();
    context.backend.SaveComments(fields, ticket.version);
    context.out.Result(kDone, "The comments are saved in the support ticket.");
    return kDone;
}

int Send(BackendContext& context) {
    RequireAnswers(context.args);
    const auto options = context.backend.Options().value;
    const auto option = [&](const char* key) { return options.count(key) ? options.at(key) : ""; };
    const std::string question =
        Text(nvxwin::txt::kTitleSendByMail) + "\n  " + Text(nvxwin::txt::kLabelSMTPMailerRelayServer) + " " +
        option("smtp-server") + "\n  " + Text(nvxwin::txt::kLabelYourEMailAddress) + " " + option("sender") +
        "\n  " + Text(nvxwin::txt::kLabelSupportProviderEMail) + " " + option("recipient") + "\n" +
        Text(nvxwin::txt::kMsgMonitoredSessionOnly) + "\n" + Text(nvxwin::txt::kMsgUnsolicitedMailIgnored) +
        "\n";
    if (!Confirm(context.args, question))
        throw Stop{kCancelled, Text(nvxwin::txt::kMsgProcessInterrupted)};
    auto events = OutputEvents(context.out);
    const auto result = context.backend.SendTicket(events);
    context.out.Result(result.code, result.code == kDone ? "The support ticket was sent to " +
                                                               result.fields.at("recipient") + "."
                                                         : result.text);
    return result.code;
}

int Refresh(BackendContext& context) {
    RequireAnswersForOfflineRun(context);
    TerminalQuestions questions(context.args, context.out);
    auto events = OutputEvents(context.out);
    return ShowOfflineRun(context.out,
                          nvxwin::usecases::flows::TicketRefresh(context.backend, questions, events));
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

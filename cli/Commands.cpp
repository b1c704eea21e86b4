/*
 * Parses the command line and runs one command. RunNvx gathers every group's commands and parses
 * argv with the union of their value options. It answers --version and help itself, then finds the
 * command from the first one or two words and checks its options and operand count. Only after
 * that does it pin the settings, choose the language, install the cancel signals and open the
 * backend before calling the command's run. Each Stop, Refusal or other std::exception ends as one
 * Result with its exit code, through the Output chosen from the raw argv.
 */
#include "nvxcli/Commands.h"

#include <algorithm>
#include <exception>
#include <filesystem>
#include <set>

#include "nvx/platform/Settings.h"
#include "nvx/qmvault/QMVault.h"
#include "nvxcli/Cancel.h"
#include "nvxcli/TerminalText.h"
#include "nvxwin/core/modAPI.h"
#include "nvxwin/texts/Texts.h"
#include "nvxwin/vault/INVXWvault.h"

namespace nvxcli {
namespace {

// Accepted by every command whatever its own flag list; CheckOptions tests these first.
const std::set<std::string> kGlobalFlags = {"--json", "--yes", "--help", "--version"};

std::vector<Command> AllCommands() {
    std::vector<Command> all;
    // The group order here is the order of the help text and of the search in FindCommand.
    for (auto group : {StatusCommands, TicketCommands, BiosCommands, PackageCommands, OptionsCommands}) {
        auto commands = group();
        all.insert(all.end(), commands.begin(), commands.end());
    }
    return all;
}

// For example group "options", name "set" and synopsis "KEY=VALUE..." give "nvx options set
// KEY=VALUE..."; an empty name or synopsis adds no space.
std::string CommandLine(const Command& command) {
    std::string line = std::string("nvx ") + command.group;
    if (*command.name)
        line += std::string(" ") + command.name;
    if (*command.synopsis)
        line += std::string(" ") + command.synopsis;
    return line;
}

// English, like the manual page.
std::string Help(const std::vector<Command>& commands, const std::string& group) {
    std::string text =
        "usage: nvx [--json] COMMAND [ARGUMENTS]\n"
        "The support ticket, BIOS and diagnostics-package updates and the connection options of\n"
        "Norvex for Windows, from a terminal, through the service nvxd or as root (sudo).\n\n";
    for (const Command& command : commands) {
        if (!group.empty() && group != command.group)
            continue;
        // A long synopsis puts the summary on a line of its own.
        std::string line = "  " + CommandLine(command);
        // Lines of up to 40 characters are padded to column 42, so a 40-character line keeps two
        // spaces before the summary; "  nvx status" (12) gets 30 spaces; longer lines break and
        // the summary starts indented 42 spaces.
        line =
            line.size() > 40 ? line + "\n" + std::string(42, ' ') : line + std::string(42 - line.size(), ' ');
        text += line + command.summary + "\n";
    }
    text +=
        "\nOptions for every command: --json (one JSON object per line), --yes/-y (answer yes),\n"
        "--help/-h. Exit codes: 0 done, 1 failed, 2 usage, 3 not available, 4 needs an\n"
        "administrator, 5 cancelled, 6 no utility partition. See nvx(1).\n";
    return text;
}

// Runs on the raw argv before parsing, so even a parse error comes out as JSON; a "--json" after
// "--" is an operand and does not count.
bool WantsJson(const std::vector<std::string>& argv) {
    for (const std::string& word : argv) {
        if (word == "--")
            return false;
        if (word == "--json")
            return true;
    }
    return false;
}

// A nameless command matches the group word alone and sets used to 1; a named one needs the second
// word too and sets used to 2. For "options set a=b", used is 2 and the caller's operands are
// {"a=b"}.
const Command& FindCommand(const std::vector<Command>& commands, const Arguments& args, size_t& used) {
    const std::string group = args.words.empty() ? "" : args.words[0];
    const std::string name = args.words.size() > 1 ? args.words[1] : "";
    bool groupKnown = false;
    for (const Command& command : commands) {
        if (group != command.group)
            continue;
        groupKnown = true;
        // The first nameless entry of a group is taken at once, so no named entry of that group
        // after it can match.
        if (!*command.name) {
            used = 1;
            return command;
        }
        if (name == command.name) {
            used = 2;
            return command;
        }
    }
    // Separate messages: an unknown group, and a known group with a missing or unknown subcommand,
    // both exit with kUsage.
    if (!groupKnown)
        throw Stop{kUsage, "unknown command \"" + group + "\"; see nvx --help"};
    throw Stop{kUsage, (name.empty() ? "\"" + group + "\" needs a subcommand"
                                     : "unknown command \"" + group + " " + name + "\"") +
                           "; see nvx " + group + " --help"};
}

// Each flag must be global or in the command's flags, each value option in the command's values,
// and the operand count within minOperands..maxOperands inclusive.
void CheckOptions(const Command& command, const Arguments& args, size_t operands) {
    for (const std::string& flag : args.flags)
        if (!kGlobalFlags.count(flag) &&
            std::find(command.flags.begin(), command.flags.end(), flag) == command.flags.end())
            throw Stop{kUsage, "unknown option " + flag + " for \"" + CommandLine(command) + "\""};
    for (const auto& [option, value] : args.values)
        if (std::find(command.values.begin(), command.values.end(), option) == command.values.end())
            throw Stop{kUsage, "unknown option " + option + " for \"" + CommandLine(command) + "\""};
    if (static_cast<int>(operands) < command.minOperands || static_cast<int>(operands) > command.maxOperands)
        throw Stop{kUsage, "usage: " + CommandLine(command)};
}

// The rules of the program's start: an administrator, and a utility partition to work on.
// `unreadableSettings`: why the settings file cannot be read, or empty.
void CheckMachine(const std::string& unreadableSettings) {
    // The administrator check comes first, so a non-root user sees that error even when the
    // settings are unreadable or no partition exists.
    if (!nvxwin::IsAdministrator())
        throw Stop{kNeedsAdmin,
                   Text(nvxwin::txt::kMsgMustBeAdministrator) + "\nRun nvx as root, for example with sudo."};
    if (!unreadableSettings.empty())
        throw Stop{kFailed, unreadableSettings};  // not the defaults, which probe the machine's disks
    // The Vault is probed only after the settings have been read successfully.
    nvxwin::INVXWvault vault;
    if (!vault.IsPresent()) {
        const std::string reason = nvx::qmvault::VaultNotPresentReason();
        throw Stop{kNoPartition,
                   Text(nvxwin::txt::kMsgNoUtilityPartition) + (reason.empty() ? "" : "\n" + reason)};
    }
}

}  // namespace

int RunNvx(const std::vector<std::string>& argv) {
    // The mode is fixed before anything can throw, so every error below is reported in it.
    Output out(Output::Choose(WantsJson(argv)));
    try {
        const std::vector<Command> commands = AllCommands();
        // Parsing happens before the command is known, so every option that takes a value in any
        // command must be known here to consume its value word.
        std::set<std::string> valueOptions;
        for (const Command& command : commands)
            valueOptions.insert(command.values.begin(), command.values.end());
        const Arguments args = ParseArguments(argv, valueOptions);
        // --version is answered before help or any command lookup, whatever the other words are.
        if (args.Has("--version")) {
            out.Text("nvx " NVX_VERSION);
            out.Result(kDone, "");
            return kDone;
        }
        // "nvx help options", "nvx help" and "nvx options --help" print help (for "options", or
        // all) and exit 0; a bare "nvx" throws the full help as a usage error, exit 2.
        if (args.words.empty() || args.words[0] == "help" || args.Has("--help")) {
            const std::string group = args.words.empty() || args.words[0] == "help"
                                          ? (args.words.size() > 1 ? args.words[1] : "")
                                          : args.words[0];
            if (args.words.empty() && !args.Has("--help"))
                throw Stop{kUsage, Help(commands, "")};
            out.Text(Help(commands, group));
            out.Result(kDone, "");
            return kDone;
        }
        size_t used = 0;
        const Command& command = FindCommand(commands, args, used);
        // Operands are the words left after the one or two that named the command.
        const std::vector<std::string> operands(args.words.begin() + static_cast<long>(used),
                                                args.words.end());
        CheckOptions(command, args, operands.size());

        // Before anything reads the settings and before the folder changes.
        const std::string unreadableSettings = nvx::platform::PinSettingsFile();
        nvxwin::ChooseLanguage();
        InstallCancelSignals();
        const std::string startFolder = std::filesystem::current_path().string();
        // CheckMachine, with the settings error captured here, is handed to OpenBackend as a
        // callable rather than run at this point.
        const auto session = OpenBackend([&] { CheckMachine(unreadableSettings); });
        BackendContext context{args, operands, out, session->Get(), startFolder};
        return command.run(context);
    } catch (const Stop& stop) {
        out.Result(stop.code, stop.text);
        return stop.code;
    } catch (const nvxwin::usecases::Refusal& refusal) {
        out.Result(RefusalExit(refusal), refusal.what());
        return RefusalExit(refusal);
    } catch (const std::exception& error) {
        out.Result(kFailed, error.what());
        return kFailed;
    }
}

}  // namespace nvxcli

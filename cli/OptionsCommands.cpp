// nvx options: the connection options with the options dialog's rules (which the use cases
// apply, whoever asks).
#include <algorithm>
#include <iterator>

#include "nvxcli/Cancel.h"
#include "nvxcli/Commands.h"

namespace nvxcli {
namespace {

// Every key of kOptionKeys, in that order, becomes a KEY=VALUE line and a member of the "options"
// object; a key the backend did not return shows as empty.
void Print(const BackendContext& context, const nvxwin::usecases::Fields& options) {
    std::string text;
    nlohmann::json json = nlohmann::json::object();
    for (const char* key : nvxwin::usecases::kOptionKeys) {
        const auto value = options.find(key);
        const std::string shown = value == options.end() ? "" : value->second;
        text += std::string(key) + "=" + shown + "\n";
        json[key] = shown;
    }
    context.out.Text(text);
    context.out.Result(kDone, "", {{"options", json}});
}

int Show(BackendContext& context) {
    Print(context, context.backend.Options().value);
    return kDone;
}

// Each operand splits at its first '=': "url=a=b" sets url to "a=b". A missing '=' or unknown key
// stops with kUsage before any change, and a key given twice keeps the last value.
int Set(BackendContext& context) {
    nvxwin::usecases::Fields changes;
    for (const std::string& pair : context.operands) {
        const auto equals = pair.find('=');
        const std::string key = pair.substr(0, equals);
        if (equals == std::string::npos ||
            std::none_of(std::begin(nvxwin::usecases::kOptionKeys), std::end(nvxwin::usecases::kOptionKeys),
                         [&](const char* known) { return key == known; }))
            throw Stop{kUsage, "\"" + pair +
                                   "\": expected KEY=VALUE with KEY one of connection, proxy, port, "
                                   "dialup-entry, smtp-server, sender, recipient, url"};
        changes[key] = pair.substr(equals + 1);
    }
    // What is changed is what was just read: a change made in between is not undone.
    const std::string version = context.backend.Options().version;
    // The last cancel check: once SaveOptions starts, a signal no longer stops the change.
    StopIfCancelled();
    Print(context, context.backend.SaveOptions(changes, version).value);
    return kDone;
}

}  // namespace

// Fields in order: group, name, synopsis, summary, flags, value options, minimum and maximum
// operands, run; "set" takes 1 to 99 pairs.
std::vector<Command> OptionsCommands() {
    return {
        {"options", "show", "", "the connection options", {}, {}, 0, 0, Show},
        {"options",
         "set",
         "KEY=VALUE...",
         "changes connection options (keys as in the options dialog)",
         {},
         {},
         1,
         99,
         Set},
    };
}

}  // namespace nvxcli

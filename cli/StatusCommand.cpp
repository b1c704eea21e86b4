// nvx status: what the main window and its information windows show, on one page.
#include "nvxcli/Commands.h"
#include "nvxcli/TerminalText.h"

namespace nvxcli {
namespace {

// A label of the program's windows ("Serial Number:") without its colon: the lines add their own.
std::string Label(long text) {
    std::string label = Text(text);
    while (!label.empty() && (label.back() == ':' || label.back() == ' ')) label.pop_back();
    return label;
}

int Status(BackendContext& context) {
    const nlohmann::json fields = context.backend.Status();
    if (context.out.GetMode() == Output::Mode::Json) {
        context.out.Result(kDone, "", fields);
        return kDone;
    }
    const auto& machine = fields["machine"];
    const auto value = [](const nlohmann::json& field) { return field.get<std::string>(); };
    // The labels the program's windows and tooltips have come in the user's language; the rest
    // are nvx's own.
    std::vector<std::pair<std::string, std::string>> rows = {
        {Label(nvxwin::txt::kLabelIdentification), value(machine["identification_text"])},
        {"Product", value(machine["product"])},
        {"Model", value(machine["model"])},
        {Label(nvxwin::txt::kLabelSerialNumber), value(machine["serial_number"])},
        {Label(nvxwin::txt::kLabelServiceID), value(machine["service_id"])},
        {"System type", value(machine["system_type"]).empty() ? "-" : value(machine["system_type"])},
        {"Utility partition", value(fields["vault"])},
        {Text(nvxwin::txt::kTipInstalledBIOSVersion), value(fields["bios"]["installed"])},
        {Text(nvxwin::txt::kTipBIOSVersionInUtilityPartition), value(fields["bios"]["vault"])},
        {Text(nvxwin::txt::kTipBIOSVersionOnWeb), value(fields["bios"]["web"])},
        {Text(nvxwin::txt::kTipNorvexVersionInstalled), value(fields["package"]["vault"])},
        {Text(nvxwin::txt::kTipNorvexVersionOnWeb), value(fields["package"]["web"])},
    };
    for (const char* key :
         {"connection", "dialup-entry", "proxy", "port", "smtp-server", "sender", "recipient", "url"})
        rows.emplace_back(key, value(fields["connection"][key]));
    context.out.Text(Output::Lines(rows));
    context.out.Result(kDone, "");
    return kDone;
}

}  // namespace

std::vector<Command> StatusCommands() {
    return {{"status",
             "",
             "",
             "the machine, its Vault, the versions and the connection options",
             {},
             {},
             0,
             0,
             Status}};
}

}  // namespace nvxcli

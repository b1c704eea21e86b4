// nvx status: what the main window and its information windows show, on one page.
#include "nvx/platform/Settings.h"
#include "nvxcli/Commands.h"
#include "nvxcli/TerminalText.h"
#include "nvxwin/vault/ConnectionRules.h"
#include "nvxwin/vault/ToolOutput.h"

namespace nvxcli {
namespace {

// A label of the program's windows ("Serial Number:") without its colon: the lines add their own.
std::string Label(long text) {
    std::string label = Text(text);
    while (!label.empty() && (label.back() == ':' || label.back() == ' ')) label.pop_back();
    return label;
}

std::string ConnectionName(const std::string& type) {
    if (type == "0")
        return "lan";
    if (type == "1")
        return "dial-up";
    return "";
}

// A line that pcident reports about the machine ("-Dp": the product, "-Dm": the model), read
// as the system model reads the tools; "Not available" when it says nothing.
std::string IdentificationLine(const char* option) {
    namespace tool = nvxwin::tool;
    tool::DeleteScratchFile();
    std::string line;
    if (tool::Run("pcident", std::string(option) + ">" + tool::kScratchFile))
        if (const auto lines = tool::ReadScratchLines(); lines && !lines->empty())
            line = lines->front();
    tool::DeleteScratchFile();
    return line.empty() ? Text(nvxwin::txt::kMsgNotAvailable) : line;
}

int Status(Context& context) {
    auto& info = context.info;
    const auto& system = *info.VaultSystem();
    auto& bios = *info.VaultBIOS();
    auto& package = *info.VaultNvx();
    auto& network = *info.VaultNetwork();
    network.LoadValues(false);
    const nvxwin::ProxyParts proxy = nvxwin::SplitProxy(network.ProxyServer());
    const std::string vault = nvx::platform::LoadSettings().vault;
    const std::string product = IdentificationLine("-Dp");
    const std::string model = IdentificationLine("-Dm");

    const nlohmann::json fields = {
        {"machine",
         {{"identification", system.Identification()},
          {"product", Shown(product)},
          {"model", Shown(model)},
          {"serial_number", Shown(system.SerialNumber())},
          {"service_id", Shown(system.BornDate())},
          {"system_type", system.SystemType()}}},
        {"vault", vault},
        {"bios",
         {{"installed", bios.SystemVersion()}, {"vault", bios.VAULTVersion()}, {"web", bios.WebVersion()}}},
        {"package", {{"vault", package.VAULTVersion()}, {"web", package.WebVersion()}}},
        {"connection",
         {{"connection", ConnectionName(network.ConnectionType())},
          {"dialup-entry", Shown(network.Phonebook())},
          {"proxy", Shown(proxy.host)},
          {"port", Shown(proxy.port)},
          {"smtp-server", Shown(network.SMTPServer())},
          {"sender", Shown(network.MessageFrom())},
          {"recipient", Shown(network.MessageTo())},
          {"url", Shown(network.MasterCatalogURL())}}},
    };
    if (context.out.GetMode() == Output::Mode::Json) {
        context.out.Result(kDone, "", fields);
        return kDone;
    }
    // The labels the program's windows and tooltips have come in the user's language; the rest
    // are nvx's own.
    std::vector<std::pair<std::string, std::string>> rows = {
        {Label(nvxwin::txt::kLabelIdentification), system.Identification()},
        {"Product", Shown(product)},
        {"Model", Shown(model)},
        {Label(nvxwin::txt::kLabelSerialNumber), Shown(system.SerialNumber())},
        {Label(nvxwin::txt::kLabelServiceID), Shown(system.BornDate())},
        {"System type", system.SystemType().empty() ? "-" : system.SystemType()},
        {"Utility partition", vault},
        {Text(nvxwin::txt::kTipInstalledBIOSVersion), bios.SystemVersion()},
        {Text(nvxwin::txt::kTipBIOSVersionInUtilityPartition), bios.VAULTVersion()},
        {Text(nvxwin::txt::kTipBIOSVersionOnWeb), bios.WebVersion()},
        {Text(nvxwin::txt::kTipNorvexVersionInstalled), package.VAULTVersion()},
        {Text(nvxwin::txt::kTipNorvexVersionOnWeb), package.WebVersion()},
    };
    for (const char* key :
         {"connection", "dialup-entry", "proxy", "port", "smtp-server", "sender", "recipient", "url"})
        rows.emplace_back(key, fields["connection"][key].get<std::string>());
    const std::string text = Output::Lines(rows);
    context.out.Text(text);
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

// Status: what the main window and its information windows show, in one JSON object.
#include <optional>

#include "nvx/platform/Settings.h"
#include "nvx/qmvault/QMVault.h"
#include "nvx/ras/RasDialer.h"
#include "nvxwin/texts/Texts.h"
#include "nvxwin/usecases/LocalBackend.h"
#include "nvxwin/vault/AnsiText.h"
#include "nvxwin/vault/ConnectionRules.h"
#include "nvxwin/vault/INVXVAULTInfo.h"
#include "nvxwin/vault/INVXWVaultFile.h"
#include "nvxwin/vault/INVXWvault.h"
#include "nvxwin/vault/ToolOutput.h"
#include "nvxwin/vault/VaultSupportTicket.h"
#include "nvxwin/vault/VaultSystem.h"

namespace nvxwin::usecases {
namespace {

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
    tool::DeleteScratchFile();
    std::string line;
    if (tool::Run("pcident", std::string(option) + ">" + tool::kScratchFile))
        if (const auto lines = tool::ReadScratchLines(); lines && !lines->empty())
            line = FromLatin1(lines->front());
    tool::DeleteScratchFile();
    return line.empty() ? LoadText(txt::kMsgNotAvailable) : line;
}

// A model's value: Vault or tool bytes in Latin-1, except the texts a model puts in for what it has
// not learnt ("Not available", "Unknown"), which are already UTF-8 in the caller's language.
std::string ModelText(const std::string& value) {
    for (const long number : {txt::kMsgNotAvailable, txt::kMsgUnknown})
        if (const auto text = FindText(number); text && value == *text)
            return value;
    return FromLatin1(value);
}

// The dial-up entries of this machine, as the options dialog lists them.
nlohmann::json DialUpEntries() {
    nlohmann::json names = nlohmann::json::array();
    nvx::ras::RasSession session;
    if (session.Available()) {
        const auto entries = session.Entries();
        for (int i = 0; i < entries.Count(); ++i)
            if (const auto entry = entries.Item(i))
                names.push_back(FromLatin1(entry->EntryName()));
    }
    return names;
}

// The Vault's "readme.txt"; nothing when it does not open.
std::optional<std::string> Readme() {
    INVXWvault vault;
    const auto file = vault.FileOpen("readme.txt", INVXWVaultFile::kModeRead);
    if (!file)
        return std::nullopt;
    file->FileLoad();
    file->FileClose();
    return FromLatin1(file->Buffer());
}

const char* YesNo(bool value) {
    return value ? "yes" : "no";
}

}  // namespace

void RequireVault() {
    INVXWvault vault;
    if (!vault.IsPresent()) {
        const std::string reason = nvx::qmvault::VaultNotPresentReason();
        std::string text = LoadText(txt::kMsgNoUtilityPartition);
        if (!reason.empty())
            text += "\n" + reason;
        throw Refusal(RefusalKind::NoPartition, text);
    }
}

nlohmann::json LocalBackend::Status() {
    RequireVault();
    INVXVAULTInfo info;
    const auto& system = *info.VaultSystem();
    auto& bios = *info.VaultBIOS();
    auto& package = *info.VaultNvx();
    auto& network = *info.VaultNetwork();
    network.LoadValues(false);
    const ProxyParts proxy = SplitProxy(network.ProxyServer());
    const std::string chosen = network.ConnectionType();
    // What the options dialog proposes while no type is chosen, and what an action uses.
    const bool proposeDialUp = OptionsShowDialUp(chosen, system);
    const std::string inForce = ApplyDefaultConnectionType(network, system);  // in memory only
    // Every value is a string: the service hands the object over as strings.
    nlohmann::json status = {
        {"machine",
         {{"identification", system.Identification()},
          // As the support window shows it: "024841h (HA)" on the notebooks.
          {"identification_text", ModelText(IdentificationText(system.Identification(), IsMeridian(system)))},
          {"product", IdentificationLine("-Dp")},
          {"model", IdentificationLine("-Dm")},
          {"serial_number", ModelText(system.SerialNumber())},
          {"service_id", ModelText(system.BornDate())},
          {"system_type", system.SystemType()},
          {"monitor_identification", ModelText(system.MonitorID())},
          {"monitor_serial_number", ModelText(system.MonitorSN())}}},
        {"vault", nvx::platform::LoadSettings().vault},
        {"bios",
         {{"installed", bios.SystemVersion()},
          {"vault", bios.VAULTVersion()},
          {"web", bios.WebVersion()},
          {"web_size", bios.WebVersionSize()}}},
        {"package",
         {{"vault", package.VAULTVersion()},
          {"web", package.WebVersion()},
          {"web_size", package.WebVersionSize()}}},
        {"connection",
         {{"connection", ConnectionName(chosen)},
          {"dialup-entry", FromLatin1(network.Phonebook())},
          {"proxy", FromLatin1(proxy.host)},
          {"port", FromLatin1(proxy.port)},
          {"smtp-server", FromLatin1(network.SMTPServer())},
          {"sender", FromLatin1(network.MessageFrom())},
          {"recipient", FromLatin1(network.MessageTo())},
          {"url", FromLatin1(network.MasterCatalogURL())},
          {"proposed", proposeDialUp ? "dial-up" : "lan"},
          {"in_force", ConnectionName(inForce)},
          // Whether the SMTP server, the proxy and its port may be changed here.
          {"full_edit", YesNo(FullEditAllowed(network))}}},
        {"support_ticket", {{"present", YesNo(info.VaultSupportTicket()->IsPresent())}}},
    };
    // Left out when empty: an empty list would not come through the service as a list.
    if (auto entries = DialUpEntries(); !entries.empty())
        status["connection"]["dialup_entries"] = std::move(entries);
    if (auto readme = Readme())
        status["readme"] = std::move(*readme);
    return status;
}

}  // namespace nvxwin::usecases

// Status: what the main window and its information windows show, in one JSON object.
#include "nvx/platform/Settings.h"
#include "nvx/qmvault/QMVault.h"
#include "nvxwin/texts/Texts.h"
#include "nvxwin/usecases/LocalBackend.h"
#include "nvxwin/vault/AnsiText.h"
#include "nvxwin/vault/ConnectionRules.h"
#include "nvxwin/vault/INVXVAULTInfo.h"
#include "nvxwin/vault/INVXWvault.h"
#include "nvxwin/vault/ToolOutput.h"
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
    return {
        {"machine",
         {{"identification", system.Identification()},
          // As the support window shows it: "024841h (HA)" on the notebooks.
          {"identification_text",
           FromLatin1(IdentificationText(system.Identification(), IsMeridian(system)))},
          {"product", IdentificationLine("-Dp")},
          {"model", IdentificationLine("-Dm")},
          {"serial_number", FromLatin1(system.SerialNumber())},
          {"service_id", FromLatin1(system.BornDate())},
          {"system_type", system.SystemType()}}},
        {"vault", nvx::platform::LoadSettings().vault},
        {"bios",
         {{"installed", bios.SystemVersion()}, {"vault", bios.VAULTVersion()}, {"web", bios.WebVersion()}}},
        {"package", {{"vault", package.VAULTVersion()}, {"web", package.WebVersion()}}},
        {"connection",
         {{"connection", ConnectionName(network.ConnectionType())},
          {"dialup-entry", FromLatin1(network.Phonebook())},
          {"proxy", FromLatin1(proxy.host)},
          {"port", FromLatin1(proxy.port)},
          {"smtp-server", FromLatin1(network.SMTPServer())},
          {"sender", FromLatin1(network.MessageFrom())},
          {"recipient", FromLatin1(network.MessageTo())},
          {"url", FromLatin1(network.MasterCatalogURL())}}},
    };
}

}  // namespace nvxwin::usecases

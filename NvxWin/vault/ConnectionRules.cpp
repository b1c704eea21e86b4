/*
 * Rules for the Vault's connection settings: the connection type "0" or "1" (with "1" the dial-up
 * fields and a phonebook), which settings a web or mail use needs, what the option and port fields
 * may hold, and how a proxy is split into host and port and joined back.
 */
#include "nvxwin/vault/ConnectionRules.h"

#include "nvxwin/vault/AnsiText.h"
#include "nvxwin/vault/VaultNetwork.h"
#include "nvxwin/vault/VaultSystem.h"

namespace nvxwin {

// Any value other than "0" or "1", the empty one included, is replaced on the network object, so
// later reads see the default.
std::string ApplyDefaultConnectionType(VaultNetwork& network, const VaultSystem& system) {
    const std::string& type = network.ConnectionType();
    if (type != "0" && type != "1")
        network.ConnectionType(IsMeridian(system) ? "1" : "0");
    return network.ConnectionType();
}

bool OptionsShowDialUp(const std::string& type, const VaultSystem& system) {
    if (type == "0" || type == "1")
        return type == "1";
    // An unset or unknown type leaves the decision to the system type.
    return system.SystemType() == "MERIDIAN" || system.SystemType() == "ONYX";
}

// Dial-up without a phonebook is missing for both uses.
bool SettingsMissing(const VaultNetwork& network, SettingsUse use) {
    if (network.ConnectionType() == "1" && network.Phonebook().empty())
        return true;
    if (use == SettingsUse::Web)
        return network.MasterCatalogURL().empty();
    return network.MessageTo().empty() || network.MessageFrom().empty() || network.SMTPServer().empty();
}

bool OptionTextAcceptable(std::string_view utf8) {
    std::string ignored;
    // The text is accepted when it converts to Latin-1; the converted bytes are not kept.
    return ToLatin1(utf8, ignored);
}

bool PortTextAcceptable(std::string_view text) {
    // An empty text passes.
    for (const char c : text)
        if (c < '0' || c > '9')
            return false;
    return true;
}

bool FullEditAllowed(const VaultNetwork& network) {
    const std::string fullEdit = network.FullEdit();
    return !fullEdit.empty() && (fullEdit[0] == 'Y' || fullEdit[0] == 'y');
}

std::string JoinProxy(const std::string& host, const std::string& port) {
    return port.empty() ? host : host + ":" + port;
}

ProxyParts SplitProxy(const std::string& proxy) {
    // Splits at the first colon: "host:8080" gives host and 8080, and "host" gives an empty port.
    const auto colon = proxy.find(':');
    if (colon == std::string::npos)
        return {proxy, {}};
    return {proxy.substr(0, colon), proxy.substr(colon + 1)};
}

}  // namespace nvxwin

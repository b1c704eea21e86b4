#include "nvxwin/vault/ConnectionRules.h"

#include "nvxwin/vault/VaultNetwork.h"
#include "nvxwin/vault/VaultSystem.h"

namespace nvxwin {

bool IsMeridian(const VaultSystem& system) {
    return system.SystemType() == "MERIDIAN";
}

std::string ApplyDefaultConnectionType(VaultNetwork& network, const VaultSystem& system) {
    const std::string& type = network.ConnectionType();
    if (type != "0" && type != "1")
        network.ConnectionType(IsMeridian(system) ? "1" : "0");
    return network.ConnectionType();
}

bool OptionsShowDialUp(const std::string& type, const VaultSystem& system) {
    if (type == "0" || type == "1")
        return type == "1";
    return system.SystemType() == "MERIDIAN" || system.SystemType() == "ONYX";
}

bool SettingsMissing(const VaultNetwork& network, SettingsUse use) {
    if (network.ConnectionType() == "1" && network.Phonebook().empty())
        return true;
    if (use == SettingsUse::Web)
        return network.MasterCatalogURL().empty();
    return network.MessageTo().empty() || network.MessageFrom().empty() || network.SMTPServer().empty();
}

bool OptionTextAcceptable(std::string_view utf8) {
    std::string ignored;
    return ToLatin1(utf8, ignored);
}

bool PortTextAcceptable(std::string_view text) {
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
    const auto colon = proxy.find(':');
    if (colon == std::string::npos)
        return {proxy, {}};
    return {proxy.substr(0, colon), proxy.substr(colon + 1)};
}

bool ToLatin1(std::string_view utf8, std::string& latin1) {
    std::string out;
    for (size_t i = 0; i < utf8.size(); ++i) {
        const auto byte = static_cast<unsigned char>(utf8[i]);
        if (byte < 0x80) {
            out += static_cast<char>(byte);
            continue;
        }
        // Latin-1 beyond ASCII is exactly the two-byte forms C2 xx and C3 xx.
        if ((byte != 0xC2 && byte != 0xC3) || i + 1 >= utf8.size())
            return false;
        const auto next = static_cast<unsigned char>(utf8[i + 1]);
        if ((next & 0xC0) != 0x80)
            return false;
        out += static_cast<char>(((byte & 0x03) << 6) | (next & 0x3F));
        ++i;
    }
    latin1 = std::move(out);
    return true;
}

std::string FromLatin1(std::string_view latin1) {
    std::string out;
    out.reserve(latin1.size());
    for (const char c : latin1) {
        const auto byte = static_cast<unsigned char>(c);
        if (byte < 0x80) {
            out += c;
        } else {
            out += static_cast<char>(0xC0 | (byte >> 6));
            out += static_cast<char>(0x80 | (byte & 0x3F));
        }
    }
    return out;
}

}  // namespace nvxwin

#pragma once
// The rules of the connection settings that every front end shares: the default connection type,
// which settings a web action needs, and what the options accept. Vault text is single-byte
// (nvxwin/vault/AnsiText.h); these rules take UTF-8 where a user's text comes in.
#include <string>
#include <string_view>

namespace nvxwin {

class VaultNetwork;
class VaultSystem;

// A connection type not chosen yet ("0" LAN and "1" dial-up are the choices) becomes dial-up on
// the maker's notebooks and LAN elsewhere, in memory only. Gives the type now in force.
std::string ApplyDefaultConnectionType(VaultNetwork& network, const VaultSystem& system);

// What the options dialog shows for `type`: "0" LAN, "1" dial-up; a type not chosen yet shows as
// dial-up on the notebooks (MERIDIAN, ONYX), LAN elsewhere.
bool OptionsShowDialUp(const std::string& type, const VaultSystem& system);

// What an action needs: the e-mail needs the SMTP server and both addresses, a web transfer the
// catalog URL; over dial-up both need the dial-up entry.
enum class SettingsUse { Mail, Web };
bool SettingsMissing(const VaultNetwork& network, SettingsUse use);

// The options' fields: at most 100 characters each, the proxy's port at most 4 digits.
inline constexpr int kOptionMaxLength = 100;
inline constexpr int kPortMaxLength = 4;

// Text the Vault can hold: nothing beyond Latin-1. Takes UTF-8.
bool OptionTextAcceptable(std::string_view utf8);
// The port: digits only.
bool PortTextAcceptable(std::string_view text);

// The SMTP server, the proxy and its port are editable only where "FULL_EDIT" of the Vault's
// network settings starts with Y.
bool FullEditAllowed(const VaultNetwork& network);

// "host:port" as the settings keep the proxy; a port-less proxy is just the host.
std::string JoinProxy(const std::string& host, const std::string& port);
struct ProxyParts {
    std::string host, port;
};
ProxyParts SplitProxy(const std::string& proxy);

}  // namespace nvxwin

// nvx options: the connection options with the options dialog's rules.
#include <algorithm>

#include "nvx/ras/RasDialer.h"
#include "nvxcli/Cancel.h"
#include "nvxcli/Commands.h"
#include "nvxcli/TerminalText.h"
#include "nvxwin/vault/AnsiText.h"
#include "nvxwin/vault/ConnectionRules.h"

namespace nvxcli {
namespace {

using nvxwin::VaultNetwork;

// The keys, named as the dialog's fields are.
const char* const kKeys[] = {"connection",  "proxy",  "port",      "dialup-entry",
                             "smtp-server", "sender", "recipient", "url"};

nlohmann::json Options(const VaultNetwork& network) {
    const nvxwin::ProxyParts proxy = nvxwin::SplitProxy(network.ProxyServer());
    const std::string& type = network.ConnectionType();
    return {{"connection", type == "0"   ? "lan"
                           : type == "1" ? "dial-up"
                                         : ""},
            {"proxy", Shown(proxy.host)},
            {"port", Shown(proxy.port)},
            {"dialup-entry", Shown(network.Phonebook())},
            {"smtp-server", Shown(network.SMTPServer())},
            {"sender", Shown(network.MessageFrom())},
            {"recipient", Shown(network.MessageTo())},
            {"url", Shown(network.MasterCatalogURL())}};
}

void Print(const Context& context, const nlohmann::json& options, const std::string& message) {
    std::string text;
    for (const char* key : kKeys) text += std::string(key) + "=" + options[key].get<std::string>() + "\n";
    context.out.Text(text);
    context.out.Result(kDone, message, {{"options", options}});
}

int Show(Context& context) {
    auto& network = *context.info.VaultNetwork();
    network.LoadValues(false);
    Print(context, Options(network), "");
    return kDone;
}

// The dial-up entry as the dialog's list offers it: one of the machine's entries, matched
// without regard to case, or none.
std::string DialUpEntry(const std::string& wanted) {
    if (wanted.empty())
        return wanted;
    nvx::ras::RasSession session;
    if (session.Available()) {
        const auto entries = session.Entries();
        for (int i = 0; i < entries.Count(); ++i)
            if (const auto entry = entries.Item(i);
                entry && nvxwin::SameTextIgnoringCase(entry->EntryName(), wanted))
                return entry->EntryName();
    }
    throw Stop{kUsage, "dialup-entry: no dial-up entry \"" + Shown(wanted) +
                           "\" on this machine; nothing was changed"};
}

int Set(Context& context) {
    auto& network = *context.info.VaultNetwork();
    network.LoadValues(true);
    const bool fullEdit = nvxwin::FullEditAllowed(network);
    // Every pair is checked before anything changes: one refusal writes nothing.
    std::map<std::string, std::string> values;
    for (const std::string& pair : context.operands) {
        const auto equals = pair.find('=');
        const std::string key = pair.substr(0, equals);
        if (equals == std::string::npos ||
            std::find(std::begin(kKeys), std::end(kKeys), key) == std::end(kKeys))
            throw Stop{kUsage, "\"" + pair +
                                   "\": expected KEY=VALUE with KEY one of connection, proxy, port, "
                                   "dialup-entry, smtp-server, sender, recipient, url"};
        std::string value;
        if (!nvxwin::ToLatin1(pair.substr(equals + 1), value))
            throw Stop{kUsage, key + ": only Latin-1 characters can be stored; nothing was changed"};
        const int limit = key == "port" ? nvxwin::kPortMaxLength : nvxwin::kOptionMaxLength;
        if (static_cast<int>(value.size()) > limit)
            throw Stop{kUsage,
                       key + ": at most " + std::to_string(limit) + " characters; nothing was changed"};
        if (key == "port" && !nvxwin::PortTextAcceptable(value))
            throw Stop{kUsage, "port: digits only; nothing was changed"};
        if (key == "connection" && value != "lan" && value != "dial-up")
            throw Stop{kUsage, "connection: lan or dial-up; nothing was changed"};
        if ((key == "smtp-server" || key == "proxy" || key == "port") && !fullEdit)
            throw Stop{kUsage,
                       key +
                           ": not editable on this machine (the Vault's network settings do not allow "
                           "it); nothing was changed"};
        values[key] = value;
    }
    const auto given = [&](const char* key) { return values.count(key) != 0; };
    const std::string type =
        given("connection") ? (values["connection"] == "lan" ? "0" : "1") : network.ConnectionType();
    if (type == "1" && (given("proxy") || given("port")))
        throw Stop{kUsage, "the proxy is used only on the LAN (connection=lan); nothing was changed"};
    if (given("dialup-entry"))
        values["dialup-entry"] = DialUpEntry(values["dialup-entry"]);

    nvxwin::ProxyParts proxy = nvxwin::SplitProxy(network.ProxyServer());
    if (given("proxy"))
        proxy.host = values["proxy"];
    if (given("port"))
        proxy.port = values["port"];
    network.ProxyServer(nvxwin::JoinProxy(proxy.host, proxy.port));
    network.ConnectionType(type);
    if (given("dialup-entry"))
        network.Phonebook(values["dialup-entry"]);
    if (given("smtp-server"))
        network.SMTPServer(values["smtp-server"]);
    if (given("sender"))
        network.MessageFrom(values["sender"]);
    if (given("recipient"))
        network.MessageTo(values["recipient"]);
    if (given("url"))
        network.MasterCatalogURL(values["url"]);
    StopIfCancelled();
    if (!network.SaveValues())
        throw Stop{kFailed,
                   network.LastError().empty() ? Text(nvxwin::txt::kWordGenericError) : network.LastError()};
    network.LoadValues(false);
    Print(context, Options(network), "");
    return kDone;
}

}  // namespace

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

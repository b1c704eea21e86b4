// The connection options: read with their version, and changed with the options dialog's rules.
#include <algorithm>
#include <iterator>

#include "ContentVersion.h"
#include "nvx/ras/RasDialer.h"
#include "nvxwin/texts/Texts.h"
#include "nvxwin/usecases/LocalBackend.h"
#include "nvxwin/vault/AnsiText.h"
#include "nvxwin/vault/ConnectionRules.h"
#include "nvxwin/vault/VaultNetwork.h"

namespace nvxwin::usecases {
namespace {

// Builds the options as the client sees them: connection type "0" becomes "lan", "1" becomes
// "dial-up" and anything else "", the proxy is split into host and port, and every Vault value is
// turned from Latin-1 into UTF-8. Options and the version check in SaveOptions both build from
// here, so the version always covers the same fields the client was shown.
Fields OptionFields(const VaultNetwork& network) {
    const ProxyParts proxy = SplitProxy(network.ProxyServer());
    const std::string& type = network.ConnectionType();
    return {{"connection", type == "0"   ? "lan"
                           : type == "1" ? "dial-up"
                                         : ""},
            {"proxy", FromLatin1(proxy.host)},
            {"port", FromLatin1(proxy.port)},
            {"dialup-entry", FromLatin1(network.Phonebook())},
            {"smtp-server", FromLatin1(network.SMTPServer())},
            {"sender", FromLatin1(network.MessageFrom())},
            {"recipient", FromLatin1(network.MessageTo())},
            {"url", FromLatin1(network.MasterCatalogURL())}};
}

// The version covers every value the client was shown.
std::string OptionsVersion(const Fields& fields) {
    // Each key and value is followed by a NUL, so key "ab" with value "c" and key "a" with value
    // "bc" give different bytes; Fields is a std::map, so the keys always come in the same order.
    std::string bytes;
    for (const auto& [key, value] : fields) bytes += key + '\0' + value + '\0';
    return ContentVersion(bytes);
}

// Every check in CheckedChanges runs before SaveOptions writes anything, so this suffix holds for
// each refusal built here.
Refusal Invalid(const std::string& text) {
    return Refusal(RefusalKind::InvalidArgument, text + "; nothing was changed");
}

// The dial-up entry as the dialog's list offers it: one of the machine's entries, matched
// without regard to case, or none.
std::string DialUpEntry(const std::string& wanted) {
    // An empty entry is returned without asking RAS, which lets a save clear the phonebook.
    if (wanted.empty())
        return wanted;
    nvx::ras::RasSession session;
    if (session.Available()) {
        const auto entries = session.Entries();
        // The machine's own spelling is kept: a wanted "office" matches "Office", and "Office" is
        // what gets stored.
        for (int i = 0; i < entries.Count(); ++i)
            if (const auto entry = entries.Item(i); entry && SameTextIgnoringCase(entry->EntryName(), wanted))
                return entry->EntryName();
    }
    // Reached both when RAS is not available and when no entry matches.
    throw Invalid("dialup-entry: no dial-up entry \"" + FromLatin1(wanted) + "\" on this machine");
}

// The changes in the Vault's Latin-1, each checked by the dialog's rules.
Fields CheckedChanges(const Fields& changes, bool fullEdit, const std::string& currentType) {
    // The result holds Latin-1 values keyed by option name, and it always has "connection" set to
    // "0" or "1".
    if (changes.empty())
        throw Invalid("no option given");
    Fields values;
    for (const auto& change : changes) {
        const std::string& key = change.first;
        const std::string& utf8 = change.second;
        if (std::find_if(std::begin(kOptionKeys), std::end(kOptionKeys),
                         [&](const char* k) { return key == k; }) == std::end(kOptionKeys))
            throw Invalid("\"" + key +
                          "\" is no option (connection, proxy, port, dialup-entry, smtp-server, sender, "
                          "recipient, url)");
        std::string value;
        if (!ToLatin1(utf8, value))
            throw Invalid(key + ": only Latin-1 characters can be stored");
        // "port" has its own shorter limit; every other key shares kOptionMaxLength, counted in
        // Latin-1 bytes.
        const int limit = key == "port" ? kPortMaxLength : kOptionMaxLength;
        if (static_cast<int>(value.size()) > limit)
            throw Invalid(key + ": at most " + std::to_string(limit) + " characters");
        if (key == "port" && !PortTextAcceptable(value))
            throw Invalid("port: digits only");
        if (key == "connection" && value != "lan" && value != "dial-up")
            throw Invalid("connection: lan or dial-up");
        // The SMTP server, the proxy and the port are refused outright, not skipped, when
        // FullEditAllowed says no.
        if ((key == "smtp-server" || key == "proxy" || key == "port") && !fullEdit)
            throw Invalid(key +
                          ": not editable on this machine (the Vault's network settings do not allow it)");
        values[key] = value;
    }
    // The type in force after the save is either the given connection or the current one. With
    // current type "1", {proxy: "x"} is refused, while {connection: "lan", proxy: "x"} gives "0"
    // and passes.
    const std::string type =
        values.count("connection") ? (values["connection"] == "lan" ? "0" : "1") : currentType;
    if (type == "1" && (values.count("proxy") || values.count("port")))
        throw Invalid("the proxy is used only on the LAN (connection=lan)");
    // Always set, so SaveOptions can write the connection type without checking whether it was
    // given.
    values["connection"] = type;
    if (values.count("dialup-entry"))
        values["dialup-entry"] = DialUpEntry(values["dialup-entry"]);
    return values;
}

}  // namespace

Versioned<Fields> LocalBackend::Options() {
    RequireVault();
    VaultNetwork network;
    network.LoadValues(false);
    Fields fields = OptionFields(network);
    std::string version = OptionsVersion(fields);
    return {std::move(fields), std::move(version)};
}

Versioned<Fields> LocalBackend::SaveOptions(const Fields& changes, const std::string& version) {
    RequireVault();
    VaultNetwork network;
    network.LoadValues(true);
    // The changes are checked before the version, so bad input is refused even when the version is
    // stale. The version is worked out from the network as loaded just now.
    Fields values = CheckedChanges(changes, FullEditAllowed(network), network.ConnectionType());
    RequireVersion(OptionsVersion(OptionFields(network)), version, txt::kMsgOptionsChangedSinceRead);

    const auto given = [&](const char* key) { return values.count(key) != 0; };
    // A host or port that was not given keeps its stored part, and the two are joined back into
    // one proxy value.
    ProxyParts proxy = SplitProxy(network.ProxyServer());
    if (given("proxy"))
        proxy.host = values["proxy"];
    if (given("port"))
        proxy.port = values["port"];
    network.ProxyServer(JoinProxy(proxy.host, proxy.port));
    network.ConnectionType(values["connection"]);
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
    // When the save fails with no error text, the generic error word is used instead.
    if (!network.SaveValues())
        throw Refusal(RefusalKind::Failed,
                      network.LastError().empty() ? LoadText(txt::kWordGenericError) : network.LastError());
    // The options are read again, so the version returned is that of the saved state.
    return Options();
}

}  // namespace nvxwin::usecases

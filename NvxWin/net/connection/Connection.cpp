/*
 * Finds the network path for one web action and the local IP address on it. GetConnection raises
 * progress 1 and checks once for a cancel. It then runs the LAN search here or hands a dial-up to
 * DialUp. DialUp writes its findings straight into this object's error code, error description and
 * keep-connected flag, and CloseConnection later reads that flag. The logon prompt and the adapter
 * factory are process-wide hooks held in function-local statics and replaced through
 * SetLogonPrompt and SetIPConfigFactory.
 */
#include "nvxwin/net/Connection.h"

#include "DialUp.h"
#include "nvx/ras/RasDialer.h"
#include "nvx/smtp/IPConfig.h"
#include "nvx/wsp/Library.h"

namespace nvxwin {
namespace {

using nvx::ras::RasSession;

constexpr int kMaxLanScans = 3;

LogonPrompt& Prompt() {
    static LogonPrompt prompt;
    return prompt;
}

IPConfigFactory& Factory() {
    static IPConfigFactory factory;
    return factory;
}

// With no prompt installed the answer is a default LogonAnswer, whose Cancelled is true, so the
// dial-up ends with kCancelled.
LogonAnswer AskLogon(const nvx::ras::RasEntry& entry) {
    if (!Prompt())
        return {};
    return Prompt()(entry.EntryName(), entry.UserName(), entry.Password());
}

// An installed factory wins; otherwise the machine's own IPConfig is built. An exception here is
// caught in LanProcedure, which then searches with no config.
std::unique_ptr<nvx::smtp::IPConfig> MakeIPConfig() {
    if (Factory())
        return Factory()();
    return std::make_unique<nvx::smtp::IPConfig>();
}

// A routine of the system-support library; a missing library or a failing routine is skipped,
// leaving `status` as it was.
template <typename Call>
void CallSupport(std::int16_t& status, Call call) {
    const auto library = nvx::wsp::BoundLibrary();
    if (!library)
        return;
    try {
        status = call(*library);
    } catch (...) {
    }
}

}  // namespace

void SetLogonPrompt(LogonPrompt prompt) {
    Prompt() = std::move(prompt);
}
void SetIPConfigFactory(IPConfigFactory factory) {
    Factory() = std::move(factory);
}

void Connection::RaiseProgress(std::int32_t value) {
    if (Progress)
        Progress(value);
}

bool Connection::CancelRequested() {
    bool cancel = false;
    if (QueryAction)
        QueryAction(cancel);
    return cancel;
}

std::int32_t Connection::GetConnection(const std::string& ConnectionType, const std::string& PhoneBookEntry,
                                       std::string& ConnectionIP) {
    std::string address;
    std::int32_t result = kReady;
    RaiseProgress(1);
    if (CancelRequested())
        result = kCancelled;
    else if (ConnectionType == "0")
        result = LanProcedure(address);
    else if (ConnectionType == "1")
        result = DialUpProcedure(PhoneBookEntry, address);
    // Written on every path, so a cancel, a failure or an unknown type leaves ConnectionIP empty
    // rather than stale.
    ConnectionIP = address;
    RaiseProgress(100);
    return result;
}

std::int32_t Connection::LanProcedure(std::string& address) {
    std::unique_ptr<nvx::smtp::IPConfig> config;
    try {
        config = MakeIPConfig();
    } catch (...) {
    }
    // A config that failed to build skips both this check and the adapter loop, so that search can
    // only end in kNoWorkingAdapter.
    if (config && !config->LanPresent())
        return kNoLan;

    // One status receives the answers of all three routines; it starts at "no network", so a
    // missing library ends the search at once.
    std::int16_t status = 2;
    int scans = 0;
    bool repeat = true;
    while (repeat) {
        CallSupport(status, [](nvx::wsp::Library& l) { return l.getNetInfo(); });
        if (status == 2) {
            repeat = false;
            continue;
        }
        ++scans;
        if (config) {
            for (const auto& adapter : config->Adapters()) {
                if (adapter->Excluded)
                    continue;
                // Status 0 marks the first working adapter in list order; excluded adapters are
                // never probed.
                CallSupport(status,
                            [&](nvx::wsp::Library& l) { return l.isConnectionUp(adapter->IPAddress); });
                if (status == 0) {
                    address = adapter->IPAddress;
                    break;
                }
            }
        }
        // Memory is released between scans and once more after the loop, so three failed scans
        // release three times.
        if (scans == kMaxLanScans || !address.empty())
            repeat = false;
        else
            CallSupport(status, [](nvx::wsp::Library& l) { return l.freeMemorySP(); });
    }
    // Runs on every exit from the loop, including the stop on status 2 before any scan.
    CallSupport(status, [](nvx::wsp::Library& l) { return l.freeMemorySP(); });
    if (config)
        config->Close();
    return address.empty() ? kNoWorkingAdapter : kReady;
}

std::int32_t Connection::DialUpProcedure(const std::string& entryName, std::string& address) {
    DialUp dialUp(entryName,
                  {[this](std::int32_t value) { RaiseProgress(value); }, [this] { return CancelRequested(); },
                   AskLogon},
                  {errorCode_, errorDescription_, keepConnected_});
    return dialUp.Run(address);
}

void Connection::CloseConnection(const std::string& ConnectionType, const std::string& PhoneBookEntry) {
    // Only dial-up links are hung up, and only when the procedure did not find one already up. The
    // first active link whose name equals the entry is hung up; if none matches, nothing happens.
    if (ConnectionType != "1" || keepConnected_)
        return;
    RasSession session;
    if (!session.Available())
        return;
    auto active = session.Connections();
    for (std::int32_t i = 0; i < active.Count(); ++i) {
        auto connection = active.Item(i);
        if (connection->EntryName() == PhoneBookEntry) {
            connection->HangUp();
            return;
        }
    }
}

// Example: dial-up code 678 with "No answer" gives "RAS : (678) No answer". The LAN text is fixed
// and ignores both code and text.
std::string ConnectionErrorText(const std::string& connectionType, std::int32_t code,
                                const std::string& text) {
    if (connectionType == "1")
        return "RAS : (" + std::to_string(code) + ") " + text;
    if (connectionType == "0")
        return "LAN : (-1) LAN Not Found";
    return {};
}

}  // namespace nvxwin

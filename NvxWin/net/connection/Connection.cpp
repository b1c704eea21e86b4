#include "nvxwin/net/Connection.h"

#include <chrono>

#include "nvx/ras/RasDialer.h"
#include "nvx/smtp/IPConfig.h"
#include "nvx/system/EventPump.h"
#include "nvx/wsp/Library.h"

namespace nvxwin {
namespace {

using nvx::ras::RasSession;
using std::chrono::milliseconds;

constexpr std::int32_t kStatusStillDialling = 10000;
constexpr int kMaxStillDiallingReplies = 10;
constexpr int kMaxLanScans = 3;

LogonPrompt& Prompt() {
    static LogonPrompt prompt;
    return prompt;
}

IPConfigFactory& Factory() {
    static IPConfigFactory factory;
    return factory;
}

LogonAnswer AskLogon(const nvx::ras::RasEntry& entry) {
    if (!Prompt())
        return {};
    return Prompt()(entry.EntryName(), entry.UserName(), entry.Password());
}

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

std::int32_t ProgressOfState(std::int32_t state) {
    switch (state) {
        case nvx::ras::RASCS_ConnectDevice:
            return 50;
        case nvx::ras::RASCS_Authenticate:
            return 60;
        case nvx::ras::RASCS_AuthNotify:
            return 80;
        case nvx::ras::RASCS_AuthProject:
            return 70;
        case nvx::ras::RASCS_Connected:
            return 90;
        default:
            return -1;
    }
}

bool WasAuthenticating(std::int32_t state) {
    return state == nvx::ras::RASCS_Authenticate || state == nvx::ras::RASCS_AuthNotify;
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
                CallSupport(status,
                            [&](nvx::wsp::Library& l) { return l.isConnectionUp(adapter->IPAddress); });
                if (status == 0) {
                    address = adapter->IPAddress;
                    break;
                }
            }
        }
        if (scans == kMaxLanScans || !address.empty())
            repeat = false;
        else
            CallSupport(status, [](nvx::wsp::Library& l) { return l.freeMemorySP(); });
    }
    CallSupport(status, [](nvx::wsp::Library& l) { return l.freeMemorySP(); });
    if (config)
        config->Close();
    return address.empty() ? kNoWorkingAdapter : kReady;
}

std::int32_t Connection::DialUpProcedure(const std::string& entryName, std::string& address) {
    RasSession session;  // once per call, also across a redial after a refused password
    bool prompted = false;
    int stillDiallingReplies = 0;
    std::int32_t lastState = nvx::ras::RASCS_OpenPort;
    std::string userName, password;
    bool userHeld = false;
    std::int32_t handle = 0;

    // The logon prompt; false when the user cancelled it.
    auto promptForCredentials = [&](const nvx::ras::RasEntry& entry) {
        const auto answer = AskLogon(entry);
        if (answer.Cancelled)
            return false;
        userName = answer.UserName;
        password = answer.Password;
        userHeld = true;
        prompted = true;
        return true;
    };
    auto hangUpDial = [&] {
        if (handle != 0)
            session.Connections().HangUp(handle);
        handle = 0;
    };

    for (;;) {  // one pass per dial; a refused password with a new one from the prompt redials
        if (session.Available()) {
            if (entryName.empty())
                return kNoPhonebookEntry;

            auto active = session.Connections();
            if (active.Count() >= 1) {
                address = active.Item(0)->IPAddress();
                keepConnected_ = true;
            }
            RaiseProgress(5);
            if (address.empty()) {
                std::shared_ptr<nvx::ras::RasEntry> entry;
                auto entries = session.Entries();
                for (std::int32_t i = 0; i < entries.Count() && !entry; ++i)
                    if (entries.Item(i)->EntryName() == entryName)
                        entry = entries.Item(i);
                RaiseProgress(10);
                if (entry) {
                    if (!userHeld) {
                        userName = entry->UserName();
                        password = entry->Password();
                        userHeld = !userName.empty();
                    }
                    if ((userName.empty() || password.empty()) && !prompted && !promptForCredentials(*entry))
                        return kCancelled;

                    RaiseProgress(15);
                    bool flag = true;
                    entry->Dial(flag, userName, password, handle);
                    RaiseProgress(20);
                    nvx::sys::Sleep(milliseconds(5000));
                    RaiseProgress(30);
                    if (handle == 0)
                        break;  // to the hang-up and -6
                    RaiseProgress(35);

                    bool redial = false;
                    for (;;) {
                        std::int32_t error = 0, state = 0;
                        std::string errorText;
                        session.Connections().GetConnectStatus(handle, error, state, errorText);
                        if (error == kStatusStillDialling) {
                            nvx::sys::Sleep(milliseconds(1000));
                            if (++stillDiallingReplies < kMaxStillDiallingReplies)
                                continue;
                        }
                        if (state != lastState) {
                            const bool authenticationFailed = (state == nvx::ras::RASCS_OpenPort ||
                                                               state == nvx::ras::RASCS_Disconnected) &&
                                                              WasAuthenticating(lastState);
                            // Remember the state before a redial too: otherwise the new dial's
                            // first "open port" would read as a second refused password.
                            lastState = state;
                            if (authenticationFailed) {
                                hangUpDial();
                                nvx::sys::Sleep(milliseconds(6000));
                                if (prompted) {
                                    errorDescription_ = "Invalid password";
                                    return kAuthenticationFailed;
                                }
                                if (!promptForCredentials(*entry))
                                    return kCancelled;
                                redial = true;
                                break;
                            }
                            if (const auto value = ProgressOfState(state); value >= 0)
                                RaiseProgress(value);
                        }
                        if (error != 0 && error != nvx::ras::kPending) {
                            errorCode_ = error;
                            errorDescription_ = errorText;
                            break;
                        }
                        if (state == nvx::ras::RASCS_Connected) {
                            if (auto first = session.Connections(0))
                                address = first->IPAddress();
                            break;
                        }
                        nvx::sys::PumpEvents();
                        if (CancelRequested()) {
                            hangUpDial();
                            return kCancelled;
                        }
                    }
                    if (redial)
                        continue;
                }
            }
        }
        break;
    }
    if (!address.empty())
        return kReady;
    hangUpDial();
    return kNotDialled;
}

void Connection::CloseConnection(const std::string& ConnectionType, const std::string& PhoneBookEntry) {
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

std::string ConnectionErrorText(const std::string& connectionType, std::int32_t code,
                                const std::string& text) {
    if (connectionType == "1")
        return "RAS : (" + std::to_string(code) + ") " + text;
    if (connectionType == "0")
        return "LAN : (-1) LAN Not Found";
    return {};
}

}  // namespace nvxwin

/*
 * Runs a dial-up procedure as passes over one RAS session. Each pass reuses an active link if one
 * is up. Otherwise it finds the named entry, completes the credentials, dials, and waits five
 * seconds. It then polls the status until the link connects, fails, is cancelled or reports a
 * refused password. Run repeats a pass only after a redial, and it turns a pass that finished
 * without an address into a hang-up and kNotDialled. The credentials, the prompted flag, the
 * still-dialling count and the last state are members, so they carry across a redial.
 */
#include "DialUp.h"

#include <chrono>

#include "nvx/system/EventPump.h"

namespace nvxwin {
namespace {

using std::chrono::milliseconds;

// This error code means the dial is still busy. It is tolerated for up to ten replies, one second
// apart.
constexpr std::int32_t kStatusStillDialling = 10000;
constexpr int kMaxStillDiallingReplies = 10;

// Returns the progress for a dial state, or -1 for a state that raises none; for example,
// Authenticate gives 60 and AuthProject gives 70.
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

DialUp::DialUp(std::string entryName, Hooks hooks, Findings findings)
    : entryName_(std::move(entryName)), hooks_(std::move(hooks)), findings_(findings) {}

// A Redial pass loops straight into a new pass, and a Finished pass leaves the result to the
// address.
std::int32_t DialUp::Run(std::string& address) {
    for (;;) {
        const PassEnd end = Pass(address);
        if (end.how == PassEnd::Result)
            return end.result;
        if (end.how == PassEnd::Finished)
            break;
    }
    if (!address.empty())
        return Connection::kReady;
    // A pass that finished without an address may still hold a dial handle, as after a status
    // error; it is hung up before kNotDialled.
    HangUpDial();
    return Connection::kNotDialled;
}

DialUp::PassEnd DialUp::Pass(std::string& address) {
    if (!session_.Available())
        return {PassEnd::Finished};
    if (entryName_.empty())
        return {PassEnd::Result, Connection::kNoPhonebookEntry};

    auto active = session_.Connections();
    // Any active link is reused, whatever its entry name, and marked to stay up after the action.
    if (active.Count() >= 1) {
        address = active.Item(0)->IPAddress();
        findings_.keepConnected = true;
    }
    hooks_.progress(5);
    if (!address.empty())
        return {PassEnd::Finished};

    const auto entry = FindEntry();
    hooks_.progress(10);
    if (!entry)
        return {PassEnd::Finished};
    if (!HoldCredentials(*entry))
        return {PassEnd::Result, Connection::kCancelled};

    hooks_.progress(15);
    bool flag = true;
    entry->Dial(flag, userName_, password_, handle_);
    hooks_.progress(20);
    // A fixed wait comes before the first status poll, and each redial waits again.
    nvx::sys::Sleep(milliseconds(5000));
    hooks_.progress(30);
    // The handle stays 0 when Dial gives none back, and the pass then finishes without an address.
    if (handle_ == 0)
        return {PassEnd::Finished};  // to the hang-up and kNotDialled
    hooks_.progress(35);
    return WatchDial(*entry, address);
}

std::shared_ptr<nvx::ras::RasEntry> DialUp::FindEntry() {
    auto entries = session_.Entries();
    for (std::int32_t i = 0; i < entries.Count(); ++i)
        if (entries.Item(i)->EntryName() == entryName_)
            return entries.Item(i);
    return nullptr;
}

// The entry's stored credentials, unless the user already typed some; the prompt when the
// user name or password is missing (once per procedure).
bool DialUp::HoldCredentials(const nvx::ras::RasEntry& entry) {
    if (!userHeld_) {
        userName_ = entry.UserName();
        password_ = entry.Password();
        userHeld_ = !userName_.empty();
    }
    // After one prompt no second prompt comes from here, so an empty answer is dialled as it
    // stands.
    if ((userName_.empty() || password_.empty()) && !prompted_)
        return PromptForCredentials(entry);
    return true;
}

bool DialUp::PromptForCredentials(const nvx::ras::RasEntry& entry) {
    const auto answer = hooks_.askLogon(entry);
    if (answer.Cancelled)
        return false;
    userName_ = answer.UserName;
    password_ = answer.Password;
    // Marking the answer as held keeps a later pass from replacing it with the entry's stored
    // values.
    userHeld_ = true;
    prompted_ = true;
    return true;
}

DialUp::PassEnd DialUp::WatchDial(const nvx::ras::RasEntry& entry, std::string& address) {
    for (;;) {
        std::int32_t error = 0, state = 0;
        std::string errorText;
        session_.Connections().GetConnectStatus(handle_, error, state, errorText);
        // Until the tenth still-dialling reply, the loop skips the rest, with no event pumping and
        // no cancel check. The tenth is then treated like any other error and ends the pass with
        // error code 10000. The count is a member, so it spans a redial too.
        if (error == kStatusStillDialling) {
            nvx::sys::Sleep(milliseconds(1000));
            if (++stillDiallingReplies_ < kMaxStillDiallingReplies)
                continue;
        }
        // The progress and refusal checks act only on a state change, so a repeated state raises
        // nothing twice.
        if (state != lastState_) {
            // A fall back to open port or disconnected right after an authenticate step counts as
            // a refused password.
            const bool authenticationFailed =
                (state == nvx::ras::RASCS_OpenPort || state == nvx::ras::RASCS_Disconnected) &&
                WasAuthenticating(lastState_);
            // Remember the state before a redial too: otherwise the new dial's first "open port"
            // would read as a second refused password.
            lastState_ = state;
            if (authenticationFailed)
                return AfterRefusedPassword(entry);
            if (const auto value = ProgressOfState(state); value >= 0)
                hooks_.progress(value);
        }
        // kPending is the normal in-progress code. Any other non-zero code is kept for ErrorCode
        // and ends the pass without an address, which Run turns into a hang-up and kNotDialled.
        if (error != 0 && error != nvx::ras::kPending) {
            findings_.errorCode = error;
            findings_.errorDescription = errorText;
            return {PassEnd::Finished};
        }
        if (state == nvx::ras::RASCS_Connected) {
            // The address comes from the session's first active connection; without one, the pass
            // finishes with no address.
            if (auto first = session_.Connections(0))
                address = first->IPAddress();
            return {PassEnd::Finished};
        }
        // Events are pumped and the cancel hook is asked once for each poll that did not end the
        // wait.
        nvx::sys::PumpEvents();
        if (hooks_.cancelRequested()) {
            HangUpDial();
            return {PassEnd::Result, Connection::kCancelled};
        }
    }
}

// A password the user typed is refused at once; a stored one gets one prompt and a redial.
DialUp::PassEnd DialUp::AfterRefusedPassword(const nvx::ras::RasEntry& entry) {
    HangUpDial();
    nvx::sys::Sleep(milliseconds(6000));
    // Example: the Home entry prompts for its empty password, so a refusal of that typed password
    // ends here with kAuthenticationFailed.
    if (prompted_) {
        findings_.errorDescription = "Invalid password";
        return {PassEnd::Result, Connection::kAuthenticationFailed};
    }
    if (!PromptForCredentials(entry))
        return {PassEnd::Result, Connection::kCancelled};
    return {PassEnd::Redial};
}

void DialUp::HangUpDial() {
    if (handle_ != 0)
        session_.Connections().HangUp(handle_);
    // The handle is cleared every time, so a second call does nothing and the next pass starts
    // from 0.
    handle_ = 0;
}

}  // namespace nvxwin

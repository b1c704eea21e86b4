/*
 * Runs a version check or a package download over a network connection and the engine wrapper, and
 * reduces every outcome to one result code, one description and progress on a 0..1000 scale. Open
 * resets the code, takes the settings, asks about cancelling and gets an address. Each call then
 * builds the engine wrapper and lets it replace its own program if needed before searching (and
 * downloading). The connection is closed afterwards, and Finish sets the cancel text and the final
 * 1000. The fields phase_ and updatingEngine_ choose the progress band: connection 0..500, engine
 * update 500..600, search 600..1000 (or 600..700 before a download), download 700..1000.
 */
#include "nvxwin/net/INVXWBIOS.h"

#include <cmath>
#include <exception>
#include <filesystem>
#include <system_error>

#include "nvx/files/FolderEntries.h"
#include "nvx/system/EventPump.h"
#include "nvxwin/net/Connection.h"
#include "nvxwin/net/EngineFolder.h"
#include "nvxwin/texts/Texts.h"

namespace nvxwin {
namespace {

namespace fs = std::filesystem;

constexpr int kUnknownText = txt::kMsgUnknown;

// The fetched copy's folder holds only what the engine put there: its files go, then the folder.
void RemoveFetchedFolder(const fs::path& newEngine) {
    // Errors are ignored and subfolders are skipped. If a subfolder remains, the final folder
    // removal fails quietly and the folder stays.
    std::error_code ignored;
    const fs::path folder = newEngine.parent_path();
    for (const auto& entry : nvx::files::FolderEntries(folder, ignored))
        if (!entry.is_directory(ignored))
            fs::remove(entry.path(), ignored);
    fs::remove(folder, ignored);
}

}  // namespace

void INVXWBIOS::RaiseProgress(double value) {
    // Rounded to the nearest integer; nothing happens without a handler.
    if (Progress)
        Progress(static_cast<std::int32_t>(std::lround(value)));
}

bool INVXWBIOS::AskCancel() {
    bool cancel = false;
    // Without a handler the answer is always "do not cancel".
    if (QueryAction)
        QueryAction(cancel);
    return cancel;
}

void INVXWBIOS::OnConnectionProgress(std::int32_t percent) {
    // The connection's 0..100 maps to 0..500, so 40 % gives 200.
    RaiseProgress(percent * 5.0);
}

void INVXWBIOS::OnBrainProgress(std::int32_t percent) {
    // Examples at 50 %: engine update 550, SEARCH 800, DOWNLOAD 850. SEARCH_DOWNLOAD at 100 %
    // gives 700. Any other phase, including the empty one before CreateBrain sets phase_, holds at
    // 600.
    if (updatingEngine_)
        RaiseProgress(500.0 + percent);
    else if (phase_ == "SEARCH")
        RaiseProgress(600.0 + 4.0 * percent);
    else if (phase_ == "SEARCH_DOWNLOAD")
        RaiseProgress(600.0 + percent);
    else if (phase_ == "DOWNLOAD")
        RaiseProgress(700.0 + 3.0 * percent);
    else
        RaiseProgress(600.0);
}

bool INVXWBIOS::Open(const VaultNetwork* pNetworkInfo, std::string& address) {
    errorCode_ = kSuccess;
    RaiseProgress(0);
    // A null pointer keeps the current network settings.
    if (pNetworkInfo)
        networkInformation_ = *pNetworkInfo;
    // A cancel here ends the call before any connection is made, so progress is just 0 and then
    // 1000 from Finish.
    if (AskCancel()) {
        errorCode_ = kCancelled;
        return false;
    }

    ipConnection_ = std::make_unique<Connection>();
    // The handler is looked up at question time, so a later change of QueryAction still applies.
    ipConnection_->QueryAction = [this](bool& cancel) {
        if (QueryAction)
            QueryAction(cancel);
    };
    ipConnection_->Progress = [this](std::int32_t percent) { OnConnectionProgress(percent); };
    const auto& type = networkInformation_.ConnectionType();
    const std::int32_t result = ipConnection_->GetConnection(type, networkInformation_.Phonebook(), address);
    // Only connection types "0" and "1" set the description, and they set it on success as well.
    if (type == "0" || type == "1")
        errorDescription_ =
            ConnectionErrorText(type, ipConnection_->ErrorCode(), ipConnection_->ErrorDescription());
    // A negative result becomes the call's code, and the connection is dropped so that Close does
    // nothing.
    if (result < 0) {
        errorCode_ = result;
        ipConnection_.reset();
        return false;
    }
    return true;
}

void INVXWBIOS::CreateBrain(const std::string& address, const char* phase) {
    brain_ = std::make_unique<INVXWBrain>();
    brain_->QueryAction = [this](bool& cancel) {
        if (QueryAction)
            QueryAction(cancel);
    };
    brain_->progress = [this](std::int32_t percent) { OnBrainProgress(percent); };
    brain_->BrainInit(address);
    // This is set after BrainInit, so progress during BrainInit still uses the previous phase.
    phase_ = phase;
}

void INVXWBIOS::Close() {
    if (!ipConnection_)
        return;
    ipConnection_->CloseConnection(networkInformation_.ConnectionType(), networkInformation_.Phonebook());
    ipConnection_.reset();
}

bool INVXWBIOS::Finish() {
    // A cancel from any stage gets this same text. Progress always ends at 1000, and only code 0
    // counts as success.
    if (errorCode_ == kCancelled)
        errorDescription_ = "(-2) User cancelled";
    RaiseProgress(1000);
    return errorCode_ == kSuccess;
}

bool INVXWBIOS::GetVersion(const VaultNetwork* pNetworkInfo, std::int32_t& pkgType) {
    std::string address;
    if (Open(pNetworkInfo, address)) {
        CreateBrain(address, "SEARCH");
        bool searched = false;
        // When no update is needed, the check already carries the search answer and sets searched,
        // which Search then receives.
        const bool checked = CheckEngineUpdate(address, searched, pkgType);
        if (!checked || brain_->ErrorCode() != 0 || !brain_->Search(searched, pkgType)) {
            // A failed check is judged by its own code; otherwise the engine's code decides. The
            // branches run in order: cancel, then an engine replacement that already recorded its
            // reason, then "not available" (-100), then -200 with the engine's text.
            const std::int32_t failure = checked ? brain_->ErrorCode() : errorCode_;
            if (failure == kCancelled) {
                errorCode_ = kCancelled;
            } else if (!checked && errorCode_ == kEngineFailed) {
                // the engine could not be replaced: its reason is already recorded
            } else if (brain_->ErrorCode() == kNotAvailable) {
                errorCode_ = kNotAvailable;
            } else {
                errorCode_ = kEngineFailed;
                errorDescription_ = brain_->ErrorDescription();
            }
        } else {
            newVersion_ = brain_->WebVersion();
            newVersionSize_ = brain_->WebVersionSize();
            // An empty size from the engine is shown as the "unknown" text.
            if (newVersionSize_.empty())
                newVersionSize_ = LoadText(kUnknownText);
            errorCode_ = kSuccess;
        }
        // The wrapper is released here, so Brain() is null after GetVersion.
        brain_.reset();
        Close();
    }
    return Finish();
}

bool INVXWBIOS::Download(const VaultNetwork* pNetworkInfo, std::int32_t& pkgType) {
    std::string address;
    if (Open(pNetworkInfo, address)) {
        CreateBrain(address, "SEARCH_DOWNLOAD");
        bool searched = false;
        // Every failure past the connection is the engine's, except a cancel and a "nothing
        // available" answered by the search.
        const auto engineFailed = [this] {
            errorCode_ = kEngineFailed;
            errorDescription_ = brain_->ErrorDescription();
        };
        if (!CheckEngineUpdate(address, searched, pkgType)) {
            // A check failure already marked -2 or -200 keeps its code. Any other failure, such as
            // an exception passed to RuntimeError with the code still 0, becomes -200 with the
            // engine's text.
            if (errorCode_ != kCancelled && errorCode_ != kEngineFailed)
                engineFailed();
        } else if (brain_->ErrorCode() != 0 || !brain_->Search(searched, pkgType)) {
            errorCode_ = brain_->ErrorCode();
            // Only cancel (-2) and "not available" (-100) from the search keep their codes.
            if (errorCode_ != kCancelled && errorCode_ != kNotAvailable)
                engineFailed();
        } else {
            newVersion_ = brain_->WebVersion();
            newVersionSize_ = brain_->WebVersionSize();
            // Switching the phase moves download progress into the 700..1000 band.
            phase_ = "DOWNLOAD";
            if (brain_->Download()) {
                errorCode_ = kSuccess;
            } else {
                errorCode_ = brain_->ErrorCode();
                // Here even a -100 from the download itself becomes -200, because only a cancel
                // keeps its code.
                if (errorCode_ != kCancelled)
                    engineFailed();
            }
        }
        // The wrapper is kept, so the caller can still read the installer command line through
        // Brain().
        Close();
    }
    return Finish();
}

bool INVXWBIOS::CheckEngineUpdate(const std::string& address, bool& pSearched, std::int32_t pkgType) {
    updatingEngine_ = true;
    try {
        // When no update is needed, the engine's code and text are copied and the band flag is
        // cleared. The caller then checks that code before searching.
        if (!brain_->NeedsUpdate(pkgType)) {
            errorCode_ = brain_->ErrorCode();
            errorDescription_ = brain_->ErrorDescription();
            pSearched = true;
            updatingEngine_ = false;
            return true;
        }
        // The engine is unloaded before its program file is swapped; ReplaceEngine loads it again
        // and reinitialises it with the same address.
        brain_->UnloadSynapse();
        if (!ReplaceEngine(address))
            return false;
    } catch (const std::exception& error) {
        if (RuntimeError)
            RuntimeError(error.what());
        return false;
    }
    updatingEngine_ = false;
    return true;
}

bool INVXWBIOS::ReplaceEngine(const std::string& address) {
    const fs::path engine = brain_->BrainPath();
    const fs::path newEngine = brain_->NewBrainPath();
    // The new program takes the old one's name in one rename (a running program's file may be
    // replaced): whatever fails, one whole engine stays, and a failure is reported at once.
    try {
        // Only filesystem_error is caught here; other exceptions reach the handler in
        // CheckEngineUpdate.
        CopyEngineProgram(newEngine, engine);
    } catch (const fs::filesystem_error& failure) {
        RemoveFetchedFolder(newEngine);
        errorCode_ = kEngineFailed;
        errorDescription_ = std::string("The search engine could not be updated: ") + failure.what();
        return false;
    }
    // The fetched folder goes on both paths, so only the engine program remains beside it.
    RemoveFetchedFolder(newEngine);
    brain_->LoadSynapse();
    brain_->BrainInit(address);
    return true;
}

}  // namespace nvxwin

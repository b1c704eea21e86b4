#pragma once
// One web transfer of a package for this machine: only ask which version the update server has
// (GetVersion) or also download it into the Vault (Download). Package type 0 is a BIOS image,
// 1 an update of the diagnostics package. Each call opens the network path, drives the engine
// (letting it replace itself first when it fetched a newer copy of itself) and closes the path
// again. Progress runs from 0 to 1000; the cancel question is passed through.
#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "nvxwin/net/Connection.h"
#include "nvxwin/net/INVXWBrain.h"
#include "nvxwin/vault/VaultNetwork.h"

namespace nvxwin {

class INVXWBIOS {
public:
    static constexpr std::int32_t kSuccess = 0;
    static constexpr std::int32_t kCancelled = -2;
    static constexpr std::int32_t kNotAvailable = -100;
    static constexpr std::int32_t kEngineFailed = -200;

    std::function<void(bool& Cancel)> QueryAction;
    std::function<void(std::int32_t ProgressStatus)> Progress;
    // An unexpected error while the engine replaces itself: the window shows the description in
    // a message box with an OK button. Without a handler it is only reported through the result.
    std::function<void(const std::string& description)> RuntimeError;

    // Both return True when ErrorCode is 0. A passed settings object becomes NetworkInformation.
    bool GetVersion(const VaultNetwork* pNetworkInfo, std::int32_t& pkgType);
    bool Download(const VaultNetwork* pNetworkInfo, std::int32_t& pkgType);

    // Read-only properties: assignments are accepted and ignored.
    std::int32_t ErrorCode() const { return errorCode_; }
    void ErrorCode(std::int32_t) {}
    const std::string& ErrorDescription() const { return errorDescription_; }
    void ErrorDescription(const std::string&) {}
    const std::string& NewVersion() const { return newVersion_; }
    void NewVersion(const std::string&) {}
    const std::string& NewVersionSize() const { return newVersionSize_; }
    void NewVersionSize(const std::string&) {}

    const VaultNetwork& NetworkInformation() const { return networkInformation_; }
    void NetworkInformation(const VaultNetwork& value) { networkInformation_ = value; }

    // The engine wrapper of the current call: released at the end of GetVersion, kept after
    // Download so that the caller can read its installer command line. Null when none.
    INVXWBrain* Brain() const { return brain_.get(); }

private:
    // Shared opening of both calls; false when the call already ended (cancel or no path).
    bool Open(const VaultNetwork* pNetworkInfo, std::string& address);
    void Close();
    bool Finish();
    void CreateBrain(const std::string& address, const char* phase);
    bool CheckEngineUpdate(const std::string& address, bool& pSearched, std::int32_t pkgType);
    bool ReplaceEngine(const std::string& address);
    void OnConnectionProgress(std::int32_t percent);
    void OnBrainProgress(std::int32_t percent);
    void RaiseProgress(double value);
    bool AskCancel();

    std::int32_t errorCode_ = 0;
    std::string errorDescription_;
    std::string newVersion_;
    std::string newVersionSize_;
    VaultNetwork networkInformation_;
    std::unique_ptr<INVXWBrain> brain_;
    std::unique_ptr<Connection> ipConnection_;
    std::string phase_;
    bool updatingEngine_ = false;
};

}  // namespace nvxwin

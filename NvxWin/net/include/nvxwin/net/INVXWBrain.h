#pragma once
// INVXWBrain wraps one instance of the search-and-download engine `Synapse` (its own program,
// started as a child): it turns each engine action into a blocking call that waits for the
// engine's "finished" event while the user interface stays alive and cancellable, and reads the
// engine's answer into version, size, engine paths and the installer command line.
//
// On Linux the engine program is "<folder>/Synapse": BrainPath is F + "/Synapse" and NewBrainPath
// F + "/" + S + "/Synapse" for the folder F and sub-folder S that the engine reports. Paths and
// commands from the engine are checked before they are used (EnginePaths.h); one that fails the
// check ends the action with ErrorCode -1 and a text saying why, as does an engine that refuses a
// command ("error") or stays silent far longer than a working engine does.
#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "nvxwin/net/SynapseEngine.h"

namespace nvxwin {

class INVXWBrain {
public:
    INVXWBrain();   // starts the engine (LoadSynapse)
    ~INVXWBrain();  // ends it (UnloadSynapse)
    INVXWBrain(const INVXWBrain&) = delete;
    INVXWBrain& operator=(const INVXWBrain&) = delete;

    // Events. QueryAction is raised on every pass of a wait; setting Cancel aborts the engine's
    // action. progress carries the engine's percent (0 to 100) unchanged.
    std::function<void(bool& Cancel)> QueryAction;
    std::function<void(int32_t lPerc)> progress;

    // Starts the engine program of the engine folder (EngineFolder.h), unless one runs already.
    void LoadSynapse();
    // Ends the engine; its program file may then be replaced.
    void UnloadSynapse();

    // Hands the engine the local IP address of the connection.
    void BrainInit(const std::string& address);
    // The engine's check: True when it fetched a newer copy of itself (BrainPath, NewBrainPath set).
    // False otherwise; the check's search result, -100 or the error is then in the properties.
    bool NeedsUpdate(int32_t& pkgType);
    // True when ErrorCode is 0. With pSearched True the check's result is used: progress(100) is
    // raised once and the engine is not asked.
    bool Search(bool pSearched, int32_t& pkgType);
    // Downloads what the last search found; True when ErrorCode is 0.
    bool Download();

    // Read-only properties: assignments are accepted and ignored.
    int32_t ErrorCode() const { return errorCode_; }
    void ErrorCode(int32_t) {}
    const std::string& ErrorDescription() const { return errorDescription_; }
    void ErrorDescription(const std::string&) {}
    const std::string& BrainPath() const { return brainPath_; }
    void BrainPath(const std::string&) {}
    const std::string& NewBrainPath() const { return newBrainPath_; }
    void NewBrainPath(const std::string&) {}
    const std::string& WebVersion() const { return webVersion_; }
    void WebVersion(const std::string&) {}
    const std::string& WebVersionSize() const { return webVersionSize_; }
    void WebVersionSize(const std::string&) {}

    // Read/write properties.
    const std::string& NvxUpdateCommandLine() const { return nvxUpdateCommandLine_; }
    void NvxUpdateCommandLine(const std::string& value) { nvxUpdateCommandLine_ = value; }
    int32_t PackageType() const { return packageType_; }
    void PackageType(int32_t value) { packageType_ = value; }

private:
    std::string MakeQuery(int32_t pkgType);
    void StartAction(const char* action, const nvx::synapse::Message& command);
    void WaitForEngine();
    // One yield of a wait: the engine's events, then the program's own.
    void YieldToEngine();
    // True when the engine has said nothing for longer than a working engine ever does.
    bool EngineSilentTooLong() const;
    void OnEngineMessage(const nvx::synapse::Message& message);
    void OnFinished(int32_t status, const std::string& text);
    void SetVersionAndSize(const std::string& text);
    void SetEnginePaths(const std::string& text);
    void RemoveFetchedCopy(const std::string& text);
    void Fail(const std::string& text);

    std::unique_ptr<SynapseEngine> brain_;  // the engine instance, between Load and Unload
    std::string engineFolder_;              // the folder the engine was started from
    std::string startError_;                // why the engine could not be started
    std::string currentAction_;             // "CHECKUPDATE", "SEARCH", "DOWNLOAD" or empty
    std::string query_;                     // the answer to MakeQuery
    bool queryAnswered_ = false;
    std::string refusal_;  // the engine's "error" answer to the last command, if any
    std::chrono::steady_clock::time_point lastHeard_;  // when the engine last said anything

    int32_t errorCode_ = 0;
    std::string errorDescription_;
    std::string brainPath_;
    std::string newBrainPath_;
    std::string webVersion_;
    std::string webVersionSize_;
    std::string nvxUpdateCommandLine_;
    int32_t packageType_ = 0;
};

}  // namespace nvxwin

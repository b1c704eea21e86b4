#include "nvxwin/net/INVXWBrain.h"

#include <charconv>
#include <chrono>
#include <cstdlib>
#include <filesystem>

#include "nvx/system/EventPump.h"
#include "nvx/system/Locale.h"
#include "nvx/system/Paths.h"
#include "nvx/system/TempFiles.h"
#include "nvxwin/net/EngineFolder.h"
#include "nvxwin/net/EnginePaths.h"

namespace nvxwin {
namespace {

using nvx::synapse::Message;

// Each pass of a wait blocks this long on the engine's output at most, so no wait spins.
constexpr std::chrono::milliseconds kYield(20);

// How long an engine may stay silent before a wait gives up on it. The engine reports progress as
// a transfer moves and fails a transfer that receives nothing for a minute, so only an engine that
// is stuck stays silent this long ($NVX_ENGINE_SILENCE_SECONDS changes it).
std::chrono::seconds SilenceLimit() {
    const char* text = std::getenv("NVX_ENGINE_SILENCE_SECONDS");
    const long seconds = text ? std::strtol(text, nullptr, 10) : 0;
    return std::chrono::seconds(seconds > 0 ? seconds : 300);
}

std::optional<int32_t> ParseInt(const std::string& text) {
    int32_t value = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (text.empty() || error != std::errc() || end != text.data() + text.size())
        return std::nullopt;
    return value;
}

// A size that reads wholly as a number: digits with at most one decimal point, blanks around.
std::optional<double> ParseSize(const std::string& text) {
    const auto first = text.find_first_not_of(' '), last = text.find_last_not_of(' ');
    if (first == std::string::npos)
        return std::nullopt;
    const std::string number = text.substr(first, last - first + 1);
    bool digit = false, point = false;
    for (char c : number) {
        if (c >= '0' && c <= '9') {
            digit = true;
        } else if (c == '.' && !point) {
            point = true;
        } else {
            return std::nullopt;
        }
    }
    if (!digit)
        return std::nullopt;
    return std::strtod(number.c_str(), nullptr);
}

// Splits at the first ">"; false when there is none.
bool SplitAtArrow(const std::string& text, std::string& before, std::string& after) {
    const auto arrow = text.find('>');
    if (arrow == std::string::npos)
        return false;
    before = text.substr(0, arrow);
    after = text.substr(arrow + 1);
    return true;
}

}  // namespace

INVXWBrain::INVXWBrain() {
    LoadSynapse();
}

INVXWBrain::~INVXWBrain() {
    UnloadSynapse();
}

void INVXWBrain::LoadSynapse() {
    if (brain_)
        return;
    const std::string programFolder = nvx::sys::ProgramFolder();
    const EngineFolder home = PrepareEngineFolder(programFolder);
    engineFolder_ = home.folder;
    startError_.clear();
    if (!home.problem.empty()) {
        startError_ = "Cannot prepare the search engine's folder: " + home.problem;
        return;
    }
    // The engine may run outside the program folder; it names the installer found there.
    brain_ = SynapseEngine::Start(engineFolder_ + "/" + kEngineProgram, startError_,
                                  {{"NVX_BIN_DIR", programFolder}});
}

void INVXWBrain::UnloadSynapse() {
    brain_.reset();
}

void INVXWBrain::BrainInit(const std::string& address) {
    // An engine that cannot take it has ended: its silence ends the next action with the reason.
    if (brain_)
        static_cast<void>(brain_->Send({"Init", {address}}));
}

bool INVXWBrain::NeedsUpdate(int32_t& pkgType) {
    StartAction("CHECKUPDATE", {"StartSearch", {MakeQuery(pkgType)}});
    if (errorCode_ == 1) {
        errorCode_ = 0;
        return true;
    }
    return false;
}

bool INVXWBrain::Search(bool pSearched, int32_t& pkgType) {
    if (pSearched) {
        if (progress)
            progress(100);
        return true;
    }
    StartAction("SEARCH", {"StartSearch", {MakeQuery(pkgType)}});
    return errorCode_ == 0;
}

bool INVXWBrain::Download() {
    StartAction("DOWNLOAD", {"StartDownload", {}});
    return errorCode_ == 0;
}

std::string INVXWBrain::MakeQuery(int32_t pkgType) {
    queryAnswered_ = false;
    query_.clear();
    refusal_.clear();
    if (!brain_ || !brain_->Send({"MakeQuery", {std::to_string(pkgType)}}))
        return {};
    // The engine answers at once; events already on their way are handled as they come.
    lastHeard_ = std::chrono::steady_clock::now();
    while (!queryAnswered_ && refusal_.empty() && !EngineSilentTooLong() && brain_ &&
           brain_->Poll(kYield, [this](const Message& m) { OnEngineMessage(m); }))
        nvx::sys::PumpEvents();
    return query_;
}

void INVXWBrain::StartAction(const char* action, const Message& command) {
    currentAction_ = action;
    refusal_.clear();
    if (!brain_) {
        OnFinished(-1, startError_.empty() ? "The search engine is not running" : startError_);
        return;
    }
    if (!brain_->Send(command)) {
        OnFinished(-1, "The search engine stopped taking commands");
        return;
    }
    WaitForEngine();
}

bool INVXWBrain::EngineSilentTooLong() const {
    return std::chrono::steady_clock::now() - lastHeard_ > SilenceLimit();
}

void INVXWBrain::WaitForEngine() {
    lastHeard_ = std::chrono::steady_clock::now();
    while (!currentAction_.empty()) {
        if (!refusal_.empty()) {
            OnFinished(-1, "The search engine refused the command: " + refusal_);
            break;
        }
        if (EngineSilentTooLong()) {
            OnFinished(-1, "The search engine has not answered for " +
                               std::to_string(SilenceLimit().count()) + " seconds");
            break;
        }
        bool cancel = false;
        if (QueryAction)
            QueryAction(cancel);
        if (cancel && brain_)
            static_cast<void>(brain_->Send({"Abort", {}}));  // an engine gone stays silent: reported below
        YieldToEngine();
    }
}

void INVXWBrain::YieldToEngine() {
    const bool running = brain_ && brain_->Poll(kYield, [this](const Message& m) { OnEngineMessage(m); });
    nvx::sys::PumpEvents();
    // An engine that has gone never answers: end the wait rather than wait forever.
    if (!running && !currentAction_.empty())
        OnFinished(-1, "The search engine ended before it answered");
}

void INVXWBrain::OnEngineMessage(const Message& message) {
    lastHeard_ = std::chrono::steady_clock::now();
    if (message.verb == "error") {
        refusal_ = message.Arg(0);
    } else if (message.verb == "query") {
        query_ = message.Arg(0);
        queryAnswered_ = true;
    } else if (message.verb == "progress") {
        if (const auto percent = ParseInt(message.Arg(0)); percent && progress)
            progress(*percent);
    } else if (message.verb == "finished") {
        const auto status = ParseInt(message.Arg(0));
        if (status) {
            OnFinished(*status, message.Arg(1));
        } else {
            OnFinished(-1, "The search engine answered with an unreadable status: " + message.Arg(0));
        }
    }
}

void INVXWBrain::OnFinished(int32_t status, const std::string& text) {
    if (currentAction_.empty())
        return;  // a late answer to an action already over
    errorCode_ = status;
    if (status == -1) {
        errorDescription_ = text;
    } else if (status == 2) {
        errorCode_ = -100;
    } else if (currentAction_ == "CHECKUPDATE") {
        if (status == 0)
            SetVersionAndSize(text);
        if (status == 1)
            SetEnginePaths(text);
    } else if (currentAction_ == "SEARCH") {
        if (status == 0)
            SetVersionAndSize(text);
        if (status == 1) {
            errorDescription_ = "Auto update cyclic";
            RemoveFetchedCopy(text);
        }
    } else if (currentAction_ == "DOWNLOAD" && status == 0) {
        // Empty text (a BIOS image) names nothing to run; anything else must be our installer.
        const std::string problem =
            text.empty() ? std::string()
                         : CheckInstallerCommand(text, nvx::sys::ProgramFolder(), nvx::sys::TempPath());
        if (problem.empty()) {
            nvxUpdateCommandLine_ = text;
        } else {
            Fail(problem);
        }
    }
    currentAction_.clear();
}

void INVXWBrain::Fail(const std::string& text) {
    errorCode_ = -1;
    errorDescription_ = text;
}

void INVXWBrain::SetVersionAndSize(const std::string& text) {
    std::string version, size;
    if (!SplitAtArrow(text, version, size)) {
        webVersion_ = text;
        return;
    }
    webVersion_ = version;
    const auto bytes = ParseSize(size);
    webVersionSize_ = bytes && *bytes != 0 ? nvx::sys::FormatGroupedNumber(*bytes / 1024.0, 2) : size;
}

void INVXWBrain::SetEnginePaths(const std::string& text) {
    std::string folder, subFolder;
    if (!SplitAtArrow(text, folder, subFolder)) {
        Fail("Invalid Brain path");
        return;
    }
    if (const std::string problem = CheckFetchedEngine(engineFolder_, folder, subFolder); !problem.empty()) {
        Fail(problem);
        return;
    }
    newBrainPath_ = folder + "/" + subFolder + "/" + kEngineProgram;
    brainPath_ = folder + "/" + kEngineProgram;
}

void INVXWBrain::RemoveFetchedCopy(const std::string& text) {
    std::string folder, subFolder;
    if (!SplitAtArrow(text, folder, subFolder))
        return;
    if (const std::string problem = CheckEngineSubFolder(engineFolder_, folder, subFolder);
        !problem.empty()) {
        Fail(problem);
        return;
    }
    // Every file of the folder, then the folder; links are removed, never followed. Errors ignored.
    namespace fs = std::filesystem;
    const fs::path copy = fs::path(folder) / subFolder;
    std::error_code ignored;
    for (fs::directory_iterator it(copy, ignored), end; !ignored && it != end; it.increment(ignored))
        if (!it->is_directory(ignored) || it->is_symlink(ignored))
            fs::remove(it->path(), ignored);
    fs::remove(copy, ignored);
}

}  // namespace nvxwin

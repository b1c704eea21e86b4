#pragma once
// The privileged operations of Norvex, as both front ends ask for them: read the machine's
// status, the support ticket and the connection options; save the comments and the options; send
// the ticket; check the web for versions; download and install updates. `LocalBackend` does them
// in this process on the core (root, no service); the service's client asks `nvxd` for them over
// the system bus. Texts in and out are UTF-8; the Vault's Latin-1 stays behind the interface.
//
// A request that cannot be done throws `Refusal`, and nothing has changed. Long work (a job)
// reports its steps and progress through `JobEvents`, asks `cancelled` at its safe points and
// ends with a `JobResult`, never with an exception.
#include <functional>
#include <map>
#include <nlohmann/json.hpp>
#include <stdexcept>
#include <string>

namespace nvxwin::usecases {

// Why a request was refused. The service sends each as its own D-Bus error name
// (com.quorvan_miradex.Norvex1.Error.<name>, see RefusalName).
enum class RefusalKind {
    InvalidArgument,  // a value the rules refuse; the text names it
    NotAuthorized,    // polkit said no
    Changed,          // the file changed since the client read it
    NoTicket,         // the Vault holds no support ticket
    NoPartition,      // no utility partition on this machine
    Failed,           // the write or the read failed; the text says why
};

struct Refusal : std::runtime_error {
    Refusal(RefusalKind kind, const std::string& text) : std::runtime_error(text), kind(kind) {}
    RefusalKind kind;
};

// "InvalidArgument", ... and back; FromRefusalName gives Failed for a name it does not know.
const char* RefusalName(RefusalKind kind);
RefusalKind FromRefusalName(const std::string& name);

using Fields = std::map<std::string, std::string>;

// What a read gives: the value and the version of the file it came from, which a save names.
template <typename T>
struct Versioned {
    T value;
    std::string version;
};

// The end of a job, with the exit codes of `nvx`: 0 done, 1 failed, 3 not available,
// 5 cancelled. `fields` are the versions the job left (the package's, the BIOS's).
struct JobResult {
    int code = 1;
    std::string text;
    Fields fields;
};
enum JobCode : int { kJobDone = 0, kJobFailed = 1, kJobNotAvailable = 3, kJobCancelled = 5 };

struct JobEvents {
    std::function<void(const std::string& step)> step = [](const std::string&) {};
    std::function<void(int permille)> progress = [](int) {};
    // The size in bytes of what the rest of the step transfers (for a rate).
    std::function<void(double bytes)> transferSize = [](double) {};
    // A message the window would show in a box while the job goes on.
    std::function<void(const std::string& text)> note = [](const std::string&) {};
    std::function<bool()> cancelled = [] { return false; };
};

// The comment fields and option keys, as `nvx` and the service name them.
inline constexpr const char* kCommentKeys[] = {"os",      "components", "applications",
                                               "symptom", "occurs",     "other"};
inline constexpr const char* kOptionKeys[] = {"connection",  "proxy",  "port",      "dialup-entry",
                                              "smtp-server", "sender", "recipient", "url"};

// Which web check or update.
enum class UpdateKind { BIOS, Package };

// What runs off-line at the next start of the computer.
enum class OfflineRun {
    SupportTicket,  // the diagnostics refresh the support ticket
    BIOSFlash,      // the BIOS image waiting in the Vault is flashed
};

// Before a BIOS flash: whether the Vault holds an image that can be flashed, and the question
// the user confirms (the model's flash requirements), in the caller's language.
struct FlashPlan {
    bool canUpdate = false;
    std::string confirmation;
};

class Backend {
public:
    virtual ~Backend() = default;

    // The machine, the Vault, the versions and the connection options, as `nvx status --json`
    // gives them.
    virtual nlohmann::json Status() = 0;
    // The support ticket as the viewer shows it.
    virtual Versioned<std::string> Ticket() = 0;
    // Sets the given comment fields (kCommentKeys) when the ticket is still at `version`; gives
    // the new version.
    virtual std::string SaveComments(const Fields& fields, const std::string& version) = 0;
    // The connection options (kOptionKeys).
    virtual Versioned<Fields> Options() = 0;
    // Changes the given options when they are still at `version`; gives them as saved.
    virtual Versioned<Fields> SaveOptions(const Fields& changes, const std::string& version) = 0;

    // Jobs.
    virtual JobResult SendTicket(JobEvents& events) = 0;
    // The web's version (none newer: kJobNotAvailable); fields "vault", "web", "web_size" and
    // for the BIOS "installed".
    virtual JobResult CheckVersion(UpdateKind kind, JobEvents& events) = 0;
    // The newest BIOS image into the Vault.
    virtual JobResult DownloadBIOS(JobEvents& events) = 0;
    // The newest package downloaded and installed into the Vault. Once the installer has started
    // it runs to its end: a cancel after that point is too late.
    virtual JobResult UpdatePackage(JobEvents& events) = 0;

    // The versions of `kind` as the Vault and the machine hold them ("installed" for the BIOS,
    // "vault", "web", "web_size"): what the information windows show without a web check.
    virtual Fields Versions(UpdateKind kind) = 0;
    // Whether the BIOS image in the Vault can be flashed, and the flash confirmation.
    virtual FlashPlan BIOSFlashPlan() = 0;
    // True on the maker's notebooks when a BIOS administrator password is set: the off-line run
    // must then be given it.
    virtual bool BIOSPasswordNeeded() = 0;
    // Schedules `run` in the Vault. On the maker's notebooks `biosPassword` (UTF-8; empty when
    // none is set) is checked first: refused, nothing is scheduled and the job fails with
    // "Invalid Password.". A password with characters outside Latin-1 (what the firmware takes)
    // is refused before the job: Refusal{InvalidArgument}. `clearBIOSSettings` only with
    // BIOSFlash. Field "scheduled" is "true" once scheduled.
    virtual JobResult ScheduleOfflineRun(OfflineRun run, bool clearBIOSSettings,
                                         const std::string& biosPassword, JobEvents& events) = 0;
    // Asks the computer to restart; Refusal{Failed} when the restart command fails. The RunOnce
    // entry that brings the program back is the client's to write first (WriteRunOnceEntry), in
    // the user's own hive.
    virtual void Restart() = 0;
};

}  // namespace nvxwin::usecases

/*
 * Decides which folder serves as the Vault. DiscoverVault takes the first of FindCandidates. It
 * reuses a mount listed in mountinfo, or else mounts the candidate through the Mounter in a
 * per-process folder under mountFolder. A DiscoveredVault unmounts and removes only a folder it
 * mounted itself. AutoVaultFolder keeps one discovery in a process-wide state behind a mutex and
 * repeats it only when the options differ. SetAutoMounter and SetAutoLog take effect at the next
 * discovery, and ForgetAutoVault drops the kept Vault, which unmounts it.
 */
#include "nvx/partition/VaultDiscovery.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <iostream>
#include <mutex>

#include "nvx/partition/MountTable.h"
#include "nvx/partition/Probe.h"

namespace nvx::partition {
namespace {

// Gives "none" for an empty list, so the messages never end in an empty list.
std::string Join(const std::vector<std::string>& items) {
    std::string text;
    for (const auto& item : items) text += (text.empty() ? "" : ", ") + item;
    return text.empty() ? "none" : text;
}

// Our folder for mounts: created root-only, or refused when someone else could have placed or
// changed it (a link, another owner, writable by others).
bool PrepareFolder(const std::string& folder, std::string& error) {
    // EEXIST is accepted here and the existing entry is checked below. lstat does not follow a
    // symbolic link, so a link fails the S_ISDIR test.
    if (::mkdir(folder.c_str(), 0700) != 0 && errno != EEXIST) {
        error = folder + ": " + std::strerror(errno);
        return false;
    }
    struct stat info {};
    if (::lstat(folder.c_str(), &info) != 0) {
        error = folder + ": " + std::strerror(errno);
        return false;
    }
    // 022 is the group-write and other-write bits. The folder must also belong to the effective
    // user.
    if (!S_ISDIR(info.st_mode) || info.st_uid != ::geteuid() || (info.st_mode & 022) != 0) {
        error = folder + ": not a private folder of ours";
        return false;
    }
    return true;
}

// program_invocation_short_name is glibc's program name without its path.
void DefaultLog(const std::string& line) {
    std::cerr << program_invocation_short_name << ": " << line << "\n";
}

}  // namespace

DiscoveredVault::DiscoveredVault(std::string folder, std::shared_ptr<Mounter> mounter, bool mountedByUs,
                                 LogLine log)
    : folder_(std::move(folder)),
      mounter_(std::move(mounter)),
      mountedByUs_(mountedByUs),
      log_(std::move(log)) {}

// A Vault found already mounted is left alone. When the unmount fails, the folder is kept because
// something is still mounted on it, and the rmdir result is not checked.
DiscoveredVault::~DiscoveredVault() {
    if (!mountedByUs_)
        return;
    std::string error;
    if (!mounter_->Unmount(folder_, error)) {
        log_("vault: cannot unmount " + folder_ + ": " + error);
        return;
    }
    ::rmdir(folder_.c_str());
    log_("vault: unmounted " + folder_);
}

std::unique_ptr<DiscoveredVault> DiscoverVault(const DiscoveryOptions& options,
                                               std::shared_ptr<Mounter> mounter, const LogLine& log) {
    // Empty disks means probe every whole disk that sysfs lists.
    const auto disks = options.disks.empty() ? WholeDisks() : options.disks;
    std::vector<std::string> skipped;
    const auto candidates = FindCandidates(disks, options.label, &skipped);
    if (candidates.empty()) {
        log("vault: no utility partition (a FAT file system labelled " + options.label +
            " or an MBR partition of type 0x12) on " + Join(disks) +
            (skipped.empty() ? "" : "; could not read " + Join(skipped)));
        return nullptr;
    }
    // The front is a label match whenever there is one, because FindCandidates puts label matches
    // first.
    const Candidate& chosen = candidates.front();
    std::vector<std::string> others;
    for (size_t i = 1; i < candidates.size(); ++i) others.push_back(candidates[i].Describe());
    log("vault: using " + chosen.Describe() +
        (chosen.byLabel ? ", found by its label" : ", found by its type") +
        (others.empty() ? "" : "; also found " + Join(others)));

    // An existing mount belongs to someone else, so mountedByUs is false and it is never unmounted
    // here.
    if (auto mountPoint = FindMountPoint(chosen, options.mountinfo)) {
        log("vault: " + chosen.source + " is mounted at " + *mountPoint);
        return std::make_unique<DiscoveredVault>(*mountPoint, std::move(mounter), false, log);
    }
    std::string error;
    // The process id in the name, for example /run/nvxwin/vault.1234, gives each process its own
    // mount folder.
    const std::string target = options.mountFolder + "/vault." + std::to_string(::getpid());
    // The parent is checked before the child, and the child is not created when the parent fails.
    if (!PrepareFolder(options.mountFolder, error) || !PrepareFolder(target, error)) {
        log("vault: cannot mount " + chosen.source + ": " + error);
        return nullptr;
    }
    // On failure the just-made empty folder is removed, so no folder is left behind.
    if (!mounter->Mount(chosen, target, error)) {
        ::rmdir(target.c_str());
        log("vault: cannot mount " + chosen.source + " at " + target + ": " + error);
        return nullptr;
    }
    log("vault: mounted " + chosen.source + " at " + target);
    return std::make_unique<DiscoveredVault>(target, std::move(mounter), true, log);
}

namespace {

struct AutoState {
    std::mutex mutex;
    bool tried = false;
    DiscoveryOptions options;
    std::unique_ptr<DiscoveredVault> found;
    std::shared_ptr<Mounter> mounter;
    std::string mountFolder;  // a test's, instead of the options'
    LogLine log;
    std::string problem;  // the last line logged by a discovery that found nothing
};

AutoState& State() {
    // Being a function-local static, it is built on first use.
    static AutoState state;  // destroyed at exit, which unmounts what we mounted
    return state;
}

// Compares all four fields, so a change in any of them causes a new discovery.
bool Same(const DiscoveryOptions& a, const DiscoveryOptions& b) {
    return a.label == b.label && a.disks == b.disks && a.mountinfo == b.mountinfo &&
           a.mountFolder == b.mountFolder;
}

}  // namespace

std::optional<std::string> AutoVaultFolder(const DiscoveryOptions& given) {
    auto& state = State();
    std::lock_guard lock(state.mutex);
    // Works on a copy so that a test's mount folder replaces the given one before the comparison,
    // and the stored options include the override.
    DiscoveryOptions options = given;
    if (!state.mountFolder.empty())
        options.mountFolder = state.mountFolder;
    if (!state.tried || !Same(state.options, options)) {
        // Resetting first unmounts the old Vault before the new discovery, so the same partition
        // can be mounted again.
        state.found.reset();
        if (!state.mounter)
            state.mounter = MakeLibmountMounter();
        // The found Vault keeps the log for its unmount: nothing here may be captured by reference.
        auto last = std::make_shared<std::string>();
        state.found =
            DiscoverVault(options, state.mounter,
                          [last, log = state.log ? state.log : LogLine(DefaultLog)](const std::string& line) {
                              *last = line;
                              log(line);
                          });
        // rfind(..., 0) tests only for a prefix. "vault: cannot mount x" becomes "cannot mount x",
        // and a line without the prefix is kept whole.
        state.problem = state.found ? "" : last->substr(last->rfind("vault: ", 0) == 0 ? 7 : 0);
        state.options = options;
        state.tried = true;
    }
    // A failed discovery is kept as well and is not retried until the options change or
    // ForgetAutoVault runs.
    if (!state.found)
        return std::nullopt;
    return state.found->folder();
}

std::string AutoVaultProblem() {
    std::lock_guard lock(State().mutex);
    return State().problem;
}

// The Vault already found keeps the mounter it was given. Only the next discovery uses the new
// one.
void SetAutoMounter(std::shared_ptr<Mounter> mounter, std::string mountFolder) {
    std::lock_guard lock(State().mutex);
    State().mounter = std::move(mounter);
    State().mountFolder = std::move(mountFolder);
}

void SetAutoLog(LogLine log) {
    std::lock_guard lock(State().mutex);
    State().log = std::move(log);
}

// The mounter, log and options are kept, and the next AutoVaultFolder discovers again.
void ForgetAutoVault() {
    auto& state = State();
    std::lock_guard lock(state.mutex);
    state.found.reset();
    state.tried = false;
    state.problem.clear();
}

}  // namespace nvx::partition

/*
 * Drives pppd as the dial-up backend. Entries come from the peer files and the secrets files;
 * active connections come from pppd's pid files and the interfaces' IPv4 addresses. Dial spawns
 * pppd and returns its pid as the handle. GetConnectStatus reaps that child without blocking and
 * caches its exit code, so a dial must be polled through the object that started it.
 */
#include "nvx/ras/PppdBackend.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <ifaddrs.h>
#include <netinet/in.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>

#include "nvx/files/FolderEntries.h"
#include "nvx/files/UniqueFd.h"
#include "nvx/platform/Settings.h"
#include "nvx/process/PipeWrite.h"
#include "nvx/process/Spawn.h"

namespace nvx::ras {

const char* const kStoredSecretMark = "\x01stored\x01";

namespace {

namespace fs = std::filesystem;

// Strips one pair of enclosing quotes per word, so user "alice" gives {user, alice}; a quoted
// value containing spaces stays split.
std::vector<std::string> Words(const std::string& line) {
    std::vector<std::string> words;
    std::istringstream in(line);
    for (std::string word; in >> word;) {
        if (word.size() >= 2 && word.front() == '"' && word.back() == '"')
            word = word.substr(1, word.size() - 2);
        words.push_back(word);
    }
    return words;
}

// The first uncommented line whose first word is user gives the name; empty when there is none or
// the file cannot be read.
std::string UserOption(const fs::path& peerFile) {
    std::ifstream in(peerFile);
    for (std::string line; std::getline(in, line);) {
        const auto words = Words(line.substr(0, line.find('#')));
        if (words.size() >= 2 && words[0] == "user")
            return words[1];
    }
    return {};
}

// True when a secrets file holds a line for `user` that serves `entry` (or any server).
bool HasSecret(const fs::path& secretsFile, const std::string& user) {
    std::ifstream in(secretsFile);
    for (std::string line; std::getline(in, line);) {
        const auto words = Words(line.substr(0, line.find('#')));
        // Only the first column is compared; a line needs at least three columns to count.
        if (words.size() >= 3 && words[0] == user)
            return true;
    }
    return false;
}

std::string IPv4Of(const std::string& interfaceName) {
    ifaddrs* list = nullptr;
    if (getifaddrs(&list) != 0)
        return {};
    std::string address;
    // Stops at the interface's first IPv4 address; empty when it has none or the list cannot be
    // read.
    for (ifaddrs* it = list; it && address.empty(); it = it->ifa_next) {
        if (!it->ifa_addr || it->ifa_addr->sa_family != AF_INET || interfaceName != it->ifa_name)
            continue;
        char text[INET_ADDRSTRLEN] = {};
        inet_ntop(AF_INET, &reinterpret_cast<const sockaddr_in*>(it->ifa_addr)->sin_addr, text, sizeof text);
        address = text;
    }
    freeifaddrs(list);
    return address;
}

// pppd's ppp-<linkname>.pid: the pid on the first line, the interface on the second.
bool ReadLinkFile(const fs::path& file, std::int32_t& pid, std::string& interfaceName) {
    std::ifstream in(file);
    std::string pidLine;
    if (!std::getline(in, pidLine) || !std::getline(in, interfaceName))
        return false;
    try {
        pid = std::stoi(pidLine);
    } catch (...) {
        return false;
    }
    // Zero and negative values are refused because kill with them addresses process groups, not
    // one pppd.
    return pid > 0;
}

}  // namespace

RasStatus StatusOfPppdExit(int exitCode) {
    // pppd's exit codes (its manual's list) as the dial-up error numbers and texts that users of
    // dial-up networking know. Only 19 means our own password was refused.
    struct Meaning {
        std::int32_t error;
        const char* text;
    };
    static const std::map<int, Meaning> kMeanings = {
        {0, {629, "The connection was closed by the remote computer."}},
        {1, {651, "The modem (or other connecting device) has reported an error."}},
        {2, {720, "The dial-up entry has an option that pppd does not accept."}},
        {3, {5, "Dialling needs administrator rights."}},
        {4, {651, "This system's kernel does not support PPP."}},
        {5, {631, "The connection was closed by the user."}},
        {6, {633, "The modem (or other connecting device) is already in use (its port is locked)."}},
        {7, {633, "The modem (or other connecting device) could not be opened."}},
        {8, {678, "The remote computer did not respond (the connect script failed)."}},
        {9, {651, "The connecting program of the dial-up entry could not be run."}},
        {10, {734, "The PPP link control protocol was terminated."}},
        {11, {645, "The remote computer failed to authenticate itself."}},
        {12, {629, "The connection was closed because it was idle."}},
        {13, {629, "The connection was closed because its time limit was reached."}},
        {14, {651, "The remote computer called back; no call-back is expected."}},
        {15,
         {718,
          "The connection was terminated because the remote computer did not respond in a timely manner."}},
        {16, {628, "The modem hung up."}},
        {17, {737, "Loopback detected."}},
        {18,
         {692,
          "There was a hardware failure in the modem (or other connecting device): its init script failed."}},
        {19, {691, "Access was denied because the user name or password is not valid."}},
    };
    // For example, exit 19 gives 691 with the access-denied text, and an unlisted code such as 42
    // falls back to 651 with the code in the text.
    if (const auto known = kMeanings.find(exitCode); known != kMeanings.end())
        return {known->second.error, RASCS_Disconnected, known->second.text};
    return {651, RASCS_Disconnected,
            "The modem (or other connecting device) has reported an error (pppd exit code " +
                std::to_string(exitCode) + ")."};
}

PppdBackend::PppdBackend(PppdPaths paths) : paths_(std::move(paths)) {}

PppdBackend::~PppdBackend() {
    // Reaps, without blocking, started pppd processes that have ended but were never reaped by a
    // status poll.
    for (const auto& [pid, entry] : dials_)
        if (!exitStatus_.count(pid))
            waitpid(pid, nullptr, WNOHANG);
}

std::string PppdBackend::PeersDir() const {
    // An empty configured path reloads the settings at every call.
    return paths_.peersDir.empty() ? platform::LoadSettings().peersDir : paths_.peersDir;
}

bool PppdBackend::Available() {
    std::error_code error;
    return access(paths_.pppd.c_str(), X_OK) == 0 && fs::is_directory(PeersDir(), error);
}

bool PppdBackend::IsEntry(const std::string& name) const {
    std::error_code error;
    // Refusing empty names, dot names and any slash keeps the entry a plain file inside the peers
    // folder; "../peers/work" is refused.
    return !name.empty() && name != "." && name != ".." && name.find('/') == std::string::npos &&
           fs::is_regular_file(fs::path(PeersDir()) / name, error);
}

std::vector<RasEntryInfo> PppdBackend::Entries() {
    std::vector<RasEntryInfo> entries;
    std::error_code error;
    const fs::path peers = PeersDir();
    for (const auto& file : nvx::files::FolderEntries(peers, error)) {
        if (!file.is_regular_file(error))
            continue;
        RasEntryInfo info;
        info.name = file.path().filename().string();
        info.userName = UserOption(file.path());
        // The secrets files sit beside the peers folder: peers at /x/ppp/peers are checked against
        // /x/ppp/pap-secrets and chap-secrets. A match only sets the mark; the secret is never
        // read.
        if (!info.userName.empty() && (HasSecret(peers.parent_path() / "pap-secrets", info.userName) ||
                                       HasSecret(peers.parent_path() / "chap-secrets", info.userName)))
            info.password = kStoredSecretMark;
        entries.push_back(std::move(info));
    }
    std::sort(entries.begin(), entries.end(), [](const auto& a, const auto& b) { return a.name < b.name; });
    return entries;
}

std::vector<RasActiveConnection> PppdBackend::ActiveConnections() {
    std::vector<RasActiveConnection> active;
    std::error_code error;
    for (const auto& file : nvx::files::FolderEntries(paths_.runDir, error)) {
        const std::string name = file.path().filename().string();
        if (name.rfind("ppp-", 0) != 0 || file.path().extension() != ".pid")
            continue;
        std::int32_t pid = 0;
        std::string interfaceName;
        if (!ReadLinkFile(file.path(), pid, interfaceName) || kill(pid, 0) != 0)
            continue;
        const std::string address = IPv4Of(interfaceName);
        if (address.empty())
            continue;
        // Cutting the four-letter prefix and suffix gives the link name: ppp-work.pid has size 12,
        // so substr(4, 4) yields work.
        active.push_back({name.substr(4, name.size() - 8), address, pid});
    }
    return active;
}

std::int32_t PppdBackend::Dial(const std::string& entry, const std::string& userName,
                               const std::string& password) {
    if (!Available() || !IsEntry(entry))
        return 0;
    // linkname makes pppd write ppp-ENTRY.pid, the file GetConnectStatus reads; nodetach keeps
    // pppd our child so its exit code can be reaped.
    std::vector<std::string> args = {paths_.pppd, "call", entry, "linkname", entry, "nodetach"};
    if (!userName.empty())
        args.insert(args.end(), {"user", userName});
    // An empty password and the stored-secret mark both leave pppd to its secrets files; only a
    // typed password opens the pipe.
    const bool typedPassword = !password.empty() && password != kStoredSecretMark;
    nvx::process::SpawnOptions options;
    nvx::files::UniqueFd passwordReading, passwordWriting;
    if (typedPassword) {
        if (nvx::files::MakePipe(passwordReading, passwordWriting) != 0)
            return 0;
        args.insert(args.end(), {"plugin", "passwordfd.so", "passwordfd", "3"});
        // The reading end becomes descriptor 3 in pppd, the number given to passwordfd.
        options.descriptors = {{3, passwordReading.get()}};
    }
    pid_t pid = 0;
    const int rc = nvx::process::Spawn(args, options, pid);
    // Closing our reading end before writing makes the write fail once pppd ends, instead of
    // waiting for a reader. The write comes after the spawn because a password larger than the
    // pipe holds blocks until pppd reads it.
    if (typedPassword) {
        passwordReading.reset();  // pppd's copy is the only one left
        // pppd may end without reading the password; that must not end this program.
        if (rc == 0)
            (void)nvx::process::WriteWithoutSigpipe(passwordWriting.get(), password);
    }
    if (rc != 0)
        return 0;
    dials_[pid] = entry;
    return pid;
}

RasStatus PppdBackend::GetConnectStatus(std::int32_t handle) {
    const auto dial = dials_.find(handle);
    if (dial == dials_.end())
        return {6, RASCS_Disconnected, "The handle is not a dial of this program."};
    if (!exitStatus_.count(handle)) {
        int status = 0;
        // A child can be reaped only once, so its exit code is kept. A pppd ended by a signal is
        // recorded as 5, which reads as closed by the user.
        if (waitpid(handle, &status, WNOHANG) == handle)
            exitStatus_[handle] = WIFEXITED(status) ? WEXITSTATUS(status) : 5;
    }
    if (const auto ended = exitStatus_.find(handle); ended != exitStatus_.end()) {
        // A refused password reads as authentication, then the link going down: the moment the
        // caller takes as "ask the user again". Every other end is an error with its own text.
        if (ended->second == kPppdAuthenticationFailed && !announcedAuthentication_.count(handle)) {
            // The authenticating reply appears once; the next poll reports 691 and disconnected.
            announcedAuthentication_.insert(handle);
            return {kPending, RASCS_Authenticate, ""};
        }
        return StatusOfPppdExit(ended->second);
    }
    std::int32_t pid = 0;
    std::string interfaceName;
    // The pid file is found by the entry's link name; connected needs it and an IPv4 address on
    // the interface it names.
    if (ReadLinkFile(fs::path(paths_.runDir) / ("ppp-" + dial->second + ".pid"), pid, interfaceName) &&
        !IPv4Of(interfaceName).empty())
        return {0, RASCS_Connected, ""};
    // pppd does not tell its phases apart from outside: until the link has an address it is
    // connecting. Only its exit code says whether authentication was what failed.
    return {kPending, RASCS_ConnectDevice, ""};
}

void PppdBackend::HangUp(std::int32_t handle) {
    // Only a pppd that this program started or that runs a dial-up link may be stopped.
    bool ours = dials_.count(handle) && !exitStatus_.count(handle);
    for (const auto& connection : ActiveConnections()) ours |= connection.handle == handle;
    // handle > 0 matters because kill with 0 or a negative pid signals process groups.
    if (ours && handle > 0)
        kill(handle, SIGTERM);
}

}  // namespace nvx::ras

#pragma once
// For tests: runs a scenario in a child process whose Vault folder is a real small file system
// (a tmpfs in a private mount namespace) that is full or read-only, so that the system's own
// ENOSPC and EROFS reach the code under test. The files of the Vault are copied in first; the
// real folder is never changed. Without mount namespaces (a container that forbids them) the
// scenario does not run and the caller skips.
#include <fcntl.h>
#include <sched.h>
#include <sys/mount.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <optional>
#include <sstream>
#include <string>

namespace nvx::qmvault {

enum class VaultState { Full, ReadOnly };

namespace detail {

inline bool WriteProcFile(const char* path, const std::string& text) {
    std::ofstream file(path);
    file << text;
    return static_cast<bool>(file.flush());
}

// A mount namespace of our own: as root directly, otherwise as root of a new user namespace.
inline bool PrivateMountNamespace() {
    const uid_t uid = ::geteuid();
    const gid_t gid = ::getegid();
    if (uid != 0) {
        if (::unshare(CLONE_NEWUSER | CLONE_NEWNS) != 0)
            return false;
        WriteProcFile("/proc/self/setgroups", "deny");
        if (!WriteProcFile("/proc/self/uid_map", "0 " + std::to_string(uid) + " 1\n") ||
            !WriteProcFile("/proc/self/gid_map", "0 " + std::to_string(gid) + " 1\n"))
            return false;
    } else if (::unshare(CLONE_NEWNS) != 0) {
        return false;
    }
    return ::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) == 0;
}

// Fills a file system's space until it refuses more; new (empty) files can still be made, as
// on a FAT partition with free directory entries and no free clusters.
inline void FillUp(const std::filesystem::path& folder) {
    const int fd = ::open((folder / "filler").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    const std::string block(512, 'f');
    while (fd >= 0 && ::write(fd, block.data(), block.size()) > 0) {
    }
    if (fd >= 0)
        ::close(fd);
}

}  // namespace detail

// Runs `prepare`, then `scenario` in a child process; gives the scenario's text, or nothing when
// `prepare` failed or the child did not end normally.
inline std::optional<std::string> InChild(const std::function<bool()>& prepare,
                                          const std::function<std::string()>& scenario) {
    int report[2];
    if (::pipe(report) != 0)
        return std::nullopt;
    const pid_t pid = ::fork();
    if (pid < 0)
        return std::nullopt;
    if (pid == 0) {
        ::close(report[0]);
        if (!prepare())
            ::_exit(77);
        const std::string text = scenario();
        (void)!::write(report[1], text.data(), text.size());
        ::_exit(0);
    }
    ::close(report[1]);
    std::string text;
    char chunk[4096];
    for (ssize_t n; (n = ::read(report[0], chunk, sizeof chunk)) > 0;)
        text.append(chunk, static_cast<size_t>(n));
    ::close(report[0]);
    int status = 0;
    ::waitpid(pid, &status, 0);
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0)
        return std::nullopt;
    return text;
}

// Runs `scenario` in a child whose `vault` folder is a fresh small tmpfs holding the same files,
// then full or read-only. Gives what the scenario returned, or nothing when the child could not
// make its mount (the test then skips). The scenario must not use GoogleTest assertions: it
// reports in its text, which the parent checks.
inline std::optional<std::string> InVaultThatIs(VaultState state, const std::filesystem::path& vault,
                                                const std::function<std::string()>& scenario) {
    const auto prepare = [&] {
        std::map<std::string, std::string> files;
        for (const auto& entry : std::filesystem::directory_iterator(vault)) {
            if (!entry.is_regular_file())
                continue;
            std::ifstream in(entry.path(), std::ios::binary);
            std::ostringstream bytes;
            bytes << in.rdbuf();
            files[entry.path().filename().string()] = bytes.str();
        }
        if (!detail::PrivateMountNamespace() ||
            ::mount("nvx-test", vault.c_str(), "tmpfs", 0, "size=256k,nr_inodes=64,mode=755") != 0)
            return false;
        for (const auto& [name, bytes] : files) std::ofstream(vault / name, std::ios::binary) << bytes;
        if (state == VaultState::Full) {
            detail::FillUp(vault);
            return true;
        }
        return ::mount(nullptr, vault.c_str(), nullptr, MS_REMOUNT | MS_RDONLY, nullptr) == 0;
    };
    return InChild(prepare, scenario);
}

// Runs `scenario` in a child that may write files of at most `bytes` bytes (RLIMIT_FSIZE): a
// write past that fails with EFBIG, as on a disk with no room for that file.
inline std::optional<std::string> WithFileSizeLimit(rlim_t bytes,
                                                    const std::function<std::string()>& scenario) {
    const auto prepare = [bytes] {
        std::signal(SIGXFSZ, SIG_IGN);  // a failed write, not a killed process
        const rlimit limit{bytes, bytes};
        return ::setrlimit(RLIMIT_FSIZE, &limit) == 0;
    };
    return InChild(prepare, scenario);
}

}  // namespace nvx::qmvault

#pragma once
// Makes a test's Vault folder unwritable the way a user meets it, for as long as the object lives:
//   Full     - a small tmpfs over the folder holding a copy of its files and filled up, so every
//              write ends with "No space left on device"; without mount rights, a file-size limit
//              on this process (writes fail with "File too large").
//   ReadOnly - a read-only bind mount of the folder onto itself; without mount rights, the
//              folder's mode (which only stops a user that is not root).
// Either way the folder's own files come back unchanged afterwards: the mounts lie over them.
#include <sys/mount.h>
#include <sys/resource.h>
#include <unistd.h>

#include <csignal>
#include <filesystem>
#include <fstream>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

namespace nvxwin::testing {

class UnwritableVault {
public:
    enum Kind { Full, ReadOnly };

    UnwritableVault(std::filesystem::path folder, Kind kind) : folder_(std::move(folder)) {
        if (kind == Full ? MountFull() : MountReadOnly())
            return;
        if (kind == Full) {
            LimitFileSize();
        } else if (::geteuid() != 0) {
            std::filesystem::permissions(
                folder_, std::filesystem::perms::owner_read | std::filesystem::perms::owner_exec);
            how_ = "mode 0500";
        }
    }
    ~UnwritableVault() {
        if (mounted_)
            ::umount2(folder_.c_str(), MNT_DETACH);
        if (how_ == "mode 0500")
            std::filesystem::permissions(folder_, std::filesystem::perms::owner_all);
        if (limited_) {
            ::setrlimit(RLIMIT_FSIZE, &oldLimit_);
            std::signal(SIGXFSZ, oldHandler_);
        }
    }
    UnwritableVault(const UnwritableVault&) = delete;
    UnwritableVault& operator=(const UnwritableVault&) = delete;

    // How the condition was made ("tmpfs", "file-size limit", "read-only bind", "mode 0500"), or
    // empty when it could not be made here (root without mount rights asked for ReadOnly).
    const std::string& How() const { return how_; }

private:
    bool MountFull() {
        std::vector<std::pair<std::filesystem::path, std::string>> files;
        std::size_t total = 0;
        for (const auto& entry : std::filesystem::recursive_directory_iterator(folder_)) {
            if (!entry.is_regular_file())
                continue;
            std::ifstream in(entry.path(), std::ios::binary);
            files.emplace_back(std::filesystem::relative(entry.path(), folder_),
                               std::string(std::istreambuf_iterator<char>(in), {}));
            total += files.back().second.size() + 4096;  // a block at least each
        }
        // Room for the copies; the filler takes the rest.
        const std::string options = "size=" + std::to_string(total + 256 * 1024) + ",mode=0700";
        if (::mount("nvx-test-vault", folder_.c_str(), "tmpfs", MS_NOSUID | MS_NODEV, options.c_str()) != 0)
            return false;
        mounted_ = true;
        for (const auto& [name, bytes] : files) {
            std::filesystem::create_directories((folder_ / name).parent_path());
            std::ofstream copy(folder_ / name, std::ios::binary);
            if (!(copy << bytes) || !copy.flush())
                throw std::runtime_error("the full Vault has no room for its own files");
        }
        // Fill what is left; the filler lies in a folder no Vault name reaches by accident.
        std::filesystem::create_directories(folder_ / "filler");
        std::ofstream filler(folder_ / "filler" / "space", std::ios::binary);
        const std::string block(4096, 'x');
        while (filler.write(block.data(), static_cast<std::streamsize>(block.size())) && filler.flush()) {
        }
        how_ = "tmpfs";
        return true;
    }

    bool MountReadOnly() {
        if (::mount(folder_.c_str(), folder_.c_str(), nullptr, MS_BIND, nullptr) != 0)
            return false;
        mounted_ = true;
        if (::mount(nullptr, folder_.c_str(), nullptr, MS_REMOUNT | MS_BIND | MS_RDONLY, nullptr) != 0)
            return false;
        how_ = "read-only bind";
        return true;
    }

    // Files already in the folder stay readable; any file written now beyond the limit fails.
    void LimitFileSize() {
        ::getrlimit(RLIMIT_FSIZE, &oldLimit_);
        oldHandler_ = std::signal(SIGXFSZ, SIG_IGN);
        rlimit small = oldLimit_;
        small.rlim_cur = 64;
        ::setrlimit(RLIMIT_FSIZE, &small);
        limited_ = true;
        how_ = "file-size limit";
    }

    std::filesystem::path folder_;
    std::string how_;
    bool mounted_ = false;
    bool limited_ = false;
    rlimit oldLimit_{};
    void (*oldHandler_)(int) = SIG_DFL;
};

// The condition for as long as the result lives; null when it cannot be made here (a read-only
// Vault for root without mount rights, where a folder's mode stops nothing).
inline std::shared_ptr<UnwritableVault> MakeUnwritable(const std::filesystem::path& folder,
                                                       UnwritableVault::Kind kind) {
    auto vault = std::make_shared<UnwritableVault>(folder, kind);
    return vault->How().empty() ? nullptr : vault;
}

}  // namespace nvxwin::testing

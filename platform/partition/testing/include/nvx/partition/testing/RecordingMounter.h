#pragma once
// A mounter for tests that cannot mount: it answers as the kernel would (the target must be an
// existing folder, a second mount of one target is busy, a failure can be asked for), shows the
// file system's files in the target, and records what it was asked to do.
#include <sys/stat.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <map>
#include <string>
#include <vector>

#include "nvx/partition/Mounter.h"

namespace nvx::partition::test {

class RecordingMounter final : public Mounter {
public:
    std::string failWith;                      // when set, every Mount fails with this reason
    std::map<std::string, std::string> files;  // what the mounted file system holds: name, bytes
    std::vector<Candidate> mounted;
    std::vector<std::string> targets;
    std::vector<std::string> unmounted;

    bool Mount(const Candidate& candidate, const std::string& target, std::string& error) override {
        if (!failWith.empty()) {
            error = failWith;
            return false;
        }
        std::error_code code;
        if (!std::filesystem::is_directory(target, code)) {
            error = "mount point does not exist";
            return false;
        }
        if (std::find(targets.begin(), targets.end(), target) != targets.end()) {
            error = "target is busy";
            return false;
        }
        for (const auto& [name, bytes] : files) std::ofstream(target + "/" + name, std::ios::binary) << bytes;
        mounted.push_back(candidate);
        targets.push_back(target);
        return true;
    }

    bool Unmount(const std::string& target, std::string& error) override {
        const auto it = std::find(targets.begin(), targets.end(), target);
        if (it == targets.end()) {
            error = "not mounted";
            return false;
        }
        targets.erase(it);
        unmounted.push_back(target);
        return true;
    }
};

}  // namespace nvx::partition::test

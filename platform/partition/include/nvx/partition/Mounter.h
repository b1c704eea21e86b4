#pragma once
// Mounting the utility partition when nobody has: the seam between the discovery and the kernel.
#include <memory>
#include <string>

#include "nvx/partition/Candidate.h"

namespace nvx::partition {

class Mounter {
public:
    virtual ~Mounter() = default;
    // Mounts the candidate's FAT file system on the existing folder `target`. False with the
    // reason in `error` when it cannot.
    virtual bool Mount(const Candidate& candidate, const std::string& target, std::string& error) = 0;
    // Unmounts what Mount put on `target`; false with the reason when it cannot.
    virtual bool Unmount(const std::string& target, std::string& error) = 0;
};

// The real one: libmount, type vfat, nosuid, nodev and noexec; a file system inside an image file
// goes through a loop device with its offset and size.
std::unique_ptr<Mounter> MakeLibmountMounter();

}  // namespace nvx::partition

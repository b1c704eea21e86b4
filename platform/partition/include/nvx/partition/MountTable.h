#pragma once
// Where a candidate is mounted already, from the kernel's mount table read by libmount.
#include <optional>
#include <string>

#include "nvx/partition/Candidate.h"

namespace nvx::partition {

// The mount point of the candidate's file system in the table (mountinfo format), matched by its
// device number, or by its source when it has none; nothing when it is not mounted.
std::optional<std::string> FindMountPoint(const Candidate& candidate,
                                          const std::string& mountinfo = "/proc/self/mountinfo");

}  // namespace nvx::partition

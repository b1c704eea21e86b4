#pragma once
// Finding the utility partition on the machine's disks with libblkid: a FAT file system carrying
// the Vault's label, or an MBR partition of the type that makers give such partitions (0x12).
#include <string>
#include <vector>

#include "nvx/partition/Candidate.h"

namespace nvx::partition {

// The MBR partition type of maker utility and diagnostics partitions.
inline constexpr int kUtilityPartitionType = 0x12;

// The whole disks the kernel lists in `sysClassBlock` (partitions, empty devices and RAM disks
// left out), as /dev paths, sorted by name.
std::vector<std::string> WholeDisks(const std::string& sysClassBlock = "/sys/class/block");

// Every partition (or whole-disk file system) of `disks` that matches: the label compared without
// regard to case, or the MBR type. Label matches come first, each group in the disks' order and
// then by partition number. A disk that cannot be read is skipped, with its reason in `skipped`.
std::vector<Candidate> FindCandidates(const std::vector<std::string>& disks, const std::string& label,
                                      std::vector<std::string>* skipped = nullptr);

}  // namespace nvx::partition

#pragma once
// A partition that may be the utility partition: where it lies and why it was picked.
#include <sys/types.h>

#include <cstdint>
#include <string>

namespace nvx::partition {

struct Candidate {
    std::string disk;          // the whole disk (or disk image) that holds it
    std::string source;        // what to mount: the partition's device, else the disk itself
    std::uint64_t offset = 0;  // bytes from the start of `source` to the file system
    std::uint64_t size = 0;    // bytes of the file system's partition; 0: to the end of `source`
    dev_t devno = 0;           // the partition's block device number; 0 when it has none (an image)
    int number = 0;            // partition number, 0 for a file system on the whole disk
    std::string label;         // the FAT label, as libblkid reads it
    int mbrType = 0;           // the MBR partition type, 0 when not an MBR partition
    bool byLabel = false;      // the label matched (else only the type 0x12 did)

    // "/dev/sda3 (label QMVAULT, type 0x12)", for the log.
    std::string Describe() const;
};

}  // namespace nvx::partition

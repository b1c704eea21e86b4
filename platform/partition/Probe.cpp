/*
 * Finds the disks and partitions that may hold the Vault. WholeDisks turns the kernel's block list
 * into /dev paths. FindCandidates opens each disk read-only and hands the descriptor to ProbeDisk.
 * ProbeDisk reads the partition table with libblkid, maps each partition to its kernel device
 * through sysfs, and asks ProbeFileSystem for the FAT type and label found in that partition's
 * byte range. A partition is kept when its label matches or its MBR type is kUtilityPartitionType,
 * and label matches are then moved to the front.
 */
#include "nvx/partition/Probe.h"

#include <blkid.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <memory>
#include <optional>

#include "nvx/files/FolderEntries.h"
#include "nvx/files/UniqueFd.h"

namespace nvx::partition {
namespace fs = std::filesystem;
namespace {

// Turns libblkid's sector counts into bytes: a partition starting at sector 2048 lies at offset
// 2048 * 512 = 1048576.
constexpr std::uint64_t kSector = 512;  // libblkid gives partition places in 512-byte sectors

struct ProbeDeleter {
    void operator()(blkid_struct_probe* probe) const { blkid_free_probe(probe); }
};
using ProbePtr = std::unique_ptr<blkid_struct_probe, ProbeDeleter>;

// Returns only the first line, without its newline. A missing or unreadable file gives an empty
// string, so the callers' comparisons simply fail.
std::string ReadLine(const fs::path& path) {
    std::ifstream in(path);
    std::string line;
    std::getline(in, line);
    return line;
}

// Compares lengths first, so "qmvault" matches "QMVAULT" but "QMVAULT1" does not. The cast to
// unsigned char keeps std::tolower defined for bytes above 127.
bool SameIgnoringCase(const std::string& a, const std::string& b) {
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
               return std::tolower(static_cast<unsigned char>(x)) ==
                      std::tolower(static_cast<unsigned char>(y));
           });
}

struct FileSystem {
    std::string type;
    std::string label;
};

// The file system in [offset, offset + size) of the open disk, when libblkid recognises one.
std::optional<FileSystem> ProbeFileSystem(int fd, std::uint64_t offset, std::uint64_t size) {
    // Limits the probe to the window [offset, offset + size), where a size of 0 runs to the end of
    // the device. It reads superblocks only, with partitions off, so a disk is checked for a file
    // system lying directly on it.
    ProbePtr probe(blkid_new_probe());
    if (!probe || blkid_probe_set_device(probe.get(), fd, static_cast<blkid_loff_t>(offset),
                                         static_cast<blkid_loff_t>(size)) != 0)
        return std::nullopt;
    blkid_probe_enable_superblocks(probe.get(), 1);
    blkid_probe_set_superblocks_flags(probe.get(), BLKID_SUBLKS_TYPE | BLKID_SUBLKS_LABEL);
    blkid_probe_enable_partitions(probe.get(), 0);
    // blkid_do_safeprobe gives anything but 0 when it finds nothing, finds conflicting signatures,
    // or fails; all of these count as no file system.
    if (blkid_do_safeprobe(probe.get()) != 0)
        return std::nullopt;
    FileSystem found;
    const char* value = nullptr;
    // A missing TYPE or LABEL leaves that field empty rather than failing the probe.
    if (blkid_probe_lookup_value(probe.get(), "TYPE", &value, nullptr) == 0)
        found.type = value;
    if (blkid_probe_lookup_value(probe.get(), "LABEL", &value, nullptr) == 0)
        found.label = value;
    return found;
}

// The kernel's device for partition `number` of the whole disk `disk` (/dev/sda -> /dev/sda3),
// with its device number; nothing for a disk image, which has no partition devices.
std::optional<std::pair<std::string, dev_t>> PartitionDevice(const std::string& disk, int number) {
    // A disk image path is not under /dev, so it has no partition devices and its partitions are
    // mounted through the image with an offset.
    if (!disk.starts_with("/dev/"))
        return std::nullopt;
    // For /dev/sda the sysfs folder is /sys/class/block/sda, whose subfolders (sda1, sda3, ...)
    // each hold a "partition" file with that partition's number.
    const fs::path sysDisk = fs::path("/sys/class/block") / fs::path(disk).filename();
    std::error_code error;
    for (const auto& entry : nvx::files::FolderEntries(sysDisk, error)) {
        // Entries without a "partition" file read as empty and are skipped. The number is compared
        // as decimal text, so partition 3 matches "3".
        if (ReadLine(entry.path() / "partition") != std::to_string(number))
            continue;
        unsigned major = 0, minor = 0;
        // "dev" holds "major:minor", for example "8:3", which becomes makedev(8, 3). A malformed
        // file ends the search with nothing instead of trying the other entries.
        if (std::sscanf(ReadLine(entry.path() / "dev").c_str(), "%u:%u", &major, &minor) != 2)
            return std::nullopt;
        return std::make_pair("/dev/" + entry.path().filename().string(), makedev(major, minor));
    }
    return std::nullopt;
}

dev_t DeviceNumber(int fd) {
    struct stat info {};
    // A regular file such as an image gives 0, the Candidate's value for having no block device.
    return ::fstat(fd, &info) == 0 && S_ISBLK(info.st_mode) ? info.st_rdev : 0;
}

// The matching file systems of one disk: each partition of its table, or the whole disk when it
// has no table.
void ProbeDisk(const std::string& disk, int fd, const std::string& label, std::vector<Candidate>& found) {
    ProbePtr probe(blkid_new_probe());
    if (!probe || blkid_probe_set_device(probe.get(), fd, 0, 0) != 0)
        return;
    blkid_probe_enable_superblocks(probe.get(), 0);
    blkid_probe_enable_partitions(probe.get(), 1);
    // Entry details are needed for blkid_partition_get_type to return the MBR type.
    blkid_probe_set_partitions_flags(probe.get(), BLKID_PARTS_ENTRY_DETAILS);
    blkid_partlist list = blkid_probe_get_partitions(probe.get());
    const int count = list ? blkid_partlist_numof_partitions(list) : 0;

    // Only a vfat superblock sets the label, so a non-FAT partition never matches by label. It can
    // still be kept by its MBR type alone.
    auto consider = [&](Candidate candidate) {
        const auto fileSystem = ProbeFileSystem(fd, candidate.offset, candidate.size);
        const bool fat = fileSystem && fileSystem->type == "vfat";
        if (fat)
            candidate.label = fileSystem->label;
        candidate.byLabel = fat && !label.empty() && SameIgnoringCase(candidate.label, label);
        if (candidate.byLabel || candidate.mbrType == kUtilityPartitionType)
            found.push_back(std::move(candidate));
    };

    // No readable table means the whole disk is one candidate. Its number, offset and size stay 0,
    // so it is mounted without loop options.
    if (count <= 0) {
        Candidate whole;
        whole.disk = whole.source = disk;
        whole.devno = DeviceNumber(fd);
        consider(std::move(whole));
        return;
    }
    const blkid_parttable table = blkid_partlist_get_table(list);
    // mbrType is set only for "dos" tables, so a GPT partition can match by its label but never by
    // its type.
    const bool mbr = table && std::strcmp(blkid_parttable_get_type(table), "dos") == 0;
    for (int i = 0; i < count; ++i) {
        blkid_partition part = blkid_partlist_get_partition(list, i);
        Candidate candidate;
        candidate.disk = candidate.source = disk;
        candidate.number = blkid_partition_get_partno(part);
        candidate.offset = static_cast<std::uint64_t>(blkid_partition_get_start(part)) * kSector;
        candidate.size = static_cast<std::uint64_t>(blkid_partition_get_size(part)) * kSector;
        if (mbr)
            candidate.mbrType = blkid_partition_get_type(part);
        // An extended partition is a container for logical partitions rather than a file system,
        // so it is skipped. The logical partitions are listed on their own.
        if (blkid_partition_is_extended(part))
            continue;
        // When the kernel has a device for the partition, that device is mounted and matched by
        // its number. Otherwise the source stays the disk, and the offset and size locate the file
        // system.
        if (auto device = PartitionDevice(disk, candidate.number)) {
            candidate.source = device->first;
            candidate.devno = device->second;
        }
        consider(std::move(candidate));
    }
}

}  // namespace

// Produces, for example, "disk.img partition 2 (label QMVAULT, type 0x12)". The number is shown
// only when the source is still the disk, because a partition device's name already identifies the
// partition.
std::string Candidate::Describe() const {
    std::string text = source;
    if (source == disk && number > 0)
        text += " partition " + std::to_string(number);
    text += " (";
    text += label.empty() ? "no label" : "label " + label;
    if (mbrType != 0) {
        char type[16];
        // The mask keeps one byte, printed as two hex digits.
        std::snprintf(type, sizeof type, "0x%02x", static_cast<unsigned>(mbrType) & 0xffu);
        text += std::string(", type ") + type;
    }
    return text + ")";
}

std::vector<std::string> WholeDisks(const std::string& sysClassBlock) {
    std::vector<std::string> disks;
    std::error_code error;
    for (const auto& entry : nvx::files::FolderEntries(sysClassBlock, error)) {
        const std::string name = entry.path().filename().string();
        // Skips partitions (those with a "partition" file) and RAM disks. A size of "0" skips
        // devices without data.
        if (fs::exists(entry.path() / "partition") || name.starts_with("ram") || name.starts_with("zram"))
            continue;
        if (ReadLine(entry.path() / "size") == "0")
            continue;  // an unused loop device or a drive without a medium
        disks.push_back("/dev/" + name);
    }
    std::sort(disks.begin(), disks.end());
    return disks;
}

std::vector<Candidate> FindCandidates(const std::vector<std::string>& disks, const std::string& label,
                                      std::vector<std::string>* skipped) {
    std::vector<Candidate> found;
    for (const auto& disk : disks) {
        // Opened read-only. A disk that cannot be opened, for example for lack of permission, is
        // recorded with strerror's text and the others are still probed.
        const nvx::files::UniqueFd fd(::open(disk.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK));
        if (!fd) {
            if (skipped)
                skipped->push_back(disk + ": " + std::strerror(errno));
            continue;
        }
        ProbeDisk(disk, fd.get(), label, found);
    }
    // stable_partition keeps the disk and partition order within the label matches and within the
    // type-only matches.
    std::stable_partition(found.begin(), found.end(), [](const Candidate& c) { return c.byLabel; });
    return found;
}

}  // namespace nvx::partition

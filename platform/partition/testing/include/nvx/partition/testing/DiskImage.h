#pragma once
// Disk images for the tests, made by the real tools: an MBR table written by sfdisk and FAT16
// file systems by mkfs.fat at the partitions' offsets.
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace nvx::partition::test {

struct ImagePartition {
    int mbrType = 0x0c;                   // the MBR type byte
    std::optional<std::string> fatLabel;  // a FAT16 file system with this label; none: left blank
};

inline constexpr unsigned kPartitionSectors = 16384;  // 8 MiB each
inline constexpr unsigned kFirstSector = 2048;

// Writes `path`: an MBR table with the partitions one after the other from sector 2048, each
// 8 MiB. With `partitions` empty the whole image is one FAT16 file system labelled `wholeLabel`.
void MakeDiskImage(const std::filesystem::path& path, const std::vector<ImagePartition>& partitions,
                   const std::string& wholeLabel = "");

// Runs a program with arguments (and text on its standard input); its exit status.
int RunTool(const std::vector<std::string>& argv, const std::string& input = "");

}  // namespace nvx::partition::test

/*
 * Test helpers that build disk images with external tools. RunTool runs one program with the given
 * text on its standard input and returns its exit status. MakeDiskImage sizes a file, then either
 * formats all of it as FAT16 or writes a dos partition table with sfdisk and formats each labelled
 * partition at its own offset.
 */
#include "nvx/partition/testing/DiskImage.h"

#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <fstream>
#include <stdexcept>

namespace nvx::partition::test {

int RunTool(const std::vector<std::string>& argv, const std::string& input) {
    int pipeFds[2];
    // O_CLOEXEC keeps the pipe ends out of the tool, and dup2 gives it a standard-input copy
    // without that flag. Closing the write end in the parent then gives the tool end of input.
    if (::pipe2(pipeFds, O_CLOEXEC) != 0)
        throw std::runtime_error("pipe");
    const pid_t pid = ::fork();
    if (pid == 0) {
        ::dup2(pipeFds[0], 0);
        const int null = ::open("/dev/null", O_WRONLY);
        ::dup2(null, 1);
        // sfdisk and mkfs.fat live in /usr/sbin, which a normal user's PATH may lack.
        std::string program = "/usr/sbin/" + argv[0];
        // The tool falls back to a PATH lookup when /usr/sbin has no such program.
        if (::access(program.c_str(), X_OK) != 0)
            program = argv[0];
        std::vector<char*> args{program.data()};
        for (size_t i = 1; i < argv.size(); ++i) args.push_back(const_cast<char*>(argv[i].c_str()));
        args.push_back(nullptr);
        ::execvp(args[0], args.data());
        ::_exit(127);
    }
    ::close(pipeFds[0]);
    if (!input.empty() && ::write(pipeFds[1], input.data(), input.size()) < 0) {
        // the tool's status tells
    }
    ::close(pipeFds[1]);
    int status = 0;
    ::waitpid(pid, &status, 0);
    // A tool killed by a signal reports 128, which check treats as a failure.
    return WIFEXITED(status) ? WEXITSTATUS(status) : 128;
}

void MakeDiskImage(const std::filesystem::path& path, const std::vector<ImagePartition>& partitions,
                   const std::string& wholeLabel) {
    // Counts sectors, with room for at least one partition even when there are none, plus 2048
    // more.
    const unsigned total = kFirstSector + kPartitionSectors * std::max<size_t>(partitions.size(), 1) + 2048;
    { std::ofstream(path, std::ios::binary); }
    // The sector count becomes bytes at 512 bytes a sector.
    std::filesystem::resize_file(path, std::uintmax_t{total} * 512);
    auto check = [](int status, const std::string& what) {
        if (status != 0)
            throw std::runtime_error(what + " failed with status " + std::to_string(status));
    };
    if (partitions.empty()) {
        // FAT16 with one sector per cluster, on the whole image, so the image has no partition
        // table.
        check(RunTool({"mkfs.fat", "-F", "16", "-s", "1", "-n", wholeLabel, path.string()}), "mkfs.fat");
        return;
    }
    std::string script = "label: dos\n";
    for (size_t i = 0; i < partitions.size(); ++i) {
        char type[8];
        // sfdisk takes the type in hex without "0x", so type 0x12 is written as "12".
        std::snprintf(type, sizeof type, "%x", static_cast<unsigned>(partitions[i].mbrType));
        script += "start=" + std::to_string(kFirstSector + i * kPartitionSectors) +
                  ", size=" + std::to_string(kPartitionSectors) + ", type=" + type + "\n";
    }
    check(RunTool({"sfdisk", "--quiet", "--no-reread", "--no-tell-kernel", path.string()}, script), "sfdisk");
    for (size_t i = 0; i < partitions.size(); ++i) {
        // A partition without a fatLabel is left unformatted. kPartitionSectors / 2 turns 512-byte
        // sectors into mkfs.fat's 1 KiB blocks.
        if (!partitions[i].fatLabel)
            continue;
        // --offset counts sectors; the size at the end counts 1 KiB blocks.
        check(RunTool({"mkfs.fat", "-F", "16", "-s", "1", "-n", *partitions[i].fatLabel, "--offset",
                       std::to_string(kFirstSector + i * kPartitionSectors), path.string(),
                       std::to_string(kPartitionSectors / 2)}),
              "mkfs.fat");
    }
}

}  // namespace nvx::partition::test

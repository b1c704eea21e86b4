// The real mount: libmount mounts a FAT partition of a disk image through a loop device, inside a
// private mount namespace of a child process so that the machine's mount table never sees it.
// Kernels without a FAT driver (or without loop devices) cannot do it; the test then says so.
#include <gtest/gtest.h>
#include <sched.h>
#include <sys/mount.h>
#include <sys/wait.h>
#include <unistd.h>

#include <fstream>

#include "nvx/partition/Mounter.h"
#include "nvx/partition/Probe.h"
#include "nvx/partition/testing/DiskImage.h"
#include "nvx/test/TempDir.h"

using namespace nvx::partition;
using namespace nvx::partition::test;
using nvx::test::TempDir;

namespace {

// Runs `body` in a child with a private mount namespace; its exit status, or -1 when the child
// could not get one.
template <typename Body>
int InPrivateNamespace(Body body) {
    const pid_t pid = ::fork();
    if (pid == 0) {
        if (::unshare(CLONE_NEWNS) != 0 || ::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0)
            ::_exit(100);
        ::_exit(body());
    }
    int status = 0;
    ::waitpid(pid, &status, 0);
    if (!WIFEXITED(status))
        return -1;
    return WEXITSTATUS(status) == 100 ? -1 : WEXITSTATUS(status);
}

bool KernelMountsFat(const std::string& image, const std::string& target) {
    return RunTool({"unshare", "-m", "mount", "-t", "vfat", "-o",
                    "loop,ro,offset=" + std::to_string(kFirstSector * 512ull), image, target}) == 0;
}

}  // namespace

TEST(Mount, LibmountMountsAndUnmountsAPartitionOfAnImage) {
    TempDir dir;
    const auto image = (dir / "disk.img").string();
    const auto target = dir / "target";
    std::filesystem::create_directory(target);
    MakeDiskImage(image, {{0x12, "QMVAULT"}});
    if (::geteuid() != 0 || !KernelMountsFat(image, target.string()))
        GTEST_SKIP() << "mount step skipped: this kernel cannot mount vfat from a loop device here "
                        "(no FAT driver, no loop devices or no root)";

    const auto candidates = FindCandidates({image}, "QMVAULT");
    ASSERT_EQ(candidates.size(), 1u);
    const int status = InPrivateNamespace([&] {
        auto mounter = MakeLibmountMounter();
        std::string error;
        if (!mounter->Mount(candidates[0], target.string(), error))
            return 1;
        std::ofstream(target / "README.TXT") << "written through the mount\n";
        if (!std::filesystem::exists(target / "readme.txt"))  // FAT: one name, any case
            return 2;
        return mounter->Unmount(target.string(), error) ? 0 : 3;
    });
    ASSERT_NE(status, -1) << "no private mount namespace";
    EXPECT_EQ(status, 0);
    EXPECT_TRUE(std::filesystem::is_empty(target));  // nothing leaked out of the namespace
}

TEST(Mount, FailureGivesLibmountsReason) {
    TempDir dir;
    const auto image = (dir / "blank.img").string();
    { std::ofstream(image) << std::string(1 << 20, '\0'); }
    std::filesystem::create_directory(dir / "target");
    const int status = InPrivateNamespace([&] {
        std::string error;
        Candidate blank;
        blank.disk = blank.source = image;
        if (MakeLibmountMounter()->Mount(blank, (dir / "target").string(), error))
            return 1;
        return error.empty() ? 2 : 0;
    });
    if (status == -1)
        GTEST_SKIP() << "no private mount namespace here";
    EXPECT_EQ(status, 0);
}

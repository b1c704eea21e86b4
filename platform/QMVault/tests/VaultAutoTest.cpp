// `vault = auto`: the Vault is the utility partition that the real libblkid finds on a disk image;
// the mount itself is recorded (this machine's kernel may have no FAT driver).
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "../VaultPath.h"
#include "VaultIo.h"
#include "nvx/partition/VaultDiscovery.h"
#include "nvx/partition/testing/DiskImage.h"
#include "nvx/partition/testing/RecordingMounter.h"
#include "nvx/qmvault/QMVault.h"
#include "nvx/test/TempDir.h"

namespace nvx::qmvault {
namespace {

using partition::test::ImagePartition;
using partition::test::MakeDiskImage;
using test::ScopedEnv;
using test::TempDir;

struct VaultAuto : testing::Test {
    TempDir dir;
    std::shared_ptr<partition::test::RecordingMounter> mounter =
        std::make_shared<partition::test::RecordingMounter>();
    std::vector<std::string> log;
    ScopedEnv vault{"NVX_VAULT", "auto"};
    ScopedEnv label{"NVX_VAULT_LABEL", std::nullopt};

    VaultAuto() {
        partition::SetAutoMounter(mounter, (dir / "run-nvxwin").string());
        partition::SetAutoLog([this](const std::string& line) { log.push_back(line); });
    }
    ~VaultAuto() override {
        partition::ForgetAutoVault();
        partition::SetAutoMounter(nullptr);
        partition::SetAutoLog(nullptr);
    }
};

TEST_F(VaultAuto, TheLabelledPartitionIsTheVaultAndIsFoundOnce) {
    const auto image = (dir / "disk.img").string();
    MakeDiskImage(image, {{0x0c, "DATA"}, {0x0c, "QMVAULT"}});
    ScopedEnv devices("NVX_VAULT_DEVICES", image);
    mounter->files = {{"QMSUPPT.TXT", "diagnostics' ticket"}};

    EXPECT_EQ(waVault_is_present(), 1);
    ASSERT_EQ(mounter->mounted.size(), 1u);
    EXPECT_EQ(mounter->mounted[0].number, 2);
    const std::string mountPoint = mounter->targets.at(0);
    EXPECT_EQ(mountPoint.rfind((dir / "run-nvxwin").string() + "/vault.", 0), 0u);
    EXPECT_EQ(ReadVault("qmsuppt.txt"), "diagnostics' ticket");
    EXPECT_EQ(WriteVault("qmsuppt.txt", "ticket"), 0);
    EXPECT_EQ(test::ReadFile(mountPoint + "/QMSUPPT.TXT"), "ticket");
    EXPECT_EQ(ReadVault("QMSUPPT.TXT"), "ticket");
    EXPECT_EQ(mounter->mounted.size(), 1u);  // every open after the first uses what was found
    EXPECT_THAT(log.at(0), testing::HasSubstr("partition 2 (label QMVAULT, type 0x0c), found by its label"));
}

TEST_F(VaultAuto, NoPartitionMeansNoVault) {
    const auto image = (dir / "disk.img").string();
    MakeDiskImage(image, {{0x0c, "DATA"}});
    ScopedEnv devices("NVX_VAULT_DEVICES", image);
    EXPECT_EQ(waVault_is_present(), 0);
    EXPECT_EQ(waVault_fopen("qmsuppt.txt", "r"), 0u);
    EXPECT_TRUE(mounter->mounted.empty());
    EXPECT_THAT(log.at(0), testing::HasSubstr("no utility partition"));
    // What the refusal can tell the user: the log's reason, without the log's prefix.
    EXPECT_EQ(VaultFolderProblem(), "No utility partition: " + log.at(0).substr(7));
    EXPECT_EQ(VaultNotPresentReason(), VaultFolderProblem());

    // One that cannot be mounted: the mount's own reason.
    MakeDiskImage(image, {{0x12, "QMVAULT"}});
    partition::ForgetAutoVault();
    mounter->failWith = "unknown filesystem type 'vfat'";
    EXPECT_EQ(waVault_is_present(), 0);
    EXPECT_THAT(VaultFolderProblem(), testing::EndsWith("unknown filesystem type 'vfat'"));
}

TEST_F(VaultAuto, AFolderSettingHasNoDiscoveryProblem) {
    ScopedEnv folder("NVX_VAULT", dir.path().string());
    EXPECT_EQ(VaultFolderProblem(), "");
    EXPECT_TRUE(mounter->mounted.empty());
}

}  // namespace
}  // namespace nvx::qmvault

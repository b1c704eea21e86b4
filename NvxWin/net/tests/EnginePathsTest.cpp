#include "nvxwin/net/EnginePaths.h"

#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/stat.h>

#include <filesystem>

#include "nvx/test/TempDir.h"

using nvxwin::CheckInstallerCommand;

TEST(EnginePaths, InstallerCommands) {
    const std::string folder = "/opt/nvx";
    nvx::test::TempDir temp;
    std::string made = (temp / "nvx-package.XXXXXX").string();
    ASSERT_TRUE(mkdtemp(made.data()));
    const std::string staged = made, tmp = temp.path().string();
    const std::string open = (temp / "nvx-package.open12").string();
    mkdir(open.c_str(), 0755);
    const struct {
        std::string command;
        bool accepted;
    } cases[] = {
        {"/opt/nvx/nvx-install-package " + staged, true},
        {"/opt/nvx/nvx-install-package \"" + staged + "\"", true},
        {"/opt/nvx/nvx-install-package", false},
        {"/opt/nvx/nvx-install-package " + tmp, false},
        {"/opt/nvx/nvx-install-package " + open, false},  // others may reach it
        {"/opt/nvx/nvx-install-package " + tmp + "/nvx-package.absent", false},
        {"/opt/nvx/nvx-install-package " + tmp + "/../" + std::filesystem::path(tmp).filename().string() +
             "/" + std::filesystem::path(staged).filename().string(),
         false},
        {"/opt/nvx/nvx-install-package " + staged + " " + staged, false},
        {"/opt/nvx/nvx-install-package-2 /tmp/x", false},
        {"/opt/nvx/../nvx/nvx-install-package /tmp/x", false},
        {"/opt/other/nvx-install-package /tmp/x", false},
        {"nvx-install-package /tmp/x", false},
        {"/opt/nvx/nvx-install-package /tmp/x >/etc/motd", false},
        {"/opt/nvx/nvx-install-package \"/tmp/x", false},
        {"", false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(CheckInstallerCommand(c.command, folder, tmp).empty(), c.accepted) << c.command;
}

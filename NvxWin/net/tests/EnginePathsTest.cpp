#include "nvxwin/net/EnginePaths.h"

#include <gtest/gtest.h>

using nvxwin::CheckInstallerCommand;

TEST(EnginePaths, InstallerCommands) {
    const std::string folder = "/opt/nvx";
    const struct {
        std::string command;
        bool accepted;
    } cases[] = {
        {"/opt/nvx/nvx-install-package /tmp/nvx-package.x1", true},
        {"/opt/nvx/nvx-install-package \"/tmp/a b\"", true},
        {"/opt/nvx/nvx-install-package", true},
        {"/opt/nvx/nvx-install-package-2 /tmp/x", false},
        {"/opt/nvx/../nvx/nvx-install-package /tmp/x", false},
        {"/opt/other/nvx-install-package /tmp/x", false},
        {"nvx-install-package /tmp/x", false},
        {"/opt/nvx/nvx-install-package /tmp/x >/etc/motd", false},
        {"/opt/nvx/nvx-install-package \"/tmp/x", false},
        {"", false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(CheckInstallerCommand(c.command, folder).empty(), c.accepted) << c.command;
}

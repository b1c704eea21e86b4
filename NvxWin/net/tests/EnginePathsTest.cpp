/*
 * Tests two checks made before anything is run: CheckInstallerCommand on a table of installer
 * command lines, and INVXWBrain's refusal to start an engine program whose file others could
 * change. In the first test an empty result from the checker counts as acceptance. The second
 * writes a shell script as the engine, gives it a mode and an owner, and looks for the marker file
 * the script creates. A marker therefore shows the program really ran, whatever error text the
 * wrapper reports.
 */
#include "nvxwin/net/EnginePaths.h"

#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>

#include "nvx/test/TempDir.h"
#include "nvxwin/net/INVXWBrain.h"

using nvxwin::CheckInstallerCommand;

TEST(EnginePaths, InstallerCommands) {
    const std::string folder = "/opt/nvx";
    nvx::test::TempDir temp;
    // mkdtemp replaces the XXXXXX with a unique suffix and creates the folder with mode 0700, so
    // `staged` is a private folder directly inside tmp, the shape the accepted cases need.
    std::string made = (temp / "nvx-package.XXXXXX").string();
    ASSERT_TRUE(mkdtemp(made.data()));
    const std::string staged = made, tmp = temp.path().string();
    const std::string open = (temp / "nvx-package.open12").string();
    // Created with mode 0755 (less the umask), so others may read it; its case expects refusal.
    mkdir(open.c_str(), 0755);
    // Accepted: the installer named exactly in `folder` with one argument that is a private folder
    // directly in tmp, bare or quoted. Refused: no argument, tmp itself, a path through "..", a
    // second argument, a redirection, an unclosed quote, or another program path.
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

// The engine program is run only when nobody but this user (or root) could have written it, as its
// folder is checked: not one that others may change, not one of another user, not a link.
TEST(EnginePaths, AnEngineProgramOthersCouldHaveWrittenIsNotRun) {
    nvx::test::TempDir bin, out;
    const std::string marker = (out / "ran").string();
    const auto engine = bin / "Synapse";
    // Points the wrapper at the temporary bin folder, so the program it tries is the script
    // written below as Synapse.
    nvx::test::ScopedEnv binDir("NVX_BIN_DIR", bin.path().string());
    nvx::test::ScopedEnv noFolder("NVX_ENGINE_FOLDER", "");
    // Removes the marker first so a run from an earlier case cannot count, then loads and checks
    // with a fresh wrapper and returns its error text.
    const auto attempt = [&] {
        std::filesystem::remove(marker);
        nvxwin::INVXWBrain brain;
        std::int32_t type = 0;
        brain.LoadSynapse();
        brain.NeedsUpdate(type);
        return brain.ErrorDescription();
    };
    const struct {
        const char* name;
        mode_t mode;
        uid_t owner;
        bool runs;
        const char* reason;
    } cases[] = {
        // It runs and ends at once: the wrapper sees it end, or sees it stop taking commands.
        {"own, 0755", 0755, ::geteuid(), true, "The search engine "},
        {"own, writable by all", 0777, ::geteuid(), false, "may be changed by other users"},
        {"own, writable by the group", 0775, ::geteuid(), false, "may be changed by other users"},
        {"another user's", 0755, 65534, false, "belongs to another user"},
    };
    for (const auto& c : cases) {
        // Removed and written again on each pass, so the file is new and owned by this user before
        // the case's mode and owner are applied.
        std::filesystem::remove(engine);
        bin.write("Synapse", "#!/bin/sh\ntouch " + marker + "\n");
        ASSERT_EQ(::chmod(engine.c_str(), c.mode), 0);
        // uid 65534 with gid -1 leaves the group unchanged; the chown fails without privilege, and
        // the case is then skipped rather than failed.
        if (c.owner != ::geteuid() && ::chown(engine.c_str(), c.owner, static_cast<gid_t>(-1)) != 0)
            continue;  // only root can give a file away
        const std::string error = attempt();
        EXPECT_EQ(std::filesystem::exists(marker), c.runs) << c.name << ": " << error;
        EXPECT_NE(error.find(c.reason), std::string::npos) << c.name << ": " << error;
    }
    std::filesystem::remove(engine);
    // A link to a program that would run fine is still refused, because the check looks at the
    // link itself.
    std::filesystem::create_symlink("/bin/true", engine);
    EXPECT_NE(attempt().find("not a regular file"), std::string::npos);
}

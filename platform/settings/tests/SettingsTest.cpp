/*
 * Checks the three-layer settings load and the pinning of the settings file. The cases covered are
 * the defaults when the file is absent, file parsing with environment overrides, "~" expansion for
 * the invoking user when run as root, and PinSettingsFile turning a relative path absolute and
 * refusing a folder. Each test sets its variables through ScopedEnv, giving std::nullopt for those
 * it needs absent.
 */
#include "nvx/platform/Settings.h"

#include <gtest/gtest.h>
#include <pwd.h>
#include <unistd.h>

#include "nvx/test/TempDir.h"

using nvx::platform::LoadSettings;
using nvx::platform::PinSettingsFile;
using nvx::test::ScopedEnv;
using nvx::test::TempDir;

TEST(Settings, DefaultsWhenFileIsMissing) {
    TempDir dir;
    // A file that does not exist, so every value comes from the fallbacks.
    ScopedEnv file("NVX_PLATFORM_INI", (dir / "absent.ini").string());
    ScopedEnv vault("NVX_VAULT", std::nullopt);
    ScopedEnv label("NVX_VAULT_LABEL", std::nullopt);
    ScopedEnv devices("NVX_VAULT_DEVICES", std::nullopt);
    // Fixes HOME so that the "~/" fallback of user_registry expands to a known path.
    ScopedEnv home("HOME", "/home/someone");
    ScopedEnv userRegistry("NVX_USER_REGISTRY", std::nullopt);
    const auto settings = LoadSettings();
    EXPECT_EQ(settings.vault, "auto");
    EXPECT_EQ(settings.vaultLabel, "QMVAULT");
    EXPECT_EQ(settings.vaultDevices, "");
    EXPECT_EQ(settings.userRegistry, "/home/someone/.config/nvxwin/registry");
    EXPECT_EQ(settings.restartCommand, "systemctl reboot");
}

TEST(Settings, FileValuesAndEnvironmentOverride) {
    TempDir dir;
    const auto ini =
        dir.write("platform.ini",
                  "# comment\n[platform]\nvault = /srv/vault\r\nsmbios=/tmp/dump.bin\n"
                  "junk line\nrestart_command = /usr/local/bin/recorder --now");  // no line end at the end
    ScopedEnv file("NVX_PLATFORM_INI", ini.string());
    ScopedEnv vault("NVX_VAULT", std::nullopt);
    // The environment value must win over the file's smbios value.
    ScopedEnv smbios("NVX_SMBIOS", "/other/dump.bin");
    ScopedEnv restart("NVX_RESTART_COMMAND", std::nullopt);
    const auto settings = LoadSettings();
    EXPECT_EQ(settings.vault, "/srv/vault");
    EXPECT_EQ(settings.smbios, "/other/dump.bin");
    EXPECT_EQ(settings.restartCommand, "/usr/local/bin/recorder --now");
}

// Under pkexec or sudo, "~" is the invoking user's home, not root's.
TEST(Settings, HomeIsTheInvokingUsersUnderPkexecOrSudo) {
    // FindInvokingUser gives nothing unless the effective uid is 0, so these cases mean nothing
    // otherwise.
    if (::geteuid() != 0)
        GTEST_SKIP() << "only root runs for another user";
    const passwd* nobody = ::getpwnam("nobody");
    ASSERT_NE(nobody, nullptr);
    const std::string uid = std::to_string(nobody->pw_uid);
    const std::string theirs = std::string(nobody->pw_dir) + "/.config/nvxwin/registry";
    TempDir dir;
    ScopedEnv file("NVX_PLATFORM_INI", (dir / "absent.ini").string());
    ScopedEnv userRegistry("NVX_USER_REGISTRY", std::nullopt);
    ScopedEnv home("HOME", "/root");
    struct Case {
        std::optional<std::string> pkexecUid, sudoUid;
        std::string expected;
    };
    // The cases are PKEXEC_UID alone, SUDO_UID alone, uid 0 (refused), text that from_chars cannot
    // parse to its end (refused), and neither variable. The refused cases fall back to HOME=/root.
    const Case cases[] = {
        {uid, std::nullopt, theirs},
        {std::nullopt, uid, theirs},
        {"0", std::nullopt, "/root/.config/nvxwin/registry"},     // root for root
        {"12ab", std::nullopt, "/root/.config/nvxwin/registry"},  // not a number
        {std::nullopt, std::nullopt, "/root/.config/nvxwin/registry"},
    };
    for (const auto& c : cases) {
        // Declared inside the loop, so each case's variables last only for that iteration.
        ScopedEnv pkexec("PKEXEC_UID", c.pkexecUid);
        ScopedEnv sudo("SUDO_UID", c.sudoUid);
        EXPECT_EQ(LoadSettings().userRegistry, c.expected)
            << c.pkexecUid.value_or("-") << " " << c.sudoUid.value_or("-");
    }
}

// A relative file name is pinned at the start: the program changes folder later and must still
// read the same file, not fall back to the defaults (which probe the machine's own disks).
TEST(Settings, ARelativeFileIsPinnedAtTheStartAndAFileThatCannotBeReadIsRefused) {
    TempDir dir;
    std::filesystem::create_directories(dir / "start" / "conf");
    dir.write("start/conf/platform.ini", "vault = /pinned/vault\n");
    const auto before = std::filesystem::current_path();
    std::filesystem::current_path(dir / "start");
    ScopedEnv file("NVX_PLATFORM_INI", "conf/../conf/platform.ini");
    ScopedEnv vault("NVX_VAULT", std::nullopt);
    // Pinning happens while the working folder is "start", where the relative path resolves.
    EXPECT_EQ(PinSettingsFile(), "");
    std::filesystem::current_path(dir.path());  // the work folder
    // After the folder change, the variable holds the absolute, normalised path.
    EXPECT_EQ(std::getenv("NVX_PLATFORM_INI"), (dir / "start" / "conf" / "platform.ini").string());
    EXPECT_EQ(LoadSettings().vault, "/pinned/vault");
    std::filesystem::current_path(before);

    // An absolute path to a folder: the message names the variable because it was set.
    ScopedEnv folder("NVX_PLATFORM_INI", (dir / "start").string());
    EXPECT_EQ(PinSettingsFile(), "The settings file " + (dir / "start").string() +
                                     " (NVX_PLATFORM_INI) cannot be read: it is a folder");
    ScopedEnv missing("NVX_PLATFORM_INI", (dir / "absent.ini").string());
    // A missing file is not an error.
    EXPECT_EQ(PinSettingsFile(), "") << "no file: the defaults, as documented";
}

/*
 * Runs ScheduleRestart and IsAdministrator against a recording library subclass that is bound as
 * the system-support library, with environment variables pointing the user hive and program folder
 * at test places. It checks the RunOnce text for each reason, that a restart is asked for only
 * after the entry is written, and that the real library follows its restart command's result. It
 * also checks the administrator answer with the flag set, with it cleared and with no library.
 */
#include "nvxwin/core/modAPI.h"

#include <gtest/gtest.h>

#include <fstream>

#include "nvx/test/TempDir.h"
#include "nvx/wsp/Library.h"
#include "nvxwin/core/modRegistry.h"

using nvx::test::ScopedEnv;

namespace {
struct RecordingSupport : nvx::wsp::Library {
    int restarts = 0;
    std::int32_t admin = 1;
    // Counts each request and always reports success.
    bool Shutdown() override { return ++restarts > 0; }
    std::int32_t RunningAsAdministrator() override { return admin; }
};
}  // namespace

TEST(modAPI, ScheduleRestartWritesRunOnceAndRestarts) {
    nvx::test::TempDir dir;
    ScopedEnv hive("NVX_USER_REGISTRY", dir.path().string());
    // The space in the folder name shows that the quoted command keeps the path whole.
    ScopedEnv bin("NVX_BIN_DIR", "/opt/nvx win/bin");
    auto support = std::make_shared<RecordingSupport>();
    nvx::wsp::SetBoundLibrary(support);
    const char* key = "Software\\Microsoft\\Windows\\CurrentVersion\\RunOnce";
    const auto runOnce = [&] {
        return nvxwin::GetKeyValue(nvx::registry::HKEY_CURRENT_USER, key, "NvxWin", "none");
    };

    EXPECT_TRUE(nvxwin::ScheduleRestart("UPDATE_ST"));
    EXPECT_EQ(runOnce(), "\"/opt/nvx win/bin/NvxWin\" VIEWST");
    EXPECT_TRUE(nvxwin::ScheduleRestart("UPDATE_BIOS"));
    EXPECT_EQ(runOnce(), "\"/opt/nvx win/bin/NvxWin\"");
    EXPECT_EQ(support->restarts, 2);

    nvx::test::TempDir other;
    ScopedEnv otherHive("NVX_USER_REGISTRY", other.path().string());
    EXPECT_TRUE(nvxwin::ScheduleRestart("SOMETHING"));
    // An unknown reason writes nothing, so the fresh hive still gives the default "none".
    EXPECT_EQ(runOnce(), "none");
    EXPECT_EQ(support->restarts, 3);  // the restart is asked for in every case

    // A RunOnce entry that cannot be written (the hive's folder lies below a file): no restart,
    // since the program would not come back after it.
    {
        const auto blocked = other.path() / "a-file";
        std::ofstream(blocked) << "x";
        // The hive's folder would lie below a regular file, so it cannot be created and the write
        // fails.
        ScopedEnv blockedHive("NVX_USER_REGISTRY", (blocked / "hive").string());
        EXPECT_FALSE(nvxwin::ScheduleRestart("UPDATE_ST"));
        EXPECT_EQ(support->restarts, 3);
    }

    // The real library runs the restart command and says whether it worked.
    nvx::wsp::ResetBoundLibrary();
    // Both a failing command and a missing one make the real library report that no restart was
    // asked for.
    for (const auto& [command, works] : {std::pair{"/bin/true", true}, std::pair{"/bin/false", false},
                                         std::pair{"/nonexistent/reboot", false}}) {
        ScopedEnv restart("NVX_RESTART_COMMAND", command);
        EXPECT_EQ(nvxwin::ScheduleRestart("UPDATE_BIOS"), works) << command;
    }
    nvx::wsp::SetBoundLibrary(support);

    EXPECT_TRUE(nvxwin::IsAdministrator());
    support->admin = 0;
    EXPECT_FALSE(nvxwin::IsAdministrator());
    // Binding null leaves no library, so the answer is false.
    nvx::wsp::SetBoundLibrary(nullptr);
    EXPECT_FALSE(nvxwin::IsAdministrator());
    nvx::wsp::ResetBoundLibrary();
}

/*
 * Drives the Windows-style registry functions against hives kept in a temporary folder, which
 * NVX_REGISTRY and NVX_USER_REGISTRY point at. Each fixture test starts with no hive files; keys
 * are created and opened through handles, values are set and read back, and results are checked
 * both through the API and in the hive text on disk. The race test runs without the fixture and
 * forks two writers sharing one machine hive.
 */
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstring>
#include <optional>
#include <vector>

#include "nvx/registry/RegText.h"
#include "nvx/registry/WinReg.h"
#include "nvx/test/TempDir.h"

using namespace nvx::registry;
using nvx::test::ReadFile;
using nvx::test::ScopedEnv;
using nvx::test::TempDir;

namespace {

class WinReg : public ::testing::Test {
protected:
    TempDir dir_;
    // The variables stay set for the fixture's lifetime, so each call in a test resolves the
    // machine and user hives to files in dir_.
    ScopedEnv machine_{"NVX_REGISTRY", (dir_ / "machine").string()};
    ScopedEnv user_{"NVX_USER_REGISTRY", (dir_ / "user").string()};

    std::filesystem::path MachineHive() const { return dir_ / "machine/HKLM.reg"; }
    std::filesystem::path UserHive() const { return dir_ / "user/HKCU.reg"; }

    // Access 0x3F is every right defined in WinTypes.h; disposition, when given, receives
    // REG_CREATED_NEW_KEY or REG_OPENED_EXISTING_KEY.
    HKEY Create(HKEY root, const char* path, DWORD* disposition = nullptr) {
        HKEY key = nullptr;
        EXPECT_EQ(
            RegCreateKeyEx(root, path, 0, nullptr, REG_OPTION_NON_VOLATILE, 0x3F, nullptr, &key, disposition),
            ERROR_SUCCESS);
        return key;
    }

    // The length is data.size(), so REG_SZ callers must put the terminating zero into data
    // themselves.
    static LONG Set(HKEY key, const char* name, DWORD type, const std::string& data) {
        return RegSetValueEx(key, name, 0, type, reinterpret_cast<const BYTE*>(data.data()),
                             static_cast<DWORD>(data.size()));
    }

    // The stored bytes and type of a value, or the error code.
    static LONG Get(HKEY key, const char* name, DWORD& type, std::string& data) {
        // The first query, with no buffer, only fills size; the buffer is then sized to it and the
        // value read in full.
        DWORD size = 0;
        if (const LONG code = RegQueryValueEx(key, name, nullptr, &type, nullptr, &size);
            code != ERROR_SUCCESS)
            return code;
        data.assign(size, '\0');
        return RegQueryValueEx(key, name, nullptr, &type, reinterpret_cast<BYTE*>(data.data()), &size);
    }
};

}  // namespace

TEST_F(WinReg, CreateMakesEveryMissingKeyAndReportsIt) {
    DWORD disposition = 0;
    HKEY key = Create(HKEY_LOCAL_MACHINE, "Software\\Quorvan-Miradex\\Norvex for Windows", &disposition);
    EXPECT_EQ(disposition, REG_CREATED_NEW_KEY);
    EXPECT_EQ(RegCloseKey(key), ERROR_SUCCESS);
    // The path differs in case and ends in a backslash yet names the same key, and the hive keeps
    // the case of the first Create.
    key = Create(HKEY_LOCAL_MACHINE, "SOFTWARE\\quorvan-miradex\\NORVEX FOR WINDOWS\\", &disposition);
    EXPECT_EQ(disposition, REG_OPENED_EXISTING_KEY);
    EXPECT_EQ(Set(key, "Type", REG_SZ, std::string("1\0", 2)), ERROR_SUCCESS);
    RegCloseKey(key);
    EXPECT_NE(
        ReadFile(MachineHive())
            .find("[HKEY_LOCAL_MACHINE\\Software\\Quorvan-Miradex\\Norvex for Windows]\n\"Type\"=\"1\"\n"),
        std::string::npos)
        << ReadFile(MachineHive());
    // Nothing touched HKEY_CURRENT_USER, so its hive was never created.
    EXPECT_FALSE(std::filesystem::exists(UserHive()));
}

TEST_F(WinReg, OpeningAnExistingKeyThroughCreateTakesNoWriteLock) {
    dir_.write("machine/HKLM.reg", std::string(kRegHeader) + "\n\n[HKEY_LOCAL_MACHINE\\Software\\Present]\n");
    DWORD disposition = 0;
    RegCloseKey(Create(HKEY_LOCAL_MACHINE, "Software\\Present", &disposition));
    EXPECT_EQ(disposition, REG_OPENED_EXISTING_KEY);
    // Opening a key that already exists only reads the hive, so no lock file appears.
    EXPECT_FALSE(std::filesystem::exists(dir_ / "machine/HKLM.reg.lock"));
}

TEST_F(WinReg, RootsMapToTheirHives) {
    // HKEY_CLASSES_ROOT keys are stored under Software\Classes in the machine hive, where the
    // lower-case open below finds them.
    HKEY key = Create(HKEY_CLASSES_ROOT, "NvxWinSock.NvxWinSockCtrl.1\\CLSID");
    EXPECT_EQ(Set(key, "", REG_SZ, std::string("{00E2FB34}\0", 11)), ERROR_SUCCESS);
    RegCloseKey(key);
    ASSERT_EQ(RegOpenKeyEx(HKEY_LOCAL_MACHINE, "software\\classes\\nvxwinsock.nvxwinsockctrl.1\\clsid", 0,
                           0x3F, &key),
              ERROR_SUCCESS);
    DWORD type = 0;
    std::string data;
    // A null name reads the default value that the empty name set, and the file shows it as @.
    EXPECT_EQ(Get(key, nullptr, type, data), ERROR_SUCCESS);
    EXPECT_EQ(data, std::string("{00E2FB34}\0", 11));
    RegCloseKey(key);
    EXPECT_NE(ReadFile(MachineHive()).find("@=\"{00E2FB34}\""), std::string::npos);

    key = Create(HKEY_CURRENT_USER, "Software\\Microsoft\\Windows\\CurrentVersion\\RunOnce");
    EXPECT_EQ(Set(key, "NvxWin", REG_SZ, std::string("x\0", 2)), ERROR_SUCCESS);
    RegCloseKey(key);
    EXPECT_NE(ReadFile(UserHive())
                  .find("[HKEY_CURRENT_USER\\Software\\Microsoft\\Windows\\CurrentVersion\\RunOnce]"),
              std::string::npos);
    EXPECT_EQ(ReadFile(MachineHive()).find("RunOnce"), std::string::npos);
}

TEST_F(WinReg, ValuesComeBackAsStoredWithTheirTypes) {
    HKEY key = Create(HKEY_LOCAL_MACHINE, "Software\\Types");
    const struct {
        const char* name;
        DWORD type;
        std::string data;
    } values[] = {
        {"Text", REG_SZ, std::string("hello\0", 6)},
        {"Unterminated", REG_SZ, "abc"},
        {"Number", REG_DWORD, std::string("\x2a\0\0\0", 4)},
        {"Blob", REG_BINARY, std::string("\x01\0\xff", 3)},
        {"Multi", REG_MULTI_SZ, std::string("a\0b\0\0", 5)},
    };
    for (const auto& v : values) EXPECT_EQ(Set(key, v.name, v.type, v.data), ERROR_SUCCESS);
    for (const auto& v : values) {
        DWORD type = 0;
        std::string data;
        EXPECT_EQ(Get(key, v.name, type, data), ERROR_SUCCESS);
        EXPECT_EQ(type, v.type) << v.name;
        EXPECT_EQ(data, v.data) << v.name;
    }

    // A short buffer gives ERROR_MORE_DATA and the size needed; no size pointer with data is refused.
    BYTE buffer[8] = {};
    DWORD size = 3;
    DWORD type = 0;
    EXPECT_EQ(RegQueryValueEx(key, "Text", nullptr, &type, buffer, &size), ERROR_MORE_DATA);
    // Three bytes cannot hold hello plus its zero, so the call fails and reports the 6 needed.
    EXPECT_EQ(size, 6u);
    EXPECT_EQ(RegQueryValueEx(key, "Text", nullptr, &type, buffer, nullptr), ERROR_INVALID_PARAMETER);
    // Case-blind value names; an existing name keeps its first case.
    EXPECT_EQ(Set(key, "NUMBER", REG_DWORD, std::string("\x07\0\0\0", 4)), ERROR_SUCCESS);
    size = sizeof buffer;
    EXPECT_EQ(RegQueryValueEx(key, "number", nullptr, &type, buffer, &size), ERROR_SUCCESS);
    EXPECT_EQ(buffer[0], 7);
    // The file still says Number, its first case, with the new value 7.
    EXPECT_NE(ReadFile(MachineHive()).find("\"Number\"=dword:00000007"), std::string::npos);

    EXPECT_EQ(RegDeleteValue(key, "TEXT"), ERROR_SUCCESS);
    // TEXT removed Text, so a second delete finds nothing.
    EXPECT_EQ(RegDeleteValue(key, "Text"), ERROR_FILE_NOT_FOUND);
    EXPECT_EQ(RegQueryValueEx(key, "Text", nullptr, &type, nullptr, &size), ERROR_FILE_NOT_FOUND);
    // A line break in a name is refused because the hive text has no escape for it.
    EXPECT_EQ(Set(key, "Bad\nName", REG_SZ, std::string("x\0", 2)), ERROR_INVALID_PARAMETER);
    RegCloseKey(key);
}

TEST_F(WinReg, ErrorsAreWindowsResultCodes) {
    HKEY key = nullptr;
    // A leading backslash is a malformed path, not a missing key; HKEY_CLASSES_ROOT starts empty,
    // so even CLSID is missing.
    EXPECT_EQ(RegOpenKeyEx(HKEY_LOCAL_MACHINE, "Software\\Missing", 0, 0x3F, &key), ERROR_FILE_NOT_FOUND);
    EXPECT_EQ(RegOpenKeyEx(HKEY_LOCAL_MACHINE, "\\Software", 0, 0x3F, &key), ERROR_BAD_PATHNAME);
    EXPECT_EQ(RegOpenKeyEx(HKEY_CLASSES_ROOT, "CLSID", 0, 0x3F, &key), ERROR_FILE_NOT_FOUND);

    // Names beyond the Windows limits are refused, so the hive always reads back.
    EXPECT_EQ(RegCreateKeyEx(HKEY_LOCAL_MACHINE, ("Software\\" + std::string(256, 'k')).c_str(), 0, nullptr,
                             0, 0x3F, nullptr, &key, nullptr),
              ERROR_BAD_PATHNAME);
    // Key names are capped at 255 characters and value names at 16383, so 256 and 16384 fail.
    EXPECT_EQ(Set(HKEY_LOCAL_MACHINE, std::string(16384, 'v').c_str(), REG_SZ, "x"), ERROR_INVALID_PARAMETER);
    // So are keys deeper than a hive may go (a reader would refuse the hive).
    std::string deep = "Software";
    // deep has kMaxKeyDepth components, Software plus kMaxKeyDepth - 1 more, which is allowed; one
    // more is not.
    for (std::size_t i = 1; i < kMaxKeyDepth; ++i) deep += "\\k";
    EXPECT_EQ(RegCreateKeyEx(HKEY_LOCAL_MACHINE, (deep + "\\k").c_str(), 0, nullptr, 0, 0x3F, nullptr, &key,
                             nullptr),
              ERROR_BAD_PATHNAME);
    key = Create(HKEY_LOCAL_MACHINE, deep.c_str());
    // Depth counts from the root, not the handle, so adding a level through a handle already at
    // the limit is refused too.
    EXPECT_EQ(RegCreateKeyEx(key, "k", 0, nullptr, 0, 0x3F, nullptr, &key, nullptr), ERROR_BAD_PATHNAME);
    RegCloseKey(key);
    EXPECT_EQ(RegDeleteTree(HKEY_LOCAL_MACHINE, "Software"), ERROR_SUCCESS);

    key = Create(HKEY_LOCAL_MACHINE, "Software\\A\\B");
    RegCloseKey(key);
    // A closed handle is invalid for every call, a second close included, while closing a
    // predefined root succeeds.
    EXPECT_EQ(Set(key, "x", REG_SZ, "x"), ERROR_INVALID_HANDLE);
    EXPECT_EQ(RegCloseKey(key), ERROR_INVALID_HANDLE);
    EXPECT_EQ(RegCloseKey(HKEY_LOCAL_MACHINE), ERROR_SUCCESS);

    // A read-only handle may not write.
    ASSERT_EQ(RegOpenKeyEx(HKEY_LOCAL_MACHINE, "Software\\A", 0, KEY_READ, &key), ERROR_SUCCESS);
    // KEY_READ has no KEY_SET_VALUE bit, so the write is refused.
    EXPECT_EQ(Set(key, "x", REG_SZ, "x"), ERROR_ACCESS_DENIED);
    RegCloseKey(key);

    // Only a key without sub-keys is deleted; a handle to a deleted key says so.
    EXPECT_EQ(RegDeleteKey(HKEY_LOCAL_MACHINE, "Software\\A"), ERROR_ACCESS_DENIED);
    key = Create(HKEY_LOCAL_MACHINE, "Software\\A\\B");
    // Deletion matches the path case-blind; the handle opened before stays a handle but reports
    // ERROR_KEY_DELETED for writes and reads.
    EXPECT_EQ(RegDeleteKey(HKEY_LOCAL_MACHINE, "software\\a\\b"), ERROR_SUCCESS);
    EXPECT_EQ(RegDeleteKey(HKEY_LOCAL_MACHINE, "Software\\A\\B"), ERROR_FILE_NOT_FOUND);
    EXPECT_EQ(Set(key, "x", REG_SZ, "x"), ERROR_KEY_DELETED);
    DWORD type = 0;
    std::string data;
    EXPECT_EQ(Get(key, "x", type, data), ERROR_KEY_DELETED);
    RegCloseKey(key);
}

TEST_F(WinReg, CorruptHiveIsRefusedNamedAndNeverOverwritten) {
    const auto bytes = std::string("REGEDIT4\n\n[HKEY_LOCAL_MACHINE\\Software]\n\"a\"=\"b\"\n");
    const auto path = dir_.write("machine/HKLM.reg", bytes);
    HKEY key = nullptr;
    // A REGEDIT4 file is refused, so every call touching HKEY_LOCAL_MACHINE fails with ERROR_BADDB
    // and LastErrorMessage names the file.
    EXPECT_EQ(RegOpenKeyEx(HKEY_LOCAL_MACHINE, "Software", 0, 0x3F, &key), ERROR_BADDB);
    EXPECT_NE(LastErrorMessage().find(path.string()), std::string::npos) << LastErrorMessage();
    EXPECT_EQ(RegCreateKeyEx(HKEY_LOCAL_MACHINE, "Software\\X", 0, nullptr, 0, 0x3F, nullptr, &key, nullptr),
              ERROR_BADDB);
    EXPECT_EQ(Set(HKEY_LOCAL_MACHINE, "a", REG_SZ, "b"), ERROR_BADDB);
    EXPECT_EQ(RegDeleteTree(HKEY_LOCAL_MACHINE, "Software"), ERROR_BADDB);
    EXPECT_EQ(ReadFile(path), bytes);
}

TEST_F(WinReg, EnumerationAndTreeDeletion) {
    HKEY key = Create(HKEY_CLASSES_ROOT, "CLSID\\{X}");
    for (const char* sub : {"ProgID", "InprocServer32", "MiscStatus\\1", "control"})
        RegCloseKey(Create(key, sub));
    EXPECT_EQ(Set(key, "", REG_SZ, std::string("NvxWinSock Control\0", 19)), ERROR_SUCCESS);
    EXPECT_EQ(Set(key, "Zeta", REG_DWORD, std::string("\1\0\0\0", 4)), ERROR_SUCCESS);
    EXPECT_EQ(Set(key, "Alpha", REG_DWORD, std::string("\2\0\0\0", 4)), ERROR_SUCCESS);

    std::vector<std::string> names;
    char name[64];
    for (DWORD i = 0;; ++i) {
        DWORD length = sizeof name;
        const LONG code = RegEnumKeyEx(key, i, name, &length, nullptr, nullptr, nullptr, nullptr);
        if (code == ERROR_NO_MORE_ITEMS)
            break;
        ASSERT_EQ(code, ERROR_SUCCESS);
        EXPECT_EQ(length, std::strlen(name));
        names.push_back(name);
    }
    // Only direct children are listed, MiscStatus without its child 1, sorted without regard to
    // case so control precedes InprocServer32.
    EXPECT_EQ(names, (std::vector<std::string>{"control", "InprocServer32", "MiscStatus", "ProgID"}));
    DWORD shortLength = 3;
    // Index 1 is InprocServer32, 14 characters, which a length of 3 cannot hold.
    EXPECT_EQ(RegEnumKeyEx(key, 1, name, &shortLength, nullptr, nullptr, nullptr, nullptr), ERROR_MORE_DATA);

    names.clear();
    for (DWORD i = 0;; ++i) {
        DWORD length = sizeof name;
        DWORD type = 0;
        const LONG code = RegEnumValue(key, i, name, &length, nullptr, &type, nullptr, nullptr);
        if (code == ERROR_NO_MORE_ITEMS)
            break;
        ASSERT_EQ(code, ERROR_SUCCESS);
        names.push_back(name);
    }
    // Values come back in the order they were first set, not sorted.
    EXPECT_EQ(names, (std::vector<std::string>{"", "Zeta", "Alpha"}));
    RegCloseKey(key);

    // Removes the key with all its sub-keys and values, matching the path case-blind, and leaves
    // CLSID in place.
    EXPECT_EQ(RegDeleteTree(HKEY_CLASSES_ROOT, "clsid\\{x}"), ERROR_SUCCESS);
    EXPECT_EQ(RegOpenKeyEx(HKEY_CLASSES_ROOT, "CLSID\\{X}", 0, 0x3F, &key), ERROR_FILE_NOT_FOUND);
    EXPECT_EQ(RegOpenKeyEx(HKEY_CLASSES_ROOT, "CLSID", 0, 0x3F, &key), ERROR_SUCCESS);
    RegCloseKey(key);
}

TEST_F(WinReg, AnOpenKeySeesWritesOfOthers) {
    HKEY key = Create(HKEY_LOCAL_MACHINE, "Software\\Shared");
    // Another writer replaces the hive behind the open handle.
    dir_.write("machine/HKLM.reg",
               std::string(kRegHeader) + "\n\n[HKEY_LOCAL_MACHINE\\Software\\Shared]\n\"v\"=\"new\"\n");
    DWORD type = 0;
    std::string data;
    // Reading through the open handle sees the replaced file, not the tree as it was when the
    // handle was made.
    EXPECT_EQ(Get(key, "V", type, data), ERROR_SUCCESS);
    EXPECT_EQ(data, std::string("new\0", 4));
    RegCloseKey(key);
}

// Not a fixture test: its hive goes to memory (tmpfs) when the machine has one, because a
// thousand fsync-ed writes to a real disk take half a minute and the point here is the lock.
TEST(WinRegRace, TwoProcessesWritingAtOnceLoseNothing) {
    constexpr int kValuesEach = 500;
    // Declared before the TempDir so TMPDIR is already set when that folder is made, and restored
    // only after it is removed.
    std::optional<ScopedEnv> inMemory;
    if (std::filesystem::is_directory("/dev/shm"))
        inMemory.emplace("TMPDIR", "/dev/shm");
    TempDir dir;
    ScopedEnv machine("NVX_REGISTRY", dir.path().string());
    // The pipe is a start signal: each child blocks in read until every write end is closed, then
    // read returns at end of file.
    int start[2];
    ASSERT_EQ(::pipe(start), 0);
    std::vector<pid_t> writers;
    for (int writer = 0; writer < 2; ++writer) {
        const pid_t pid = ::fork();
        ASSERT_GE(pid, 0);
        if (pid == 0) {
            ::close(start[1]);
            // End of file needs every write end closed, so the child first closed its own copy.
            char go;
            (void)!::read(start[0], &go, 1);  // both start when the pipe closes
            // Counts failed calls; _exit then reports them through the exit status without running
            // destructors or test teardown in the child.
            int failures = 0;
            for (int i = 0; i < kValuesEach; ++i) {
                HKEY key = nullptr;
                failures += RegCreateKeyEx(HKEY_LOCAL_MACHINE, "Software\\Race", 0, nullptr, 0, 0x3F, nullptr,
                                           &key, nullptr) != ERROR_SUCCESS;
                // Names are unique per writer and index, so each of the 1000 writes adds a new
                // value and a lost update shows as a missing one.
                const auto name = "w" + std::to_string(writer) + "-" + std::to_string(i);
                const auto text = name + '\0';
                failures +=
                    RegSetValueEx(key, name.c_str(), 0, REG_SZ, reinterpret_cast<const BYTE*>(text.data()),
                                  static_cast<DWORD>(text.size())) != ERROR_SUCCESS;
                RegCloseKey(key);
            }
            ::_exit(failures == 0 ? 0 : 1);
        }
        writers.push_back(pid);
    }
    ::close(start[0]);
    ::close(start[1]);
    for (pid_t pid : writers) {
        int status = 0;
        ASSERT_EQ(::waitpid(pid, &status, 0), pid);
        // Status 0 means none of that child's creates and sets failed.
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    }

    HKEY key = nullptr;
    ASSERT_EQ(RegOpenKeyEx(HKEY_LOCAL_MACHINE, "Software\\Race", 0, KEY_READ, &key), ERROR_SUCCESS);
    int present = 0;
    for (int writer = 0; writer < 2; ++writer) {
        for (int i = 0; i < kValuesEach; ++i) {
            const auto name = "w" + std::to_string(writer) + "-" + std::to_string(i);
            char data[32] = {};
            DWORD size = sizeof data;
            DWORD type = 0;
            // A value counts only if its type and bytes, the name plus a zero, match what was
            // written.
            if (RegQueryValueEx(key, name.c_str(), nullptr, &type, reinterpret_cast<BYTE*>(data), &size) ==
                    ERROR_SUCCESS &&
                type == REG_SZ && std::string(data, size) == name + '\0')
                ++present;
        }
    }
    // Every value from both writers must survive; a write based on a stale copy of the hive would
    // drop the other process's values.
    EXPECT_EQ(present, 2 * kValuesEach);
    RegCloseKey(key);
}

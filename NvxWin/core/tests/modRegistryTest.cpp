/*
 * Tests the registry helpers against hives kept as text files: the fixture points both hive
 * variables at a fresh temporary folder, each test writes through the helpers or raw through the
 * nvx::registry calls, and then checks the hive text or the values read back. The checks cover
 * product settings, failing writes, the trailing zero of stored strings, typed values, writes to
 * the user hive, and the auto-dial values.
 */
#include <gtest/gtest.h>

#include "nvx/registry/WinReg.h"
#include "nvx/test/TempDir.h"
#include "nvxwin/core/modRegistry.h"

using namespace nvxwin;
namespace reg = nvx::registry;
using nvx::test::ReadFile;
using nvx::test::ScopedEnv;
using nvx::test::TempDir;

namespace {

using Bytes = std::vector<std::uint8_t>;
const char* const kInternet = "Software\\Microsoft\\Windows\\CurrentVersion\\Internet Settings";

// dir_ is declared before the two ScopedEnv members, so it is built first and its path exists when
// they are set; members are destroyed in reverse, so both variables are restored before the folder
// goes.
class Registry : public ::testing::Test {
protected:
    TempDir dir_;
    ScopedEnv machine_{"NVX_REGISTRY", (dir_ / "machine").string()};
    ScopedEnv user_{"NVX_USER_REGISTRY", (dir_ / "user").string()};

    std::string MachineHive() const { return ReadFile(dir_ / "machine/HKLM.reg"); }
    std::string UserHive() const { return ReadFile(dir_ / "user/HKCU.reg"); }

    // Stores raw bytes as another program might have written them.
    static void Store(HKEY root, const char* path, const char* name, reg::DWORD type,
                      const std::string& data) {
        // A failing ASSERT here returns only from Store, not from the test, so later checks still
        // run on a missing value.
        HKEY key = nullptr;
        ASSERT_EQ(reg::RegCreateKeyEx(root, path, 0, nullptr, 0, 0x3F, nullptr, &key, nullptr),
                  reg::ERROR_SUCCESS);
        ASSERT_EQ(reg::RegSetValueEx(key, name, 0, type, reinterpret_cast<const reg::BYTE*>(data.data()),
                                     static_cast<reg::DWORD>(data.size())),
                  reg::ERROR_SUCCESS);
        reg::RegCloseKey(key);
    }
};

}  // namespace

TEST_F(Registry, SettingsLiveUnderTheProductKey) {
    // With no hive file yet, the given default comes back, here the empty string.
    EXPECT_EQ(ReadSetting("Norvex for Windows", "Settings\\Connection", "Type", ""), "");  // no hive at all
    EXPECT_EQ(WriteSetting("Norvex for Windows", "Settings\\Connection", "Type", "1"), 0);
    EXPECT_EQ(WriteSetting("Norvex for Windows", "Settings\\Connection", "Phonebook", "My ISP"), 0);
    EXPECT_NE(
        MachineHive().find("[HKEY_LOCAL_MACHINE\\Software\\Quorvan-Miradex\\Norvex for Windows\\Settings\\"
                           "Connection]\n\"Type\"=\"1\"\n\"Phonebook\"=\"My ISP\"\n"),
        std::string::npos)
        << MachineHive();
    // The product, section and value names are matched without regard to case.
    EXPECT_EQ(ReadSetting("norvex for windows", "settings\\connection", "TYPE", "x"), "1");
    EXPECT_EQ(ReadSetting("Norvex for Windows", "Settings\\Connection", "Missing", "dflt"), "dflt");
    EXPECT_EQ(ReadSetting("Norvex for Windows", "No such section", "Type", "dflt"), "dflt");

    // An empty product and section write straight onto the vendor key itself, with no sub-key
    // below it.
    EXPECT_EQ(WriteSetting("", "", "Top", "t"), 0);
    EXPECT_NE(MachineHive().find("[HKEY_LOCAL_MACHINE\\Software\\Quorvan-Miradex]\n\"Top\"=\"t\"\n"),
              std::string::npos);
    EXPECT_EQ(ReadSetting("", "", "Top", ""), "t");
}

TEST_F(Registry, WritesReportTheWindowsCode) {
    // A hive that cannot be parsed makes the write fail with the Windows code, makes the read fall
    // back to its default, and is left unchanged on disk.
    dir_.write("machine/HKLM.reg", "not a hive");
    EXPECT_EQ(WriteSetting("Norvex for Windows", "Settings\\Connection", "Type", "1"), reg::ERROR_BADDB);
    EXPECT_EQ(ReadSetting("Norvex for Windows", "Settings\\Connection", "Type", "dflt"), "dflt");
    EXPECT_EQ(MachineHive(), "not a hive");
}

TEST_F(Registry, GetKeyValueDropsOnlyAStoredZero) {
    // The same text stored with and without its terminating zero must read back alike; a lone zero
    // reads as empty, and a DWORD is not text, so the default "d" is returned.
    Store(reg::HKEY_LOCAL_MACHINE, "Software\\Other", "WithZero", reg::REG_SZ, std::string("abc\0", 4));
    Store(reg::HKEY_LOCAL_MACHINE, "Software\\Other", "WithoutZero", reg::REG_SZ, "abc");
    Store(reg::HKEY_LOCAL_MACHINE, "Software\\Other", "Empty", reg::REG_SZ, std::string("\0", 1));
    Store(reg::HKEY_LOCAL_MACHINE, "Software\\Other", "Number", reg::REG_DWORD, std::string("\x2a\0\0\0", 4));
    const auto get = [](const char* name) {
        return GetKeyValue(reg::HKEY_LOCAL_MACHINE, "Software\\Other", name, "d");
    };
    EXPECT_EQ(get("WithZero"), "abc");
    EXPECT_EQ(get("WithoutZero"), "abc");
    EXPECT_EQ(get("Empty"), "");
    EXPECT_EQ(get("Number"), "d");
}

TEST_F(Registry, TypedValuesRoundTrip) {
    HKEY key = nullptr;
    ASSERT_EQ(reg::RegCreateKeyEx(reg::HKEY_LOCAL_MACHINE, "Software\\Typed", 0, nullptr, 0, 0x3F, nullptr,
                                  &key, nullptr),
              0);
    // 1, 4 and 3 are the Windows type numbers for text, DWORD and binary; a mismatched pairing or
    // an unhandled type gives ERROR_INVALID_PARAMETER and stores nothing.
    EXPECT_EQ(SetTypedValue(key, "Text", 1, std::string("hello")), 0);
    EXPECT_EQ(SetTypedValue(key, "Number", 4, -2), 0);
    EXPECT_EQ(SetTypedValue(key, "Blob", 3, Bytes{1, 0, 255}), 0);
    EXPECT_EQ(SetTypedValue(key, "Wrong", 4, std::string("x")), reg::ERROR_INVALID_PARAMETER);
    EXPECT_EQ(SetTypedValue(key, "Wrong", 7, std::string("x")), reg::ERROR_INVALID_PARAMETER);
    // -2 is stored as its 32-bit two's complement, which the hive shows as fffffffe; a binary
    // value shows its bytes as hex.
    EXPECT_NE(MachineHive().find("\"Number\"=dword:fffffffe\n\"Blob\"=hex:01,00,ff\n"), std::string::npos);

    std::int32_t type = 0;
    RegistryValue value;
    EXPECT_EQ(QueryTypedValue(key, "Text", type, value), 0);
    EXPECT_EQ(type, 1);
    // Unlike GetKeyValue, QueryTypedValue keeps the zero that SetTypedValue stored after the text.
    EXPECT_EQ(value, RegistryValue(std::string("hello\0", 6)));  // the stored zero comes back
    EXPECT_EQ(QueryTypedValue(key, "Number", type, value), 0);
    EXPECT_EQ(type, 4);
    EXPECT_EQ(value, RegistryValue(-2));
    EXPECT_EQ(QueryTypedValue(key, "Blob", type, value), 0);
    EXPECT_EQ(type, 3);
    EXPECT_EQ(value, RegistryValue(Bytes{1, 0, 255}));

    // A missing value leaves both outputs alone; another type gives -1.
    EXPECT_EQ(QueryTypedValue(key, "Missing", type, value), reg::ERROR_FILE_NOT_FOUND);
    // type and value still hold what the Blob query left in them.
    EXPECT_EQ(type, 3);
    EXPECT_EQ(value, RegistryValue(Bytes{1, 0, 255}));
    const std::string multi("a\0\0", 3);
    reg::RegSetValueEx(key, "Multi", 0, reg::REG_MULTI_SZ, reinterpret_cast<const reg::BYTE*>(multi.data()),
                       3);
    // REG_MULTI_SZ is none of the three handled types.
    EXPECT_EQ(QueryTypedValue(key, "Multi", type, value), -1);
    reg::RegCloseKey(key);
}

TEST_F(Registry, WriteUserStringGoesToTheUserHive) {
    EXPECT_TRUE(WriteUserString("Software\\Microsoft\\Windows\\CurrentVersion\\RunOnce", "NvxWin",
                                "\"/opt/nvx/NvxWin\" VIEWST"));
    // The quotes inside the value are escaped with a backslash in the hive text.
    EXPECT_NE(UserHive().find("[HKEY_CURRENT_USER\\Software\\Microsoft\\Windows\\CurrentVersion\\RunOnce]\n"
                              "\"NvxWin\"=\"\\\"/opt/nvx/NvxWin\\\" VIEWST\"\n"),
              std::string::npos)
        << UserHive();
    // The machine hive stays empty: nothing from this write reaches it.
    EXPECT_EQ(MachineHive(), "");
}

TEST_F(Registry, AutoDialIsForcedOnlyByEnableOneAndNoNetZero) {
    EXPECT_FALSE(IsAutoDialForced());  // no key
    // Four little-endian bytes for a small n, e.g. 1 gives 01 00 00 00.
    const auto dword = [](int n) { return std::string{char(n), 0, 0, 0}; };
    const struct {
        const char* name;
        reg::DWORD enableType;
        std::string enable;
        reg::DWORD noNetType;  // REG_NONE: value missing
        std::string noNet;
        bool forced;
    } cases[] = {
        {"number 1, no NoNet", reg::REG_DWORD, dword(1), reg::REG_NONE, "", true},
        {"binary 01 00 00 00", reg::REG_BINARY, dword(1), reg::REG_NONE, "", true},
        {"two-byte binary", reg::REG_BINARY, std::string("\1\0", 2), reg::REG_NONE, "", false},
        {"NoNet 1", reg::REG_DWORD, dword(1), reg::REG_DWORD, dword(1), false},
        {"NoNet binary 0", reg::REG_DWORD, dword(1), reg::REG_BINARY, dword(0), true},
        {"NoNet odd binary", reg::REG_DWORD, dword(1), reg::REG_BINARY, std::string("\1", 1), true},
        {"Enable 0", reg::REG_DWORD, dword(0), reg::REG_NONE, "", false},
        {"Enable as text", reg::REG_SZ, std::string("1\0", 2), reg::REG_NONE, "", false},
    };
    for (const auto& c : cases) {
        // Each case gets its own user hive, so values stored by earlier cases cannot change its
        // result.
        TempDir user;
        ScopedEnv hive("NVX_USER_REGISTRY", user.path().string());
        Store(reg::HKEY_CURRENT_USER, kInternet, "EnableAutoDial", c.enableType, c.enable);
        if (c.noNetType != reg::REG_NONE)
            Store(reg::HKEY_CURRENT_USER, kInternet, "NoNetAutoDial", c.noNetType, c.noNet);
        EXPECT_EQ(IsAutoDialForced(), c.forced) << c.name;
    }
}

TEST_F(Registry, SetAutoDialValueRewritesOnlyExistingNumbers) {
    SetAutoDialValue("EnableAutoDial", 1);  // no key: nothing happens
    EXPECT_EQ(UserHive(), "");

    // Only a value that already exists as four bytes is rewritten, and it keeps its stored type:
    // binary stays hex and a DWORD stays dword; missing values and text values are left as they
    // are.
    Store(reg::HKEY_CURRENT_USER, kInternet, "EnableAutoDial", reg::REG_BINARY, std::string(4, '\0'));
    Store(reg::HKEY_CURRENT_USER, kInternet, "Text", reg::REG_SZ, std::string("0\0", 2));
    const auto before = UserHive();
    SetAutoDialValue("NoNetAutoDial", 1);
    SetAutoDialValue("Text", 1);
    EXPECT_EQ(UserHive(), before);

    SetAutoDialValue("EnableAutoDial", 1);
    EXPECT_NE(UserHive().find("\"EnableAutoDial\"=hex:01,00,00,00\n"), std::string::npos) << UserHive();
    Store(reg::HKEY_CURRENT_USER, kInternet, "NoNetAutoDial", reg::REG_DWORD, std::string(4, '\0'));
    SetAutoDialValue("NoNetAutoDial", 1);
    EXPECT_NE(UserHive().find("\"NoNetAutoDial\"=dword:00000001\n"), std::string::npos) << UserHive();
}

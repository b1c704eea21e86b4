// -K and -k write the exit code into the hives of the registry stand-in; read back with the
// registry calls.
#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "nvx/registry/WinReg.h"
#include "nvx/smbios/testing/Fixture.h"
#include "nvx/test/ProcessRunner.h"
#include "nvx/test/TempDir.h"

using namespace nvx::smbios::testing;
using nvx::test::RunProgram;
using nvx::test::ScopedEnv;
using nvx::test::TempDir;

namespace reg = nvx::registry;

namespace {

class RegistryRecord : public ::testing::Test {
protected:
    RegistryRecord()
        : machineHive_("NVX_REGISTRY", (dir_ / "hklm").string()),
          userHive_("NVX_USER_REGISTRY", (dir_ / "hkcu").string()) {}

    int Run(const Fixture& machine, std::vector<std::string> arguments) {
        ScopedEnv smbios("NVX_SMBIOS", dir_.write("machine.bin", machine.Dump()).string());
        const auto result = RunProgram("pcident", arguments, dir_.path());
        output_ = result.out;
        return result.exitCode;
    }

    static std::optional<std::string> Value(reg::HKEY root, const char* key, const char* name) {
        reg::HKEY open = nullptr;
        if (reg::RegOpenKeyEx(root, key, 0, reg::KEY_READ, &open) != reg::ERROR_SUCCESS)
            return std::nullopt;
        std::string data(4096, '\0');
        reg::DWORD type = 0, size = static_cast<reg::DWORD>(data.size());
        const auto status = reg::RegQueryValueEx(open, name, nullptr, &type,
                                                 reinterpret_cast<reg::BYTE*>(data.data()), &size);
        reg::RegCloseKey(open);
        if (status != reg::ERROR_SUCCESS || type != reg::REG_SZ)
            return std::nullopt;
        return data.substr(0, size);
    }

    static void Set(reg::HKEY root, const char* key, const char* name, const std::string& text) {
        reg::HKEY open = nullptr;
        char noClass[] = "";
        ASSERT_EQ(reg::RegCreateKeyEx(root, key, 0, noClass, 0, reg::KEY_ALL_ACCESS, nullptr, &open, nullptr),
                  reg::ERROR_SUCCESS);
        reg::RegSetValueEx(open, name, 0, reg::REG_SZ, reinterpret_cast<const reg::BYTE*>(text.data()),
                           static_cast<reg::DWORD>(text.size()));
        reg::RegCloseKey(open);
    }

    TempDir dir_;
    ScopedEnv machineHive_, userHive_;
    std::string output_;
};

}  // namespace

TEST_F(RegistryRecord, RecordAndAppendTheExitCode) {
    const auto user = reg::HKEY_CURRENT_USER;
    EXPECT_EQ(Run(DesktopOfTheMaker(), {"-K", "HKCU\\Software\\Test\\Result"}), 0xFF);
    EXPECT_EQ(output_, "0xff  QM Quartz\n");
    EXPECT_EQ(Value(user, "Software\\Test", "Result"), "\xff");

    EXPECT_EQ(Run(DesktopOfTheMaker(), {"-kHKCU\\Software\\Test\\Result"}), 0xFF);
    EXPECT_EQ(Run(DesktopOfTheMaker(), {"-k", "HKCU\\Software\\Test\\Result"}), 0xFF);
    EXPECT_EQ(Value(user, "Software\\Test", "Result"), "\xff\xff\xff");

    // Exit code 0: -k rewrites the text unchanged, -K writes the empty text.
    EXPECT_EQ(Run(ForeignMachine(), {"-k", "HKCU\\Software\\Test\\Result"}), 0);
    EXPECT_EQ(Value(user, "Software\\Test", "Result"), "\xff\xff\xff");
    EXPECT_EQ(Run(ForeignMachine(), {"-K", "HKCU\\Software\\Test\\Result"}), 0);
    EXPECT_EQ(Value(user, "Software\\Test", "Result"), "");

    // What does not fit the 256-byte buffer is replaced.
    Set(user, "Software\\Test", "Result", std::string(256, 'x'));
    Run(DesktopOfTheMaker(), {"-k", "HKCU\\Software\\Test\\Result"});
    EXPECT_EQ(Value(user, "Software\\Test", "Result"), std::string(256, 'x') + "\xff");
    Run(DesktopOfTheMaker(), {"-k", "HKCU\\Software\\Test\\Result"});
    EXPECT_EQ(Value(user, "Software\\Test", "Result"), "\xff");
}

TEST_F(RegistryRecord, MachineHiveTheLastPathAndUnusablePaths) {
    // On a notebook -K alone sets a flag bit: nothing is printed, the PC ID is recorded.
    EXPECT_EQ(Run(NotebookOfTheMaker(), {"-K", "HKCU\\Ignored\\V", "-KHKLM\\Software\\QM\\PcId"}), 0x2A);
    EXPECT_EQ(output_, "");
    EXPECT_EQ(Value(reg::HKEY_LOCAL_MACHINE, "Software\\QM", "PcId"), "\x2a");
    EXPECT_EQ(Value(reg::HKEY_CURRENT_USER, "Ignored", "V"), std::nullopt);

    // With -p the recorded code is the encoded one, as the exit code is.
    EXPECT_EQ(Run(NotebookOfTheMaker(), {"-p", "-K", "HKLM\\Code"}), 0x78);
    EXPECT_EQ(Value(reg::HKEY_LOCAL_MACHINE, "Code", "Code"), "\x78");

    // Unusable paths record nothing: the user's hive is never written.
    for (const char* path : {"HKCU", "HKCU\\Key\\", "HKEY_CURRENT_USER\\Key\\V", "hkcu\\Key\\V"}) {
        SCOPED_TRACE(path);
        EXPECT_EQ(Run(DesktopOfTheMaker(), {"-K", path}), 0xFF);
    }
    EXPECT_TRUE(!std::filesystem::exists(dir_ / "hkcu") || std::filesystem::is_empty(dir_ / "hkcu"));
}

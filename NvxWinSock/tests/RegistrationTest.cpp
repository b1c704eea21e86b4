// What registration leaves in the hives, and the version block in the module file.
#include <gtest/gtest.h>

#include <cstring>
#include <map>
#include <set>

#include "ElfSection.h"
#include "ModuleHarness.h"
#include "VersionResource.h"
#include "nvx/registry/WinReg.h"

using namespace nvxsock::test;
namespace reg = nvx::registry;

namespace {

// These are the paths under HKEY_CLASSES_ROOT that registration writes: the control class, its
// property page class, the ProgID and the type library.
constexpr const char* kControl = "CLSID\\{00E2FB34-46D0-11D4-BB1A-00A00C425042}";
constexpr const char* kPage = "CLSID\\{00E2FB35-46D0-11D4-BB1A-00A00C425042}";
constexpr const char* kProgId = "NvxWinSock.NvxWinSockCtrl.1";
constexpr const char* kTypeLib = "TypeLib\\{00E2FB31-46D0-11D4-BB1A-00A00C425042}";

// Returns true when the key opens for reading under HKEY_CLASSES_ROOT.
bool KeyExists(const std::string& path) {
    reg::HKEY key = nullptr;
    if (reg::RegOpenKeyEx(reg::HKEY_CLASSES_ROOT, path.c_str(), 0, reg::KEY_READ, &key) != reg::ERROR_SUCCESS)
        return false;
    reg::RegCloseKey(key);
    return true;
}

// The text of a value, or "<none>" when the key or value is missing.
std::string Text(const std::string& path, const char* value = nullptr) {
    reg::HKEY key = nullptr;
    if (reg::RegOpenKeyEx(reg::HKEY_CLASSES_ROOT, path.c_str(), 0, reg::KEY_READ, &key) != reg::ERROR_SUCCESS)
        return "<none>";
    // One byte is held back from size, so the zero-filled buffer stays NUL-terminated even when
    // the value fills 511 bytes.
    char data[512] = {};
    reg::DWORD size = sizeof data - 1, type = 0;
    const bool ok = reg::RegQueryValueEx(key, value, nullptr, &type, reinterpret_cast<reg::BYTE*>(data),
                                         &size) == reg::ERROR_SUCCESS;
    reg::RegCloseKey(key);
    return ok && type == reg::REG_SZ ? std::string(data) : "<none>";
}

std::set<std::string> SubKeys(const std::string& path) {
    std::set<std::string> names;
    reg::HKEY key = nullptr;
    if (reg::RegOpenKeyEx(reg::HKEY_CLASSES_ROOT, path.c_str(), 0, reg::KEY_READ, &key) != reg::ERROR_SUCCESS)
        return names;
    // The loop enumerates by index until RegEnumKeyEx fails, so running out of keys and any other
    // error both end it.
    for (reg::DWORD i = 0;; ++i) {
        char name[256];
        // length is reset on each round because the call overwrites it with the length of the name
        // it found.
        reg::DWORD length = sizeof name;
        if (reg::RegEnumKeyEx(key, i, name, &length, nullptr, nullptr, nullptr, nullptr) !=
            reg::ERROR_SUCCESS)
            break;
        names.insert(name);
    }
    reg::RegCloseKey(key);
    return names;
}

class Registration : public ::testing::Test {
protected:
    nvx::test::TempDir dir;
    // NVX_REGISTRY points the registry at hives inside the temporary directory, so each test works
    // on hives of its own.
    nvx::test::ScopedEnv registry{"NVX_REGISTRY", (dir / "hives").string()};
};

TEST_F(Registration, WritesBothClassesAsTheirTableSays) {
    ASSERT_EQ(CallModuleEntry("DllRegisterServer"), S_OK);
    const std::string path = ModulePath();  // its short form is itself on Linux
    const std::string control = kControl;
    const std::map<std::string, std::string> expected = {
        {kProgId, "NvxWinSock Control"},
        {std::string(kProgId) + "\\CLSID", "{00E2FB34-46D0-11D4-BB1A-00A00C425042}"},
        {std::string(kProgId) + "\\Insertable", ""},
        {control, "NvxWinSock Control"},
        {control + "\\ProgID", kProgId},
        {control + "\\InprocServer32", path},
        {control + "\\ToolboxBitmap32", path + ", 1"},
        {control + "\\MiscStatus", "0"},
        {control + "\\MiscStatus\\1", "131473"},
        {control + "\\Control", ""},
        {control + "\\TypeLib", "{00E2FB31-46D0-11D4-BB1A-00A00C425042}"},
        {control + "\\Version", "1.0"},
        {control + "\\Insertable", ""},
        {kPage, "NvxWinSock Property Page"},
        {std::string(kPage) + "\\InprocServer32", path},
    };
    for (const auto& [key, value] : expected) EXPECT_EQ(Text(key), value) << key;
    // The subkey sets are compared whole, so an extra key fails the test as surely as a missing
    // one.
    EXPECT_EQ(SubKeys(control),
              (std::set<std::string>{"Control", "InprocServer32", "Insertable", "MiscStatus", "ProgID",
                                     "ToolboxBitmap32", "TypeLib", "Version"}));
    EXPECT_EQ(SubKeys(kPage), (std::set<std::string>{"InprocServer32"}));
    // No ThreadingModel value is written for either class.
    EXPECT_EQ(Text(control + "\\InprocServer32", "ThreadingModel"), "<none>");
    EXPECT_EQ(Text(std::string(kPage) + "\\InprocServer32", "ThreadingModel"), "<none>");

    EXPECT_EQ(Text(std::string(kTypeLib) + "\\1.0"), "NvxWinSock OLE Control module");
    EXPECT_EQ(Text(std::string(kTypeLib) + "\\1.0\\FLAGS"), "2");
    // The type library path is registered under language 409 and the linux64 platform key.
    EXPECT_EQ(Text(std::string(kTypeLib) + "\\1.0\\409\\linux64"), path);
    EXPECT_EQ(Text("Interface\\{00E2FB32-46D0-11D4-BB1A-00A00C425042}"), "_DNvxWinSock");
    EXPECT_EQ(Text("Interface\\{00E2FB33-46D0-11D4-BB1A-00A00C425042}\\TypeLib", "Version"), "1.0");

    // Registering again changes nothing.
    const std::string hive = nvx::test::ReadFile(dir / "hives/HKLM.reg");
    ASSERT_EQ(CallModuleEntry("DllRegisterServer"), S_OK);
    EXPECT_EQ(nvx::test::ReadFile(dir / "hives/HKLM.reg"), hive);
}

TEST_F(Registration, UnregisteringRemovesExactlyWhatRegisteringWrote) {
    reg::HKEY key = nullptr;
    // These keys are not registration's own, an unrelated class and another version of the type
    // library, and unregistering must leave both in place.
    ASSERT_EQ(reg::RegCreateKeyEx(reg::HKEY_CLASSES_ROOT, "CLSID\\{11111111-2222-3333-4444-555555555555}", 0,
                                  nullptr, 0, reg::KEY_WRITE, nullptr, &key, nullptr),
              reg::ERROR_SUCCESS);
    reg::RegCloseKey(key);
    ASSERT_EQ(
        reg::RegCreateKeyEx(reg::HKEY_CLASSES_ROOT, "TypeLib\\{00E2FB31-46D0-11D4-BB1A-00A00C425042}\\2.0", 0,
                            nullptr, 0, reg::KEY_WRITE, nullptr, &key, nullptr),
        reg::ERROR_SUCCESS);
    reg::RegCloseKey(key);

    ASSERT_EQ(CallModuleEntry("DllRegisterServer"), S_OK);
    ASSERT_EQ(CallModuleEntry("DllUnregisterServer"), S_OK);
    for (const char* gone : {kProgId, kControl, kPage, "TypeLib\\{00E2FB31-46D0-11D4-BB1A-00A00C425042}\\1.0",
                             "Interface\\{00E2FB32-46D0-11D4-BB1A-00A00C425042}",
                             "Interface\\{00E2FB33-46D0-11D4-BB1A-00A00C425042}"})
        EXPECT_FALSE(KeyExists(gone)) << gone;
    EXPECT_TRUE(KeyExists("CLSID\\{11111111-2222-3333-4444-555555555555}"));
    EXPECT_TRUE(KeyExists("TypeLib\\{00E2FB31-46D0-11D4-BB1A-00A00C425042}\\2.0")) << "another version stays";

    EXPECT_EQ(CallModuleEntry("DllUnregisterServer"), S_OK) << "nothing left to remove is no failure";
}

TEST_F(Registration, AHiveThatCannotBeWrittenFailsTheTypeLibraryStep) {
    // A hive file that does not parse makes both entry points fail at the type library step, and
    // the file itself is left untouched.
    const auto hive = dir.write("hives/HKLM.reg", "this is not a hive\n");
    EXPECT_EQ(CallModuleEntry("DllRegisterServer"), SELFREG_E_TYPELIB);
    EXPECT_EQ(CallModuleEntry("DllUnregisterServer"), SELFREG_E_TYPELIB);
    EXPECT_EQ(nvx::test::ReadFile(hive), "this is not a hive\n");
}

TEST(ModuleFile, ExportsOnlyItsEntryPointsAndCarriesItsVersionBlock) {
    void* module = dlopen(ModulePath().c_str(), RTLD_NOW | RTLD_LOCAL);
    ASSERT_NE(module, nullptr);
    for (const char* name :
         {"DllCanUnloadNow", "DllGetClassObject", "DllRegisterServer", "DllUnregisterServer"})
        EXPECT_NE(dlsym(module, name), nullptr) << name;
    // Internal C++ symbols are not exported, so this mangled name must not resolve.
    EXPECT_EQ(dlsym(module, "_ZN7nvxsock11ModuleState3GetEv"), nullptr);  // nvxsock::ModuleState::Get()
    dlclose(module);

    // The version block is read straight from a named ELF section of the module file.
    const auto bytes = ReadElfSection(ModulePath(), nvxsock::kVersionSection);
    ASSERT_TRUE(bytes);
    ASSERT_GE(bytes->size(), sizeof(nvxsock::VersionBlock));
    nvxsock::VersionBlock v;
    // memcpy copies the bytes into an aligned struct instead of reading through a pointer into the
    // section buffer.
    std::memcpy(&v, bytes->data(), sizeof v);
    EXPECT_STREQ(v.magic, nvxsock::kVersionMagic);
    EXPECT_EQ((std::vector<int>{v.fileVersion[0], v.fileVersion[1], v.fileVersion[2], v.fileVersion[3]}),
              (std::vector<int>{1, 0, 0, 2}));
    EXPECT_STREQ(v.fileVersionText, "1, 0, 0, 2");
    EXPECT_STREQ(v.productVersionText, "1, 0, 0, 2");
    EXPECT_EQ(v.fileType, nvxsock::VFT_DLL);
    EXPECT_STREQ(v.fileDescription, "NvxWinSock OLE Control Module");
    EXPECT_STREQ(v.productName, "NvxWinSock OLE Control Module");
    EXPECT_STREQ(v.internalName, "NvxWinSock");
    EXPECT_STREQ(v.originalFilename, "NvxWinSock.OCX");
    EXPECT_EQ(v.translationLanguage, 0x0409);
    EXPECT_EQ(v.translationCodePage, 0x04B0);
    // The resource language is stored apart from the translation pair and holds a different value.
    EXPECT_EQ(v.resourceLanguage, 1046);
}

}  // namespace

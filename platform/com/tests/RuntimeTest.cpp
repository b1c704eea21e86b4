// Finding and loading servers through the registry, and registering type libraries.
#include <gtest/gtest.h>

#include "nvx/com/Registration.h"
#include "nvx/com/Runtime.h"
#include "nvx/registry/WinReg.h"
#include "nvx/test/TempDir.h"

using namespace nvx::com;
namespace reg = nvx::registry;

namespace {

constexpr CLSID kClass{0xCAFE0001, 0x1, 0x2, {1, 2, 3, 4, 5, 6, 7, 8}};

class Runtime : public ::testing::Test {
protected:
    nvx::test::TempDir dir;
    // Each test gets NVX_REGISTRY set to hives under its own temporary folder, so it starts with
    // no registrations, as the first lookup below shows.
    nvx::test::ScopedEnv registry{"NVX_REGISTRY", (dir / "hives").string()};

    void Register(const std::string& server) {
        // The ProgID key holds the class's GUID text, and the class's InprocServer32 key holds the
        // server path.
        ASSERT_TRUE(WriteClassKeys({{"Sample.Thing.1\\CLSID", GuidToString(kClass)},
                                    {"CLSID\\" + GuidToString(kClass) + "\\InprocServer32", server}}));
    }
};

TEST_F(Runtime, ProgIdsLeadToTheirClass) {
    CLSID clsid;
    EXPECT_EQ(CLSIDFromProgID("Sample.Thing.1", &clsid), REGDB_E_CLASSNOTREG);
    Register("/nowhere.so");
    // ProgID lookup ignores case.
    ASSERT_EQ(CLSIDFromProgID("sample.thing.1", &clsid), S_OK);
    EXPECT_EQ(clsid, kClass);
    ASSERT_TRUE(WriteClassKeys({{"Broken.1\\CLSID", "not a guid"}}));
    // A CLSID value that is not a GUID gives CO_E_CLASSSTRING.
    EXPECT_EQ(CLSIDFromProgID("Broken.1", &clsid), CO_E_CLASSSTRING);
    // A ProgID containing a backslash is refused with the same error, even though a key of that
    // name exists.
    EXPECT_EQ(CLSIDFromProgID("Sample.Thing.1\\CLSID", &clsid), CO_E_CLASSSTRING);
}

TEST_F(Runtime, CreationFailsCleanlyForEveryKindOfMissingServer) {
    // object starts non-null, so the check below sees the failure reset it.
    void* object = this;
    EXPECT_EQ(CoCreateInstance(kClass, nullptr, CLSCTX_INPROC_SERVER, IID_IUnknown, &object),
              REGDB_E_CLASSNOTREG);
    EXPECT_EQ(object, nullptr);
    struct Case {
        std::string server;
        HRESULT result;
    };
    // A file that exists but is not a loadable module counts as not found, like relative and
    // missing paths. Only a real module without the entry point gives CO_E_ERRORINDLL.
    const std::string notAModule = dir.write("plain.txt", "text").string();
    // A shared object without DllGetClassObject: our own sockets layer.
    const std::string notAServer = std::string(NVX_WINSOCK_LIBRARY);
    for (const Case& c :
         {Case{"relative/server.so", CO_E_DLLNOTFOUND}, Case{"/nowhere/server.so", CO_E_DLLNOTFOUND},
          Case{notAModule, CO_E_DLLNOTFOUND}, Case{notAServer, CO_E_ERRORINDLL}}) {
        Register(c.server);
        EXPECT_EQ(CoCreateInstance(kClass, nullptr, CLSCTX_ALL, IID_IUnknown, &object), c.result) << c.server;
        // Whatever the failure, the module is not left loaded.
        EXPECT_FALSE(IsModuleLoaded(c.server)) << c.server;
    }
}

TEST_F(Runtime, TypeLibraryRegistrationIsUndoneExactly) {
    // The library holds one dispatchable interface, so registration writes an Interface key for it
    // too.
    const InterfaceDesc mine{GUID{0xAAAA0001, 1, 2, {}}, "_DMine", nullptr, TYPEFLAG_FDISPATCHABLE, {}};
    const TypeLibDesc library{GUID{0xAAAA0000, 1, 2, {}}, "MineLib", "Mine", 1, 0, 1033,
                              LIBFLAG_FCONTROL,           {&mine},   {}};
    ASSERT_EQ(RegisterTypeLib(library, "/opt/mine/mine.so"), S_OK);
    reg::HKEY key = nullptr;
    // The 1033 of the description appears as 409, its hexadecimal form, under version 1.0.
    ASSERT_EQ(reg::RegOpenKeyEx(reg::HKEY_CLASSES_ROOT,
                                "TypeLib\\{AAAA0000-0001-0002-0000-000000000000}\\1.0\\409\\linux64", 0,
                                reg::KEY_READ, &key),
              reg::ERROR_SUCCESS);
    reg::RegCloseKey(key);
    ASSERT_EQ(UnRegisterTypeLib(library), S_OK);
    for (const char* gone : {"TypeLib\\{AAAA0000-0001-0002-0000-000000000000}",
                             "Interface\\{AAAA0001-0001-0002-0000-000000000000}"})
        EXPECT_NE(reg::RegOpenKeyEx(reg::HKEY_CLASSES_ROOT, gone, 0, reg::KEY_READ, &key), reg::ERROR_SUCCESS)
            << gone;
    // Unregistering a library that is already gone still succeeds.
    EXPECT_EQ(UnRegisterTypeLib(library), S_OK);
}

}  // namespace

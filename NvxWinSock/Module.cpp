// NvxWinSock.so: the in-process server of the socket control and its property page. It starts
// the sockets layer when it is loaded and stops it when it is unloaded, and exports only the
// four entry points by name; everything else stays inside.
#include "DialogResources.h"
#include "Dialogs.h"
#include "Identities.h"
#include "ModulePath.h"
#include "ModuleState.h"
#include "NvxWinSockCtrl.h"
#include "NvxWinSockPropPage.h"
#include "ServerRegistration.h"
#include "VersionResource.h"
#include "nvx/com/ClassFactory.h"

using namespace nvx::com;
using namespace nvxsock;

namespace {

ClassFactory controlFactory(&CNvxWinSockCtrl::Create);
ClassFactory pageFactory(&CNvxWinSockPropPage::Create);

__attribute__((section(".nvx_version"), used)) const VersionBlock versionBlock{
    {'N', 'V', 'X', 'V', 'E', 'R', '1', '\0'},
    {1, 0, 0, 2},
    {1, 0, 0, 2},
    VFT_DLL,
    1046,
    0x0409,
    0x04B0,
    "1, 0, 0, 2",
    "1, 0, 0, 2",
    "NvxWinSock OLE Control Module",
    "NvxWinSock OLE Control Module",
    "NvxWinSock",
    "NvxWinSock.OCX",
    "Quorvan-Miradex",
    "Copyright (C) 2000 Quorvan-Miradex. All rights reserved.",
};

constexpr HRESULT kLoadFailed = HRESULT_FROM_WIN32(ERROR_DLL_INIT_FAILED);

// A module whose sockets layer did not start is unusable: every entry point refuses, and the
// message (string 104) is shown once, when a host first reaches the module.
bool Usable() {
    if (ModuleState::Get().SocketsStarted())
        return true;
    static bool told = false;
    if (!told) {
        told = true;
        ui::ShowMessageBox(kSocketsNotStarted);
    }
    return false;
}

__attribute__((constructor)) void OnLoad() {
    ModuleState::Get().StartSockets();
}
__attribute__((destructor)) void OnUnload() {
    ModuleState::Get().StopSockets();
    ModuleState::Destroy();
}

}  // namespace

extern "C" {

__attribute__((visibility("default"))) HRESULT DllCanUnloadNow() {
    // A module that could not start holds nothing and may go at once.
    return ModuleLock::CanUnloadNow();
}

__attribute__((visibility("default"))) HRESULT DllGetClassObject(const CLSID& clsid, const IID& iid,
                                                                 void** object) {
    if (!object)
        return E_POINTER;
    *object = nullptr;
    if (!Usable())
        return kLoadFailed;
    if (clsid == CLSID_NvxWinSock)
        return controlFactory.QueryInterface(iid, object);
    if (clsid == CLSID_NvxWinSockPropPage)
        return pageFactory.QueryInterface(iid, object);
    return CLASS_E_CLASSNOTAVAILABLE;
}

__attribute__((visibility("default"))) HRESULT DllRegisterServer() {
    if (!Usable())
        return kLoadFailed;
    try {
        return RegisterServer(ModulePath());
    } catch (...) {
        return E_OUTOFMEMORY;
    }
}

__attribute__((visibility("default"))) HRESULT DllUnregisterServer() {
    if (!Usable())
        return kLoadFailed;
    try {
        return UnregisterServer();
    } catch (...) {
        return E_OUTOFMEMORY;
    }
}

}  // extern "C"

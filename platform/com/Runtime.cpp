#include "nvx/com/Runtime.h"

#include <dlfcn.h>

#include <map>
#include <mutex>
#include <vector>

#include "nvx/registry/WinReg.h"

namespace nvx::com {

namespace reg = nvx::registry;

namespace {

// The default text value of a key below HKEY_CLASSES_ROOT; nullopt when the key or value is absent.
std::optional<std::string> ClassesRootText(const std::string& path) {
    reg::HKEY key = nullptr;
    if (reg::RegOpenKeyEx(reg::HKEY_CLASSES_ROOT, path.c_str(), 0, reg::KEY_QUERY_VALUE, &key) !=
        reg::ERROR_SUCCESS)
        return std::nullopt;
    std::optional<std::string> text;
    reg::DWORD type = 0;
    reg::DWORD size = 0;
    if (reg::RegQueryValueEx(key, nullptr, nullptr, &type, nullptr, &size) == reg::ERROR_SUCCESS &&
        (type == reg::REG_SZ || type == reg::REG_EXPAND_SZ)) {
        std::string data(size, '\0');
        if (reg::RegQueryValueEx(key, nullptr, nullptr, &type, reinterpret_cast<reg::BYTE*>(data.data()),
                                 &size) == reg::ERROR_SUCCESS) {
            data.resize(size);
            while (!data.empty() && data.back() == '\0') data.pop_back();
            text = std::move(data);
        }
    }
    reg::RegCloseKey(key);
    return text;
}

struct Module {
    void* handle = nullptr;
    DllGetClassObjectFunction getClassObject = nullptr;
    DllCanUnloadNowFunction canUnloadNow = nullptr;
};

// Loaded modules by path. Loading and unloading happen on the caller's thread; the lock only
// keeps the table whole if two threads create objects.
std::mutex modulesLock;
std::map<std::string, Module>& Modules() {
    static auto* modules = new std::map<std::string, Module>;  // lives until the process ends
    return *modules;
}

HRESULT LoadModule(const std::string& path, Module& out) {
    std::lock_guard lock(modulesLock);
    auto& modules = Modules();
    if (const auto it = modules.find(path); it != modules.end()) {
        out = it->second;
        return S_OK;
    }
    // Only an absolute path: a bare name would be searched for, a relative one found from
    // whatever the current folder happens to be.
    if (path.empty() || path.front() != '/')
        return CO_E_DLLNOTFOUND;
    void* handle = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (!handle)
        return CO_E_DLLNOTFOUND;
    Module m;
    m.handle = handle;
    m.getClassObject = reinterpret_cast<DllGetClassObjectFunction>(dlsym(handle, "DllGetClassObject"));
    m.canUnloadNow = reinterpret_cast<DllCanUnloadNowFunction>(dlsym(handle, "DllCanUnloadNow"));
    if (!m.getClassObject) {
        dlclose(handle);
        return CO_E_ERRORINDLL;
    }
    modules.emplace(path, m);
    out = m;
    return S_OK;
}

}  // namespace

HRESULT CoGetClassObject(const CLSID& clsid, DWORD context, void*, const IID& iid, void** object) {
    if (!object)
        return E_POINTER;
    *object = nullptr;
    if (!(context & CLSCTX_INPROC_SERVER))
        return REGDB_E_CLASSNOTREG;  // the only kind of server we have
    const auto path = ClassesRootText("CLSID\\" + GuidToString(clsid) + "\\InprocServer32");
    if (!path || path->empty())
        return REGDB_E_CLASSNOTREG;
    Module module;
    if (const HRESULT hr = LoadModule(*path, module); FAILED(hr))
        return hr;
    const HRESULT hr = module.getClassObject(clsid, iid, object);
    // A module that refused (or failed its start-up) goes again at once if it allows it.
    if (FAILED(hr))
        CoFreeUnusedLibraries();
    return hr;
}

HRESULT CoCreateInstance(const CLSID& clsid, IUnknown* outer, DWORD context, const IID& iid, void** object) {
    if (!object)
        return E_POINTER;
    *object = nullptr;
    ComPtr<IClassFactory> factory;
    if (const HRESULT hr = CoGetClassObject(clsid, context, nullptr, IID_IClassFactory, factory.PutVoid());
        FAILED(hr))
        return hr;
    return factory->CreateInstance(outer, iid, object);
}

HRESULT CLSIDFromProgID(const char* progId, CLSID* clsid) {
    if (!progId || !clsid)
        return E_INVALIDARG;
    if (!*progId || std::string_view(progId).find('\\') != std::string_view::npos)
        return CO_E_CLASSSTRING;
    const auto text = ClassesRootText(std::string(progId) + "\\CLSID");
    if (!text)
        return REGDB_E_CLASSNOTREG;
    return CLSIDFromString(text->c_str(), clsid);
}

void CoFreeUnusedLibraries() {
    std::vector<void*> unload;
    {
        std::lock_guard lock(modulesLock);
        auto& modules = Modules();
        for (auto it = modules.begin(); it != modules.end();) {
            if (it->second.canUnloadNow && it->second.canUnloadNow() == S_OK) {
                unload.push_back(it->second.handle);
                it = modules.erase(it);
            } else {
                ++it;
            }
        }
    }
    for (void* handle : unload) dlclose(handle);
}

bool IsModuleLoaded(const std::string& path) {
    std::lock_guard lock(modulesLock);
    return Modules().count(path) != 0;
}

}  // namespace nvx::com

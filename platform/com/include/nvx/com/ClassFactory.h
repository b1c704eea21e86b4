/*
 * A class object that creates instances through a creator function and has no reference count of
 * its own. Its AddRef and Release lock and unlock the module, as LockServer does, so a host
 * holding it keeps the module loaded. Aggregation is refused.
 */
#pragma once
// The class object of an in-process server: a static object whose references, like the locks
// of LockServer, keep the module loaded (ModuleLock).
#include "nvx/com/ModuleLock.h"
#include "nvx/com/Unknown.h"

namespace nvx::com {

class ClassFactory final : public IClassFactory {
public:
    using Creator = HRESULT (*)(const IID& iid, void** object);
    explicit constexpr ClassFactory(Creator creator) : creator_(creator) {}

    HRESULT QueryInterface(const IID& iid, void** object) override {
        if (!object)
            return E_POINTER;
        if (iid == IID_IUnknown || iid == IID_IClassFactory) {
            *object = static_cast<IClassFactory*>(this);
            AddRef();
            return S_OK;
        }
        *object = nullptr;
        return E_NOINTERFACE;
    }
    ULONG AddRef() override {
        ModuleLock::Lock();
        // The object is static and never deleted, so fixed counts are returned instead of a real
        // tally.
        return 2;
    }
    ULONG Release() override {
        ModuleLock::Unlock();
        return 1;
    }
    HRESULT CreateInstance(IUnknown* outer, const IID& iid, void** object) override {
        if (!object)
            return E_POINTER;
        *object = nullptr;
        if (outer)
            return CLASS_E_NOAGGREGATION;
        return creator_(iid, object);
    }
    HRESULT LockServer(BOOL lock) override {
        lock ? ModuleLock::Lock() : ModuleLock::Unlock();
        return S_OK;
    }

private:
    Creator creator_;
};

}  // namespace nvx::com

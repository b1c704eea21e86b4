#pragma once
// Tests of the real module: NvxWinSock.so registered in a private registry, created through its
// ProgID with CoCreateInstance, driven through IDispatch, its events recorded, its messages
// pumped by the test's thread as a host's loop would.
#include <dlfcn.h>

#include <chrono>
#include <cstdlib>
#include <functional>
#include <string>
#include <vector>

#include "nvx/com/ConnectionPoint.h"
#include "nvx/com/Runtime.h"
#include "nvx/test/TempDir.h"
#include "nvx/winsock/Messages.h"

namespace nvxsock::test {

using namespace nvx::com;

inline constexpr IID kEventIid{0x00E2FB32, 0x46D0, 0x11D4, {0xBB, 0x1A, 0x00, 0xA0, 0x0C, 0x42, 0x50, 0x42}};
inline constexpr IID kEventTypeLibIid{
    0x00E2FB33, 0x46D0, 0x11D4, {0xBB, 0x1A, 0x00, 0xA0, 0x0C, 0x42, 0x50, 0x42}};
inline constexpr CLSID kControlClsid{
    0x00E2FB34, 0x46D0, 0x11D4, {0xBB, 0x1A, 0x00, 0xA0, 0x0C, 0x42, 0x50, 0x42}};
inline constexpr CLSID kPageClsid{
    0x00E2FB35, 0x46D0, 0x11D4, {0xBB, 0x1A, 0x00, 0xA0, 0x0C, 0x42, 0x50, 0x42}};

enum : DISPID { kConnect = 1, kRecvData = 2, kSockError = 3, kGotHost = 4 };

struct Event {
    DISPID id;
    std::vector<LONG> values;  // the arguments as integers (0 for text)
    std::string text;          // the text argument, if any

    bool Is(DISPID event, std::vector<LONG> expected) const { return id == event && values == expected; }
};

inline std::string ModulePath() {
    const char* path = std::getenv("NVX_SOCK_MODULE");
    return path ? path : "";
}

// Calls one of the module's registration entry points with the module loaded just for it.
inline HRESULT CallModuleEntry(const char* name) {
    void* module = dlopen(ModulePath().c_str(), RTLD_NOW | RTLD_LOCAL);
    if (!module)
        return E_FAIL;
    const auto entry = reinterpret_cast<HRESULT (*)()>(dlsym(module, name));
    const HRESULT hr = entry ? entry() : E_FAIL;
    dlclose(module);
    return hr;
}

inline bool ModuleMapped() {
    const std::string maps = nvx::test::ReadFile("/proc/self/maps");
    return maps.find(ModulePath()) != std::string::npos;
}

class ModuleHarness {
public:
    ModuleHarness() = default;
    ~ModuleHarness() { Close(); }

    nvx::test::TempDir dir;
    nvx::test::ScopedEnv registry{"NVX_REGISTRY", (dir / "hives").string()};
    std::vector<Event> events;

    // Creates the control through its ProgID and connects the event recorder.
    HRESULT Open() {
        CLSID clsid;
        if (const HRESULT hr = CLSIDFromProgID("NvxWinSock.NvxWinSockCtrl.1", &clsid); FAILED(hr))
            return hr;
        if (const HRESULT hr =
                CoCreateInstance(clsid, nullptr, CLSCTX_INPROC_SERVER, IID_IDispatch, control.PutVoid());
            FAILED(hr))
            return hr;
        ComPtr<IConnectionPointContainer> container;
        if (const HRESULT hr = control.As(IID_IConnectionPointContainer, container); FAILED(hr))
            return hr;
        if (const HRESULT hr = container->FindConnectionPoint(kEventIid, point.Put()); FAILED(hr))
            return hr;
        sink = EventSink::Create({kEventIid}, [this](DISPID id, const std::vector<Variant>& args) {
            Event e{id, {}, {}};
            for (const Variant& a : args) {
                LONG v = 0;
                if (a.vt() == VT_BSTR)
                    e.text = a.ToUtf8();
                else
                    a.ToI4(v);
                e.values.push_back(v);
            }
            events.push_back(e);
            if (onEvent)
                onEvent(e);
        });
        return point->Advise(sink.Get(), &cookie);
    }

    void Close() {
        if (point && cookie)
            point->Unadvise(cookie);
        cookie = 0;
        point.Reset();
        control.Reset();
        sink.Reset();
        CoFreeUnusedLibraries();
    }

    Variant Call(DISPID id, std::vector<Variant> args, HRESULT* hr = nullptr) {
        Variant result;
        const HRESULT r = InvokeMethod(control.Get(), id, std::move(args), result.get());
        if (hr)
            *hr = r;
        return result;
    }
    LONG CallI4(DISPID id, std::vector<Variant> args) {
        LONG v = 0;
        Call(id, std::move(args)).ToI4(v);
        return v;
    }
    HRESULT Get(DISPID id, Variant& result) {
        VariantClear(result.get());  // Invoke takes the result slot as empty
        DISPPARAMS none{};
        return control->Invoke(id, IID_NULL, 0, DISPATCH_PROPERTYGET, &none, result.get(), nullptr, nullptr);
    }

    // Pumps until `done` holds or five seconds pass; false on time-out.
    bool PumpUntil(const std::function<bool()>& done) {
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
        while (!done()) {
            if (std::chrono::steady_clock::now() > deadline)
                return false;
            nvx::winsock::PumpMessages(std::chrono::milliseconds(50));
        }
        return true;
    }
    bool PumpUntilEvents(std::size_t count) {
        return PumpUntil([&] { return events.size() >= count; });
    }
    // Pumps what is pending now and a little more, for checks that nothing (more) comes.
    void PumpAWhile(int passes = 5) {
        for (int i = 0; i < passes; ++i) nvx::winsock::PumpMessages(std::chrono::milliseconds(20));
    }

    ComPtr<IDispatch> control;
    ComPtr<IConnectionPoint> point;
    ComPtr<EventSink> sink;
    DWORD cookie = 0;
    std::function<void(const Event&)> onEvent;
};

}  // namespace nvxsock::test

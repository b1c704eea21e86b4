#pragma once
// The host side of the socket control: creating it through its ProgID, calling it by name
// through IDispatch as a late-binding host does, receiving its events, and the session that
// nvxsock-host runs (resolve, look up the service, connect, read until the peer closes).
#include <functional>
#include <memory>
#include <ostream>
#include <string>
#include <vector>

#include "nvx/com/ConnectionPoint.h"

namespace nvxsock::host {

inline constexpr const char* kProgId = "NvxWinSock.NvxWinSockCtrl.1";

// Event ids of the control's event interface.
inline constexpr nvx::com::DISPID kConnectEvent = 1;
inline constexpr nvx::com::DISPID kRecvDataEvent = 2;
inline constexpr nvx::com::DISPID kSockErrorEvent = 3;
inline constexpr nvx::com::DISPID kGotHostEvent = 4;

class Control {
public:
    using EventHandler = std::function<void(nvx::com::DISPID id, const std::vector<nvx::com::Variant>& args)>;

    // Creates the control registered under kProgId and connects to its events through the
    // default source that the control names. Null with `error` set when that fails.
    static std::unique_ptr<Control> Create(EventHandler handler, std::string& error);
    ~Control();
    Control(const Control&) = delete;
    Control& operator=(const Control&) = delete;

    // Calls a method or reads a property by name; the HRESULT of the call.
    nvx::com::HRESULT Call(const char* name, std::vector<nvx::com::Variant> args, nvx::com::Variant& result);
    nvx::com::HRESULT Get(const char* name, nvx::com::Variant& result);
    // Convenience for integer results: the value, or `onFailure` when the call fails.
    long CallI4(const char* name, std::vector<nvx::com::Variant> args, long onFailure = -1);

    nvx::com::IDispatch* Dispatch() const { return control_.Get(); }

private:
    Control() = default;
    nvx::com::HRESULT IdOf(const char* name, nvx::com::DISPID& id);

    nvx::com::ComPtr<nvx::com::IDispatch> control_;
    nvx::com::ComPtr<nvx::com::IConnectionPoint> point_;
    nvx::com::ComPtr<nvx::com::EventSink> sink_;
    nvx::com::DWORD cookie_ = 0;
};

struct Options {
    std::string bindIp = "127.0.0.1";
    std::string host;
    std::string service;  // a service name or a port number
    int timeoutMs = 10000;
};

// Runs one session and prints every step and event to `out`. 0 when the peer closed the
// connection normally, 1 on any failure.
int RunSession(const Options& options, std::ostream& out);

// Loads the module and calls its DllRegisterServer (or DllUnregisterServer); 0 on S_OK.
int RegisterModule(const std::string& modulePath, bool unregister, std::ostream& out);

// Shows the control's about box (on standard error without a Qt application).
int ShowAbout(std::ostream& out);

// The dotted text of the first address of a host entry the control handed out.
std::string FirstAddressText(std::int32_t hostent);

}  // namespace nvxsock::host

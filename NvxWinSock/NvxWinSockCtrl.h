#pragma once
// CNvxWinSockCtrl: the socket control. It creates and connects TCP sockets, selects their
// network events and turns the sockets layer's notification messages to its hidden window into
// events of _DNvxWinSockEvents. It neither sends nor receives: the host reads and closes the
// sockets whose handles it gets. Its bind address and its lookups under way are its own; the
// rest is the module's (ModuleState).
#include <cstdint>
#include <map>
#include <string>

#include "ModuleState.h"

#include "Painter.h"
#include "nvx/com/ConnectionPoint.h"
#include "nvx/com/PropertyPages.h"
#include "nvx/winsock/Messages.h"

namespace nvxsock {

class CNvxWinSockCtrl final : public nvx::com::IDispatch,
                              public nvx::com::IConnectionPointContainer,
                              public nvx::com::IProvideClassInfo2,
                              public nvx::com::ISpecifyPropertyPages {
public:
    // The class factory's creation: a control with its window, as a host sites and activates it.
    static nvx::com::HRESULT Create(const nvx::com::IID& iid, void** object);

    // A control without a window yet (one reference held by the caller).
    CNvxWinSockCtrl();
    CNvxWinSockCtrl(const CNvxWinSockCtrl&) = delete;
    CNvxWinSockCtrl& operator=(const CNvxWinSockCtrl&) = delete;

    bool CreateControlWindow();
    nvx::winsock::HWND Window() const { return window_; }

    // With a window, drawing only hides it; without one, the control paints its bounds white with
    // an ellipse inscribed.
    void OnDraw(Painter& painter, const Rect& bounds);

    // The members of _DNvxWinSock.
    short Version() const;
    std::string SystemStatus() const;
    short MaxSockets() const;
    short HiVersion() const;
    std::string Description() const;
    long CreateSocket(const std::string& bindIp);
    std::int32_t gethostbyname(const std::string& host);
    short getservbyname(const std::string& service);
    long AsyncSelect(long socket, long msg);
    std::int32_t connect(long socket, short port, std::int32_t hostent);
    void AboutBox();

    // The notification messages.
    nvx::winsock::LRESULT OnLookupDone(nvx::winsock::WPARAM wParam, nvx::winsock::LPARAM lParam);
    nvx::winsock::LRESULT OnSocketEvent(nvx::winsock::WPARAM wParam, nvx::winsock::LPARAM lParam);

    // IUnknown
    nvx::com::HRESULT QueryInterface(const nvx::com::IID& iid, void** object) override;
    nvx::com::ULONG AddRef() override { return refs_.Add(); }
    nvx::com::ULONG Release() override;
    // IDispatch
    nvx::com::HRESULT GetTypeInfoCount(nvx::com::UINT* count) override;
    nvx::com::HRESULT GetTypeInfo(nvx::com::UINT index, nvx::com::LCID lcid,
                                  nvx::com::ITypeInfo** info) override;
    nvx::com::HRESULT GetIDsOfNames(const nvx::com::IID& iid, nvx::com::LPOLESTR* names, nvx::com::UINT count,
                                    nvx::com::LCID lcid, nvx::com::DISPID* ids) override;
    nvx::com::HRESULT Invoke(nvx::com::DISPID id, const nvx::com::IID& iid, nvx::com::LCID lcid,
                             nvx::com::WORD flags, nvx::com::DISPPARAMS* params, nvx::com::VARIANT* result,
                             nvx::com::EXCEPINFO* exception, nvx::com::UINT* argError) override;
    // IConnectionPointContainer
    nvx::com::HRESULT EnumConnectionPoints(void**) override { return nvx::com::E_NOTIMPL; }
    nvx::com::HRESULT FindConnectionPoint(const nvx::com::IID& iid,
                                          nvx::com::IConnectionPoint** point) override;
    // IProvideClassInfo2
    nvx::com::HRESULT GetClassInfo(nvx::com::ITypeInfo** info) override;
    nvx::com::HRESULT GetGUID(nvx::com::DWORD kind, nvx::com::GUID* guid) override;
    // ISpecifyPropertyPages
    nvx::com::HRESULT GetPages(nvx::com::CAUUID* pages) override;

private:
    ~CNvxWinSockCtrl();
    void BindDispatchTable();
    void FireSockError(std::int32_t task, short error);

    nvx::com::RefCount refs_;
    nvx::winsock::HWND window_ = nullptr;
    BindAddress bindAddress_;
    std::map<std::int32_t, const char*> lookups_;  // lookup task -> the buffer it fills
    nvx::com::ConnectionPoint events_;
    nvx::com::DispatchTable dispatch_;
};

}  // namespace nvxsock

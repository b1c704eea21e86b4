/*
 * Runs the socket control as an automation object. BindDispatchTable maps each dispatch id to a
 * property getter or method, and Invoke routes the host's calls through that table. Asynchronous
 * lookups and socket notifications arrive as messages on a hidden window made by
 * CreateControlWindow. OnLookupDone and OnSocketEvent turn those messages into GotHost, Connect,
 * RecvData or SockError events for connected sinks. The sockets-layer record and host-entry copies
 * are shared through ModuleState, while each control keeps its own bind address and the buffer of
 * each lookup in flight.
 */
#include "NvxWinSockCtrl.h"

#include <arpa/inet.h>
#include <netinet/in.h>

#include <new>

#include "Dialogs.h"
#include "Identities.h"
#include "ModuleState.h"
#include "TypeLibrary.h"
#include "nvx/com/ModuleLock.h"
#include "nvx/winsock/WinSock.h"

namespace nvxsock {

using namespace nvx::com;
namespace ws = nvx::winsock;

namespace {

void SetI2(VARIANT* v, short value) {
    v->vt = VT_I2;
    v->iVal = value;
}

void SetI4(VARIANT* v, std::int32_t value) {
    v->vt = VT_I4;
    v->lVal = value;
}

// The type tag is set even when BstrFromUtf8 returns null, and the call then reports
// E_OUTOFMEMORY.
HRESULT SetText(VARIANT* v, const std::string& text) {
    v->vt = VT_BSTR;
    v->bstrVal = BstrFromUtf8(text);
    return v->bstrVal ? S_OK : E_OUTOFMEMORY;
}

// A property that hosts may assign: the assignment is accepted and changes nothing.
HRESULT IgnoreAssignment(const VARIANT&) {
    return S_OK;
}

}  // namespace

// The Release after QueryInterface drops the creator's reference. On success the caller's new
// reference keeps the control alive; when the window or the interface fails, the control is
// deleted.
HRESULT CNvxWinSockCtrl::Create(const IID& iid, void** object) {
    if (!object)
        return E_POINTER;
    *object = nullptr;
    auto* control = new (std::nothrow) CNvxWinSockCtrl;
    if (!control)
        return E_OUTOFMEMORY;
    HRESULT hr = control->CreateControlWindow() ? control->QueryInterface(iid, object) : E_FAIL;
    control->Release();
    return hr;
}

// Each live control holds a module lock until its destructor, so DllCanUnloadNow reports the
// module busy while any control exists.
CNvxWinSockCtrl::CNvxWinSockCtrl() : events_(*this, kEventConnectionIid), dispatch_(DispatchInterface()) {
    ModuleLock::Lock();
    BindDispatchTable();
}

CNvxWinSockCtrl::~CNvxWinSockCtrl() {
    // The window goes first, so no message can reach the control after the event sinks are
    // dropped.
    if (window_)
        ws::DestroyWindow(window_);
    events_.UnadviseAll();
    ModuleLock::Unlock();
}

bool CNvxWinSockCtrl::CreateControlWindow() {
    if (window_)
        return true;
    window_ =
        ws::CreateHiddenWindow([this](ws::HWND, ws::UINT message, ws::WPARAM w, ws::LPARAM l) -> ws::LRESULT {
            // An event handler may drop the host's last reference; the control stays until it returns.
            ComPtr<CNvxWinSockCtrl> keep(this);
            // An allocation failure while building or firing an event must not leave the window
            // procedure.
            try {
                if (message == kLookupDoneMessage)
                    return OnLookupDone(w, l);
                if (message == kSocketEventMessage)
                    return OnSocketEvent(w, l);
            } catch (const std::bad_alloc&) {
                // Nothing to report to: the event is lost, the control stays usable.
            }
            // Messages other than the two notifications are answered with 0.
            return 0;
        });
    return window_ != nullptr;
}

void CNvxWinSockCtrl::OnDraw(Painter& painter, const Rect& bounds) {
    // At run time the control has a window, so it only hides that window. The white ellipse is
    // drawn only when there is no window.
    if (window_) {
        ws::ShowWindow(window_, ws::SW_HIDE);  // invisible at run time
        return;
    }
    painter.FillRect(bounds, StockBrush::White);
    painter.Ellipse(bounds);
}

short CNvxWinSockCtrl::Version() const {
    return static_cast<short>(ModuleState::Get().Record().wVersion);
}
std::string CNvxWinSockCtrl::SystemStatus() const {
    return ModuleState::Get().Record().szSystemStatus;
}
short CNvxWinSockCtrl::MaxSockets() const {
    return static_cast<short>(ModuleState::Get().Record().iMaxSockets);
}
short CNvxWinSockCtrl::HiVersion() const {
    return static_cast<short>(ModuleState::Get().Record().wHighVersion);
}
std::string CNvxWinSockCtrl::Description() const {
    return ModuleState::Get().Record().szDescription;
}

// A socket value of 0 is also reported as -1. The bind address is stored in either case, and
// connect binds to it later.
long CNvxWinSockCtrl::CreateSocket(const std::string& bindIp) {
    const ws::SOCKET s = ws::socket(AF_INET, SOCK_STREAM, 0);
    bindAddress_.Set(bindIp);  // whether or not the socket was made
    return s == ws::INVALID_SOCKET || s == 0 ? -1 : s;
}

std::int32_t CNvxWinSockCtrl::gethostbyname(const std::string& host) {
    // Each lookup gets a new buffer, even when the lookup then fails to start; buffers are freed
    // only by StopSockets.
    char* buffer = ModuleState::Get().NewLookupBuffer();
    if (!buffer)
        return 0;
    const auto task = static_cast<std::int32_t>(
        ws::WSAAsyncGetHostByName(window_, kLookupDoneMessage, host.c_str(), buffer, kLookupBufferSize));
    // A task id of 0 means the lookup did not start, so nothing is recorded. Otherwise the id maps
    // to its buffer for OnLookupDone.
    if (task != 0)
        lookups_[task] = buffer;  // each lookup answers from its own buffer
    return task;
}

short CNvxWinSockCtrl::getservbyname(const std::string& service) {
    const ws::SERVENT* entry = ws::getservbyname(service.c_str(), "tcp");
    // The service's port is in network order and is turned into host order; for example, a service
    // at port 80 gives 80.
    return entry ? static_cast<short>(ntohs(static_cast<std::uint16_t>(entry->s_port))) : 0;
}

long CNvxWinSockCtrl::AsyncSelect(long socket, long msg) {
    return ws::WSAAsyncSelect(static_cast<ws::SOCKET>(socket), window_, kSocketEventMessage, msg);
}

std::int32_t CNvxWinSockCtrl::connect(long socket, short port, std::int32_t hostent) {
    // A handle that is not a host entry this module handed out is refused, never followed.
    const auto address = ModuleState::Get().FirstAddress(static_cast<std::uint32_t>(hostent));
    if (!address) {
        // A refused host entry is reported as WSAEFAULT with task 0, and no socket call is made.
        FireSockError(0, static_cast<short>(ws::WSAEFAULT));
        return -1;
    }
    sockaddr_in remote{};
    remote.sin_family = AF_INET;
    remote.sin_port = htons(static_cast<std::uint16_t>(port));
    remote.sin_addr.s_addr = *address;

    const auto s = static_cast<ws::SOCKET>(socket);
    // Connect notification is requested before bind, so completion reaches OnSocketEvent as a
    // Connect or SockError event.
    ws::WSAAsyncSelect(s, window_, kSocketEventMessage, ws::FD_CONNECT);

    sockaddr_in local{};
    local.sin_family = AF_INET;
    local.sin_port = 0;
    // The local address is the text from CreateSocket, and port 0 lets the layer pick any free
    // port.
    local.sin_addr.s_addr = inet_addr(bindAddress_.c_str());
    if (ws::bind(s, reinterpret_cast<const sockaddr*>(&local), sizeof local) == ws::SOCKET_ERROR) {
        FireSockError(0, static_cast<short>(ws::WSAGetLastError()));
        return -1;
    }
    // The layer's immediate result is returned as is; the outcome arrives later as an event.
    return ws::connect(s, reinterpret_cast<const sockaddr*>(&remote), sizeof remote);
}

void CNvxWinSockCtrl::AboutBox() {
    ui::ShowAboutBox();
}

ws::LRESULT CNvxWinSockCtrl::OnLookupDone(ws::WPARAM wParam, ws::LPARAM lParam) {
    const auto task = static_cast<std::int32_t>(wParam);
    const auto lookup = lookups_.find(task);
    // A task not in lookups_ gives a null buffer, which CopyHostEntry refuses, so it ends as a
    // WSAENOBUFS error. The entry is erased before the error check, so failed lookups do not stay
    // in the map either.
    const char* buffer = lookup == lookups_.end() ? nullptr : lookup->second;
    if (lookup != lookups_.end())
        lookups_.erase(lookup);
    if (const unsigned error = ws::WSAGETASYNCERROR(lParam)) {
        FireSockError(task, static_cast<short>(error));
        return 1;
    }
    // GotHost carries the address of a copy, not of the buffer, and connect accepts only such
    // copies.
    const std::uint32_t copy = ModuleState::Get().CopyHostEntry(buffer);
    if (copy == 0)
        FireSockError(task, static_cast<short>(ws::WSAENOBUFS));
    else
        events_.Fire(kEventGotHost, {Variant::I4(static_cast<std::int32_t>(copy))});
    return 1;
}

ws::LRESULT CNvxWinSockCtrl::OnSocketEvent(ws::WPARAM wParam, ws::LPARAM lParam) {
    const auto socket = static_cast<std::int32_t>(wParam);
    const unsigned error = ws::WSAGETSELECTERROR(lParam);
    switch (ws::WSAGETSELECTEVENT(lParam)) {
        case ws::FD_READ:
            // The data is not read here; RecvData always carries an empty text.
            events_.Fire(kEventRecvData, {Variant::I4(socket), Variant::Text("")});
            break;
        case ws::FD_CONNECT:
            if (error)
                FireSockError(socket, static_cast<short>(error));
            else
                events_.Fire(kEventConnect, {Variant::I4(socket)});
            break;
        case ws::FD_CLOSE:
            // The peer's close is reported as a SockError with the control's own code, not as an
            // event of its own.
            FireSockError(socket, kPeerClosed);
            break;
        default:
            break;
    }
    return 1;
}

void CNvxWinSockCtrl::FireSockError(std::int32_t task, short error) {
    events_.Fire(kEventSockError, {Variant::I4(task), Variant::I2(error)});
}

void CNvxWinSockCtrl::BindDispatchTable() {
    // Every property's setter is IgnoreAssignment, so hosts may assign these five with no effect.
    // The comma form sets the result and then returns S_OK.
    dispatch_.OnProperty(
        kDispVersion, [this](VARIANT* r) { return SetI2(r, Version()), S_OK; }, IgnoreAssignment);
    dispatch_.OnProperty(
        kDispSystemStatus, [this](VARIANT* r) { return SetText(r, SystemStatus()); }, IgnoreAssignment);
    dispatch_.OnProperty(
        kDispMaxSockets, [this](VARIANT* r) { return SetI2(r, MaxSockets()), S_OK; }, IgnoreAssignment);
    dispatch_.OnProperty(
        kDispHiVersion, [this](VARIANT* r) { return SetI2(r, HiVersion()), S_OK; }, IgnoreAssignment);
    dispatch_.OnProperty(
        kDispDescription, [this](VARIANT* r) { return SetText(r, Description()); }, IgnoreAssignment);
    dispatch_.OnMethod(kDispCreateSocket, [this](std::span<const VARIANT> a, VARIANT* r) {
        // Method arguments are read by position without checks: text is narrowed from the BSTR to
        // single-byte text, and numbers are taken from lVal or iVal.
        SetI4(r, CreateSocket(SingleByteFromBstr(a[0].bstrVal)));
        return S_OK;
    });
    dispatch_.OnMethod(kDispGetHostByName, [this](std::span<const VARIANT> a, VARIANT* r) {
        SetI4(r, gethostbyname(SingleByteFromBstr(a[0].bstrVal)));
        return S_OK;
    });
    dispatch_.OnMethod(kDispGetServByName, [this](std::span<const VARIANT> a, VARIANT* r) {
        SetI2(r, getservbyname(SingleByteFromBstr(a[0].bstrVal)));
        return S_OK;
    });
    dispatch_.OnMethod(kDispAsyncSelect, [this](std::span<const VARIANT> a, VARIANT* r) {
        SetI4(r, AsyncSelect(a[0].lVal, a[1].lVal));
        return S_OK;
    });
    dispatch_.OnMethod(kDispConnect, [this](std::span<const VARIANT> a, VARIANT* r) {
        // The socket and host entry are read as 4-byte values and the port as a 2-byte value.
        SetI4(r, connect(a[0].lVal, a[1].iVal, a[2].lVal));
        return S_OK;
    });
    dispatch_.OnMethod(kDispAboutBox, [this](std::span<const VARIANT>, VARIANT*) {
        AboutBox();
        return S_OK;
    });
}

HRESULT CNvxWinSockCtrl::QueryInterface(const IID& iid, void** object) {
    if (!object)
        return E_POINTER;
    // A request for the control's own dispatch interface gets the same IDispatch pointer as
    // IDispatch itself.
    if (iid == IID_IUnknown || iid == IID_IDispatch || iid == DIID__DNvxWinSock)
        *object = static_cast<IDispatch*>(this);
    else if (iid == IID_IConnectionPointContainer)
        *object = static_cast<IConnectionPointContainer*>(this);
    else if (iid == IID_IProvideClassInfo || iid == IID_IProvideClassInfo2)
        *object = static_cast<IProvideClassInfo2*>(this);
    else if (iid == IID_ISpecifyPropertyPages)
        *object = static_cast<ISpecifyPropertyPages*>(this);
    else {
        *object = nullptr;
        return E_NOINTERFACE;
    }
    AddRef();
    return S_OK;
}

ULONG CNvxWinSockCtrl::Release() {
    const ULONG left = refs_.Drop();
    if (left == 0)
        delete this;
    return left;
}

HRESULT CNvxWinSockCtrl::GetTypeInfoCount(UINT* count) {
    if (!count)
        return E_POINTER;
    *count = 1;
    return S_OK;
}

HRESULT CNvxWinSockCtrl::GetTypeInfo(UINT index, LCID, ITypeInfo** info) {
    if (!info)
        return E_POINTER;
    *info = nullptr;
    if (index != 0)
        return DISP_E_BADINDEX;
    return CreateTypeInfo(TypeLibrary(), DIID__DNvxWinSock, info);
}

HRESULT CNvxWinSockCtrl::GetIDsOfNames(const IID& iid, LPOLESTR* names, UINT count, LCID, DISPID* ids) {
    if (!(iid == IID_NULL))
        return DISP_E_UNKNOWNINTERFACE;
    return dispatch_.GetIDsOfNames(names, count, ids);
}

HRESULT CNvxWinSockCtrl::Invoke(DISPID id, const IID& iid, LCID, WORD flags, DISPPARAMS* params,
                                VARIANT* result, EXCEPINFO* exception, UINT* argError) {
    if (!(iid == IID_NULL))
        return DISP_E_UNKNOWNINTERFACE;
    // Keeps the control alive for the whole call, in case a handler releases the host's last
    // reference.
    ComPtr<CNvxWinSockCtrl> keep(this);
    return dispatch_.Invoke(id, flags, params, result, exception, argError);
}

HRESULT CNvxWinSockCtrl::FindConnectionPoint(const IID& iid, IConnectionPoint** point) {
    if (!point)
        return E_POINTER;
    *point = nullptr;
    // Only the event interface id given at construction has a connection point.
    if (!(iid == events_.Iid()))
        return CONNECT_E_NOCONNECTION;
    *point = &events_;
    // The caller receives a reference of its own to the connection point.
    events_.AddRef();
    return S_OK;
}

HRESULT CNvxWinSockCtrl::GetClassInfo(ITypeInfo** info) {
    return CreateTypeInfo(TypeLibrary(), CLSID_NvxWinSock, info);
}

HRESULT CNvxWinSockCtrl::GetGUID(DWORD kind, GUID* guid) {
    if (!guid)
        return E_POINTER;
    // Only the default-source dispatch kind is answered; it names the same id that
    // FindConnectionPoint accepts.
    if (kind != GUIDKIND_DEFAULT_SOURCE_DISP_IID)
        return E_INVALIDARG;
    *guid = events_.Iid();
    return S_OK;
}

HRESULT CNvxWinSockCtrl::GetPages(CAUUID* pages) {
    if (!pages)
        return E_POINTER;
    // One element, allocated with CoTaskMemAlloc so the caller can free it. On failure the count
    // is zero and pElems is null.
    pages->pElems = static_cast<GUID*>(CoTaskMemAlloc(sizeof(GUID)));
    if (!pages->pElems) {
        pages->cElems = 0;
        return E_OUTOFMEMORY;
    }
    pages->pElems[0] = CLSID_NvxWinSockPropPage;
    pages->cElems = 1;
    return S_OK;
}

}  // namespace nvxsock

/*
 * Implements both ends of outgoing COM events. ConnectionPoint serves one event interface for its
 * container: Advise takes a sink that answers that interface and keeps it as IDispatch under a new
 * cookie, Fire calls Invoke on each sink kept, and Unadvise and UnadviseAll drop them. EventSink
 * is a receiving IDispatch that accepts a list of interface IDs and passes each Invoke to a
 * handler as Variants in call order.
 */
#include "nvx/com/ConnectionPoint.h"

#include <algorithm>

namespace nvx::com {

ConnectionPoint::~ConnectionPoint() {
    UnadviseAll();
}

HRESULT ConnectionPoint::QueryInterface(const IID& iid, void** object) {
    if (!object)
        return E_POINTER;
    if (iid == IID_IUnknown || iid == IID_IConnectionPoint) {
        *object = static_cast<IConnectionPoint*>(this);
        AddRef();
        return S_OK;
    }
    *object = nullptr;
    return E_NOINTERFACE;
}

HRESULT ConnectionPoint::GetConnectionInterface(IID* iid) {
    if (!iid)
        return E_POINTER;
    *iid = iid_;
    return S_OK;
}

HRESULT ConnectionPoint::GetConnectionPointContainer(IConnectionPointContainer** container) {
    if (!container)
        return E_POINTER;
    *container = &owner_;
    // The caller gets its own reference on the container and must release it.
    owner_.AddRef();
    return S_OK;
}

HRESULT ConnectionPoint::Advise(IUnknown* sink, DWORD* cookie) {
    if (!cookie)
        return E_POINTER;
    *cookie = 0;
    // The cookie was zeroed before this check, so a null sink leaves no old value in it.
    if (!sink)
        return E_POINTER;
    ComPtr<IDispatch> dispatch;
    // A sink that does not answer the event interface, or answers with null, cannot connect.
    if (FAILED(sink->QueryInterface(iid_, dispatch.PutVoid())) || !dispatch)
        return CONNECT_E_CANNOTCONNECT;
    const DWORD next = nextCookie_++;
    sinks_.push_back({next, std::move(dispatch)});
    *cookie = next;
    return S_OK;
}

HRESULT ConnectionPoint::Unadvise(DWORD cookie) {
    const auto it =
        std::find_if(sinks_.begin(), sinks_.end(), [cookie](const Sink& s) { return s.cookie == cookie; });
    if (it == sinks_.end())
        return CONNECT_E_NOCONNECTION;
    ComPtr<IDispatch> released = std::move(it->sink);  // released after the list is consistent
    sinks_.erase(it);
    return S_OK;
}

// The list is emptied before the sinks are released, so a release that calls back finds no sinks.
void ConnectionPoint::UnadviseAll() {
    std::vector<Sink> released;
    released.swap(sinks_);
}

void ConnectionPoint::Fire(DISPID id, const std::vector<Variant>& args) {
    // Fire works on copies of the pointers, so a sink that unadvises during Invoke neither
    // disturbs the loop nor is destroyed mid-call.
    std::vector<ComPtr<IDispatch>> targets;
    targets.reserve(sinks_.size());
    for (const Sink& s : sinks_) targets.push_back(s.sink);
    if (targets.empty())
        return;
    std::vector<VARIANT> reversed;
    reversed.reserve(args.size());
    // IDispatch takes arguments last first, so the list is reversed once for all sinks.
    for (auto it = args.rbegin(); it != args.rend(); ++it) reversed.push_back(*it->get());
    for (const ComPtr<IDispatch>& target : targets) {
        // Each sink gets its own DISPPARAMS: a sink may not change what the next one sees.
        std::vector<VARIANT> copy = reversed;
        DISPPARAMS params{copy.data(), nullptr, static_cast<UINT>(copy.size()), 0};
        UINT argError = 0;
        // The result of Invoke is not checked, so a failing sink does not stop the rest.
        target->Invoke(id, IID_NULL, 0, DISPATCH_METHOD, &params, nullptr, nullptr, &argError);
    }
}

ComPtr<EventSink> EventSink::Create(std::vector<IID> interfaces, Handler handler) {
    return ComPtr<EventSink>::Attach(new EventSink(std::move(interfaces), std::move(handler)));
}

HRESULT EventSink::QueryInterface(const IID& iid, void** object) {
    if (!object)
        return E_POINTER;
    if (iid == IID_IUnknown || iid == IID_IDispatch ||
        std::find(interfaces_.begin(), interfaces_.end(), iid) != interfaces_.end()) {
        *object = static_cast<IDispatch*>(this);
        AddRef();
        return S_OK;
    }
    *object = nullptr;
    return E_NOINTERFACE;
}

ULONG EventSink::Release() {
    const ULONG left = refs_.Drop();
    // The object deletes itself when the last reference goes.
    if (left == 0)
        delete this;
    return left;
}

// No type information is offered.
HRESULT EventSink::GetTypeInfoCount(UINT* count) {
    if (!count)
        return E_POINTER;
    *count = 0;
    return S_OK;
}

HRESULT EventSink::Invoke(DISPID id, const IID&, LCID, WORD, DISPPARAMS* params, VARIANT*, EXCEPINFO*,
                          UINT*) {
    std::vector<Variant> args;
    if (params && params->rgvarg) {
        // Walking rgvarg backwards restores call order, and VariantCopy gives the handler copies
        // it owns.
        for (UINT i = params->cArgs; i-- > 0;) {
            Variant v;
            VariantCopy(v.get(), &params->rgvarg[i]);
            args.push_back(std::move(v));
        }
    }
    if (handler_) {
        try {
            handler_(id, args);
        } catch (...) {
            return DISP_E_EXCEPTION;  // an exception never crosses the interface
        }
    }
    return S_OK;
}

}  // namespace nvx::com

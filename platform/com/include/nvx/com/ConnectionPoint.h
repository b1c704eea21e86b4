#pragma once
// Outgoing interfaces: IConnectionPointContainer and IConnectionPoint, a connection point that
// fires events to every advised dispatch sink, and EventSink, a ready-made sink for hosts.
#include <functional>
#include <vector>

#include "nvx/com/Dispatch.h"

namespace nvx::com {

inline constexpr IID IID_IConnectionPointContainer{
    0xB196B284, 0xBAB4, 0x101A, {0xB6, 0x9C, 0x00, 0xAA, 0x00, 0x34, 0x1D, 0x07}};
inline constexpr IID IID_IConnectionPoint{
    0xB196B286, 0xBAB4, 0x101A, {0xB6, 0x9C, 0x00, 0xAA, 0x00, 0x34, 0x1D, 0x07}};

class IConnectionPoint;

class IConnectionPointContainer : public IUnknown {
public:
    // Enumeration is not offered (E_NOTIMPL): hosts ask for the interface they sink.
    virtual HRESULT EnumConnectionPoints(void** enumerator) = 0;
    virtual HRESULT FindConnectionPoint(const IID& iid, IConnectionPoint** point) = 0;

protected:
    ~IConnectionPointContainer() = default;
};

class IConnectionPoint : public IUnknown {
public:
    virtual HRESULT GetConnectionInterface(IID* iid) = 0;
    virtual HRESULT GetConnectionPointContainer(IConnectionPointContainer** container) = 0;
    virtual HRESULT Advise(IUnknown* sink, DWORD* cookie) = 0;
    virtual HRESULT Unadvise(DWORD cookie) = 0;
    virtual HRESULT EnumConnections(void** enumerator) = 0;  // E_NOTIMPL

protected:
    ~IConnectionPoint() = default;
};

// A connection point owned by an object (the container) as a member: its references are the
// owner's, so a host that holds the point keeps the owner alive. Advise asks the sink for the
// point's interface, which must be a dispatch interface.
class ConnectionPoint final : public IConnectionPoint {
public:
    ConnectionPoint(IConnectionPointContainer& owner, const IID& iid) : owner_(owner), iid_(iid) {}
    ~ConnectionPoint();
    ConnectionPoint(const ConnectionPoint&) = delete;
    ConnectionPoint& operator=(const ConnectionPoint&) = delete;

    HRESULT QueryInterface(const IID& iid, void** object) override;
    ULONG AddRef() override { return owner_.AddRef(); }
    ULONG Release() override { return owner_.Release(); }
    HRESULT GetConnectionInterface(IID* iid) override;
    HRESULT GetConnectionPointContainer(IConnectionPointContainer** container) override;
    HRESULT Advise(IUnknown* sink, DWORD* cookie) override;
    HRESULT Unadvise(DWORD cookie) override;
    HRESULT EnumConnections(void**) override { return E_NOTIMPL; }

    const IID& Iid() const { return iid_; }
    std::size_t SinkCount() const { return sinks_.size(); }

    // Calls the event `id` on every sink, with the arguments in declaration order. Sinks may
    // advise or unadvise while an event runs; each call sees the sinks of its start.
    void Fire(DISPID id, const std::vector<Variant>& args);

    // Drops every sink (the owner's destruction).
    void UnadviseAll();

private:
    struct Sink {
        DWORD cookie;
        ComPtr<IDispatch> sink;
    };
    IConnectionPointContainer& owner_;
    IID iid_;
    std::vector<Sink> sinks_;
    DWORD nextCookie_ = 1;
};

// A dispatch sink that answers to the given interfaces (and IUnknown, IDispatch) and hands every
// event to a function, with the arguments in declaration order.
class EventSink final : public IDispatch {
public:
    using Handler = std::function<void(DISPID id, const std::vector<Variant>& args)>;

    static ComPtr<EventSink> Create(std::vector<IID> interfaces, Handler handler);

    HRESULT QueryInterface(const IID& iid, void** object) override;
    ULONG AddRef() override { return refs_.Add(); }
    ULONG Release() override;
    HRESULT GetTypeInfoCount(UINT* count) override;
    HRESULT GetTypeInfo(UINT, LCID, ITypeInfo**) override { return E_NOTIMPL; }
    HRESULT GetIDsOfNames(const IID&, LPOLESTR*, UINT, LCID, DISPID*) override { return E_NOTIMPL; }
    HRESULT Invoke(DISPID id, const IID& iid, LCID lcid, WORD flags, DISPPARAMS* params, VARIANT* result,
                   EXCEPINFO* exception, UINT* argError) override;

private:
    EventSink(std::vector<IID> interfaces, Handler handler)
        : interfaces_(std::move(interfaces)), handler_(std::move(handler)) {}
    ~EventSink() = default;

    RefCount refs_;
    std::vector<IID> interfaces_;
    Handler handler_;
};

}  // namespace nvx::com

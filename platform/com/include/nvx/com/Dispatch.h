#pragma once
// IDispatch, and DispatchTable: the Invoke and GetIDsOfNames of an object described by an
// embedded type description (TypeInfo.h), with argument checks and conversions done once here.
#include <functional>
#include <map>
#include <span>
#include <vector>

#include "nvx/com/TypeInfo.h"
#include "nvx/com/Unknown.h"
#include "nvx/com/Variant.h"

namespace nvx::com {

inline constexpr IID IID_IDispatch{0x00020400, 0x0000, 0x0000, {0xC0, 0, 0, 0, 0, 0, 0, 0x46}};

inline constexpr WORD DISPATCH_METHOD = 1;
inline constexpr WORD DISPATCH_PROPERTYGET = 2;
inline constexpr WORD DISPATCH_PROPERTYPUT = 4;
inline constexpr WORD DISPATCH_PROPERTYPUTREF = 8;

inline constexpr DISPID DISPID_UNKNOWN = -1;
inline constexpr DISPID DISPID_PROPERTYPUT = -3;
inline constexpr DISPID DISPID_ABOUTBOX = -552;

struct DISPPARAMS {
    VARIANTARG* rgvarg = nullptr;  // arguments in reverse order, named ones first
    DISPID* rgdispidNamedArgs = nullptr;
    UINT cArgs = 0;
    UINT cNamedArgs = 0;
};

struct EXCEPINFO {
    WORD wCode = 0;
    WORD wReserved = 0;
    BSTR bstrSource = nullptr;
    BSTR bstrDescription = nullptr;
    BSTR bstrHelpFile = nullptr;
    DWORD dwHelpContext = 0;
    void* pvReserved = nullptr;
    void* pfnDeferredFillIn = nullptr;
    SCODE scode = 0;
};

class IDispatch : public IUnknown {
public:
    virtual HRESULT GetTypeInfoCount(UINT* count) = 0;
    virtual HRESULT GetTypeInfo(UINT index, LCID lcid, ITypeInfo** info) = 0;
    virtual HRESULT GetIDsOfNames(const IID& iid, LPOLESTR* names, UINT count, LCID lcid, DISPID* ids) = 0;
    virtual HRESULT Invoke(DISPID id, const IID& iid, LCID lcid, WORD flags, DISPPARAMS* params,
                           VARIANT* result, EXCEPINFO* exception, UINT* argError) = 0;

protected:
    ~IDispatch() = default;
};

// Maps the members of one dispatch interface to handlers.
//
// Invoke finds the member by DISPID, checks the call kind (a method needs DISPATCH_METHOD; a
// property is read with DISPATCH_PROPERTYGET or a method call without arguments and written
// with DISPATCH_PROPERTYPUT and the named argument DISPID_PROPERTYPUT), matches positional and
// named arguments to the parameters, converts each to its declared type and calls the handler
// with the arguments in declaration order. Errors are the standard DISP_E_ codes, with the
// index of the faulty argument in `argError`.
class DispatchTable {
public:
    using Method = std::function<HRESULT(std::span<const VARIANT> args, VARIANT* result)>;
    using Getter = std::function<HRESULT(VARIANT* result)>;
    using Setter = std::function<HRESULT(const VARIANT& value)>;

    explicit DispatchTable(const InterfaceDesc& desc) : desc_(desc) {}

    void OnMethod(DISPID id, Method handler) { methods_[id] = std::move(handler); }
    void OnProperty(DISPID id, Getter get, Setter set) {
        getters_[id] = std::move(get);
        setters_[id] = std::move(set);
    }

    const InterfaceDesc& Description() const { return desc_; }

    HRESULT GetIDsOfNames(LPOLESTR* names, UINT count, DISPID* ids) const;
    HRESULT Invoke(DISPID id, WORD flags, DISPPARAMS* params, VARIANT* result, EXCEPINFO* exception,
                   UINT* argError) const;

private:
    HRESULT InvokeProperty(const MemberDesc& member, WORD flags, DISPPARAMS* params, VARIANT* result,
                           UINT* argError) const;
    HRESULT InvokeMethod(const MemberDesc& member, WORD flags, DISPPARAMS* params, VARIANT* result,
                         UINT* argError) const;

    const InterfaceDesc& desc_;
    std::map<DISPID, Method> methods_;
    std::map<DISPID, Getter> getters_;
    std::map<DISPID, Setter> setters_;
};

// Calls `target->Invoke` as a method with the given arguments in declaration order.
HRESULT InvokeMethod(IDispatch* target, DISPID id, std::vector<Variant> args, VARIANT* result = nullptr);

}  // namespace nvx::com

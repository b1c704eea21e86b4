/*
 * DispatchTable answers name lookups and calls for a scripting caller, using an InterfaceDesc
 * (desc_) and maps of getters, setters and methods keyed by DISPID. GetIDsOfNames matches names to
 * member ids and parameter positions, ignoring case. Invoke checks the DISPPARAMS, finds the
 * member and passes it to InvokeProperty or InvokeMethod. Those convert each argument to its
 * declared type with VariantChangeType and then call the handler through Guarded. A handler writes
 * its result into a local Variant, which is then moved out to the caller's VARIANT. The free
 * InvokeMethod goes the other way: it packs arguments in the reversed order DISPPARAMS uses and
 * calls a target's Invoke.
 */
#include "nvx/com/Dispatch.h"

#include <cctype>
#include <new>

namespace nvx::com {

namespace {

// Compares ASCII letters without regard to case, and is true only when both strings end at the
// same point, so "Name" does not match "Names".
bool SameName(const std::string& a, const char* b) {
    std::size_t i = 0;
    for (; i < a.size() && b[i]; ++i)
        if (std::tolower(static_cast<unsigned char>(a[i])) != std::tolower(static_cast<unsigned char>(b[i])))
            return false;
    return i == a.size() && !b[i];
}

// A null name gives an empty string, which matches no member that has a non-empty name.
std::string NameText(LPOLESTR name) {
    if (!name)
        return {};
    std::size_t length = 0;
    while (name[length]) ++length;
    return Utf8FromUtf16(std::u16string_view(name, length));
}

void SetArgError(UINT* argError, UINT index) {
    if (argError)
        *argError = index;
}

// Runs a handler, turning a C++ exception into a dispatch result instead of letting it cross.
template <class F>
HRESULT Guarded(F&& call) {
    try {
        return call();
    } catch (const std::bad_alloc&) {
        return E_OUTOFMEMORY;
    } catch (...) {
        return DISP_E_EXCEPTION;
    }
}

}  // namespace

HRESULT DispatchTable::GetIDsOfNames(LPOLESTR* names, UINT count, DISPID* ids) const {
    if (!names || !ids)
        return E_POINTER;
    if (count == 0)
        return S_OK;
    // Every id starts as DISPID_UNKNOWN, so after a partial failure the caller can see which names
    // did not resolve.
    for (UINT i = 0; i < count; ++i) ids[i] = DISPID_UNKNOWN;
    const std::string memberName = NameText(names[0]);
    const MemberDesc* member = nullptr;
    // If two members have the same name apart from case, the first one wins.
    for (const MemberDesc& m : desc_.members)
        if (SameName(memberName, m.name)) {
            member = &m;
            break;
        }
    if (!member)
        return DISP_E_UNKNOWNNAME;
    ids[0] = member->id;
    HRESULT result = S_OK;
    // Every name after the first is a parameter name and resolves to its zero-based position in
    // member->params, which is the DISPID the named-argument handling in InvokeMethod expects. An
    // unknown name stays DISPID_UNKNOWN and fails the call, but the other names are still filled
    // in.
    for (UINT i = 1; i < count; ++i) {
        const std::string paramName = NameText(names[i]);
        for (std::size_t p = 0; p < member->params.size(); ++p)
            if (SameName(paramName, member->params[p].name))
                ids[i] = static_cast<DISPID>(p);
        if (ids[i] == DISPID_UNKNOWN)
            result = DISP_E_UNKNOWNNAME;
    }
    return result;
}

HRESULT DispatchTable::Invoke(DISPID id, WORD flags, DISPPARAMS* params, VARIANT* result,
                              EXCEPINFO* /*exception*/, UINT* argError) const {
    DISPPARAMS none;
    if (!params)
        params = &none;
    // Rejects a nonzero count whose array is missing, and more named arguments than there are
    // arguments in all.
    if ((params->cArgs && !params->rgvarg) || (params->cNamedArgs && !params->rgdispidNamedArgs) ||
        params->cNamedArgs > params->cArgs)
        return E_INVALIDARG;
    const MemberDesc* member = desc_.Find(id);
    if (!member)
        return DISP_E_MEMBERNOTFOUND;
    // The result is set empty before dispatching, so on any failure the caller holds an empty
    // variant.
    if (result)
        VariantInit(result);
    return member->kind == MemberKind::Property ? InvokeProperty(*member, flags, params, result, argError)
                                                : InvokeMethod(*member, flags, params, result, argError);
}

HRESULT DispatchTable::InvokeProperty(const MemberDesc& member, WORD flags, DISPPARAMS* params,
                                      VARIANT* result, UINT* argError) const {
    // A put needs exactly one argument, and it must be named DISPID_PROPERTYPUT, as the dispatch
    // convention for property assignment requires.
    if (flags & (DISPATCH_PROPERTYPUT | DISPATCH_PROPERTYPUTREF)) {
        if (params->cArgs != 1)
            return DISP_E_BADPARAMCOUNT;
        if (params->cNamedArgs != 1 || params->rgdispidNamedArgs[0] != DISPID_PROPERTYPUT)
            return DISP_E_PARAMNOTOPTIONAL;
        const auto setter = setters_.find(member.id);
        if (setter == setters_.end())
            return DISP_E_MEMBERNOTFOUND;
        Variant value;
        // The value is converted into the property's declared type; a conversion failure reports
        // argument index 0.
        if (const HRESULT hr = VariantChangeType(value.get(), &params->rgvarg[0], 0, member.type);
            FAILED(hr)) {
            SetArgError(argError, 0);
            return hr;
        }
        return Guarded([&] { return setter->second(*value.get()); });
    }
    // A get accepts either DISPATCH_PROPERTYGET or DISPATCH_METHOD, so a call written as
    // obj.Prop() also works; no arguments of any kind are allowed.
    if (!(flags & (DISPATCH_PROPERTYGET | DISPATCH_METHOD)))
        return DISP_E_MEMBERNOTFOUND;
    if (params->cNamedArgs)
        return DISP_E_NONAMEDARGS;
    if (params->cArgs)
        return DISP_E_BADPARAMCOUNT;
    const auto getter = getters_.find(member.id);
    if (getter == getters_.end())
        return DISP_E_MEMBERNOTFOUND;
    Variant value;
    // The getter fills a Variant owned here; if the getter fails, result stays empty.
    if (const HRESULT hr = Guarded([&] { return getter->second(value.get()); }); FAILED(hr))
        return hr;
    // Ownership passes to the caller by a raw copy, and the local is zeroed so its cleanup
    // releases nothing the caller now holds.
    if (result)
        *result = *value.get(), *value.get() = VARIANT{};
    return S_OK;
}

HRESULT DispatchTable::InvokeMethod(const MemberDesc& member, WORD flags, DISPPARAMS* params, VARIANT* result,
                                    UINT* argError) const {
    // DISPATCH_METHOD (possibly with PROPERTYGET, as some callers combine them) is required.
    if (!(flags & DISPATCH_METHOD))
        return DISP_E_MEMBERNOTFOUND;
    const auto method = methods_.find(member.id);
    if (method == methods_.end())
        return DISP_E_MEMBERNOTFOUND;
    const std::size_t count = member.params.size();
    // The argument count must equal the declared parameter count exactly; there are no optional
    // parameters.
    if (params->cArgs != count)
        return DISP_E_BADPARAMCOUNT;

    // Which rgvarg slot holds each parameter: named arguments first, then the positional ones in
    // reverse order.
    std::vector<int> slot(count, -1);
    // Named arguments sit in rgvarg[0..cNamedArgs-1]. A name that is out of range or given twice
    // fails, with argError set to its index among the named arguments.
    for (UINT n = 0; n < params->cNamedArgs; ++n) {
        const DISPID name = params->rgdispidNamedArgs[n];
        if (name < 0 || static_cast<std::size_t>(name) >= count || slot[name] >= 0) {
            SetArgError(argError, n);
            return DISP_E_PARAMNOTFOUND;
        }
        slot[name] = static_cast<int>(n);
    }
    // Positional arguments fill the leftmost parameters and are stored last-first. For example,
    // with cArgs 3 and one named argument, parameter 0 is rgvarg[2] and parameter 1 is rgvarg[1].
    // A positional parameter that was also named is a conflict.
    const UINT positional = params->cArgs - params->cNamedArgs;
    for (UINT p = 0; p < positional; ++p) {
        if (slot[p] >= 0) {
            SetArgError(argError, params->cArgs - 1 - p);
            return DISP_E_PARAMNOTFOUND;
        }
        slot[p] = static_cast<int>(params->cArgs - 1 - p);
    }

    // The vector value-initializes its VARIANTs, so clear() is harmless on slots that were never
    // converted.
    std::vector<VARIANT> args(count);
    auto clear = [&args] {
        for (VARIANT& a : args) VariantClear(&a);
    };
    // When a conversion fails, argError receives the rgvarg index, not the parameter position.
    for (std::size_t p = 0; p < count; ++p) {
        const HRESULT hr = VariantChangeType(&args[p], &params->rgvarg[slot[p]], 0, member.params[p].type);
        if (FAILED(hr)) {
            SetArgError(argError, static_cast<UINT>(slot[p]));
            clear();
            return hr;
        }
    }
    Variant value;
    // The converted arguments are cleared whatever the handler returns, but the value is handed
    // out only on success.
    const HRESULT hr = Guarded([&] { return method->second(args, value.get()); });
    clear();
    if (SUCCEEDED(hr) && result)
        *result = *value.get(), *value.get() = VARIANT{};
    return hr;
}

HRESULT InvokeMethod(IDispatch* target, DISPID id, std::vector<Variant> args, VARIANT* result) {
    if (!target)
        return E_POINTER;
    // These are bitwise copies of args' VARIANTs that own nothing; args keeps ownership until the
    // function returns. They are stored last argument first because rgvarg is reversed.
    std::vector<VARIANT> reversed;
    reversed.reserve(args.size());
    for (auto it = args.rbegin(); it != args.rend(); ++it) reversed.push_back(*it->get());
    DISPPARAMS params{reversed.data(), nullptr, static_cast<UINT>(reversed.size()), 0};
    UINT argError = 0;
    // Passes locale 0 and no exception info; the reported argError is not used.
    return target->Invoke(id, IID_NULL, 0, DISPATCH_METHOD, &params, result, nullptr, &argError);
}

}  // namespace nvx::com

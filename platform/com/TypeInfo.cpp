/*
 * Serves ITypeInfo from the static library descriptors; each TypeInfo object describes either one
 * dispatch interface or one coclass. CreateTypeInfo finds a descriptor by GUID, trying interfaces
 * first. A coclass's interfaces come from ImplTypes and are referred to by their index in
 * library.interfaces, and GetRefTypeInfo turns that index back into a new interface TypeInfo.
 * Objects are reference counted and delete themselves on the last Release, and they hold the
 * TypeLibDesc by reference, so the library must outlive them. Names and help text are returned as
 * newly allocated BSTRs.
 */
#include "nvx/com/TypeInfo.h"

#include <cctype>
#include <new>

namespace nvx::com {

// Linear search that returns the first member with this id, or nullptr when there is none.
const MemberDesc* InterfaceDesc::Find(DISPID id) const {
    for (const MemberDesc& m : members)
        if (m.id == id)
            return &m;
    return nullptr;
}

namespace {

// wide must not be null, and the callers check this. It is converted to UTF-8 and then compared
// without regard to ASCII case.
bool SameName(LPOLESTR wide, const char* name) {
    std::size_t length = 0;
    while (wide[length]) ++length;
    const std::string text = Utf8FromUtf16(std::u16string_view(wide, length));
    std::size_t i = 0;
    for (; i < text.size() && name[i]; ++i)
        if (std::tolower(static_cast<unsigned char>(text[i])) !=
            std::tolower(static_cast<unsigned char>(name[i])))
            return false;
    return i == text.size() && !name[i];
}

// Writes only when out is non-null; a null text writes a null BSTR.
void SetText(BSTR* out, const char* text) {
    if (out)
        *out = text ? BstrFromUtf8(text) : nullptr;
}

// The type information of one interface or class of a library. References to other types
// (a class's interfaces) are their index in the library's interface list.
class TypeInfo final : public ITypeInfo {
public:
    // Exactly one of interface and coclass is expected to be non-null: GetTypeAttr and
    // GetDocumentation dereference coclass_ whenever interface_ is null.
    TypeInfo(const TypeLibDesc& library, const InterfaceDesc* interface, const CoClassDesc* coclass)
        : library_(library), interface_(interface), coclass_(coclass) {}

    HRESULT QueryInterface(const IID& iid, void** object) override {
        if (!object)
            return E_POINTER;
        if (iid == IID_IUnknown || iid == IID_ITypeInfo) {
            *object = static_cast<ITypeInfo*>(this);
            AddRef();
            return S_OK;
        }
        *object = nullptr;
        return E_NOINTERFACE;
    }
    ULONG AddRef() override { return refs_.Add(); }
    // Returns the count from Drop instead of reading the member, which no longer exists after
    // delete.
    ULONG Release() override {
        const ULONG left = refs_.Drop();
        if (left == 0)
            delete this;
        return left;
    }

    HRESULT GetTypeAttr(TYPEATTR** attr) override {
        if (!attr)
            return E_POINTER;
        // Value-initialized so every field not set below is zero; ReleaseTypeAttr frees it with
        // delete.
        auto* a = new (std::nothrow) TYPEATTR{};
        if (!a)
            return E_OUTOFMEMORY;
        a->lcid = library_.lcid;
        a->wMajorVerNum = library_.major;
        a->wMinorVerNum = library_.minor;
        if (interface_) {
            a->guid = interface_->iid;
            a->typekind = TKIND_DISPATCH;
            // Every member is counted as a function, properties included.
            a->cFuncs = static_cast<WORD>(interface_->members.size());
            a->wTypeFlags = interface_->flags;
        } else {
            a->guid = coclass_->clsid;
            a->typekind = TKIND_COCLASS;
            a->cImplTypes = static_cast<WORD>(ImplTypes().size());
            a->wTypeFlags = coclass_->flags;
        }
        *attr = a;
        return S_OK;
    }
    void ReleaseTypeAttr(TYPEATTR* attr) override { delete attr; }

    // names[0] receives the member name, followed by the parameter names in order, cut off at max;
    // count reports how many were written. A coclass has no members, so it gives
    // TYPE_E_ELEMENTNOTFOUND.
    HRESULT GetNames(MEMBERID id, BSTR* names, UINT max, UINT* count) override {
        if (!names || !count)
            return E_POINTER;
        *count = 0;
        const MemberDesc* m = interface_ ? interface_->Find(id) : nullptr;
        if (!m)
            return TYPE_E_ELEMENTNOTFOUND;
        if (max > 0)
            names[(*count)++] = BstrFromUtf8(m->name);
        for (const ParamDesc& p : m->params)
            if (*count < max)
                names[(*count)++] = BstrFromUtf8(p.name);
        return S_OK;
    }

    // ImplTypes is empty for an interface TypeInfo, so every index fails there.
    HRESULT GetRefTypeOfImplType(UINT index, HREFTYPE* ref) override {
        if (!ref)
            return E_POINTER;
        const auto impl = ImplTypes();
        if (index >= impl.size())
            return TYPE_E_ELEMENTNOTFOUND;
        // The HREFTYPE is the position in library_.interfaces; an implemented interface missing
        // from that list fails.
        for (std::size_t i = 0; i < library_.interfaces.size(); ++i)
            if (library_.interfaces[i] == impl[index].first) {
                *ref = static_cast<HREFTYPE>(i);
                return S_OK;
            }
        return TYPE_E_ELEMENTNOTFOUND;
    }

    HRESULT GetImplTypeFlags(UINT index, INT* flags) override {
        if (!flags)
            return E_POINTER;
        const auto impl = ImplTypes();
        if (index >= impl.size())
            return TYPE_E_ELEMENTNOTFOUND;
        *flags = impl[index].second;
        return S_OK;
    }

    HRESULT GetIDsOfNames(LPOLESTR* names, UINT count, MEMBERID* ids) override {
        if (!names || !ids)
            return E_POINTER;
        if (count == 0)
            return S_OK;
        const MemberDesc* found = nullptr;
        // Unlike Find, this keeps the last member that matches when names collide apart from case;
        // null names never match.
        if (interface_)
            for (const MemberDesc& m : interface_->members)
                if (names[0] && SameName(names[0], m.name))
                    found = &m;
        // Parameter names resolve to zero-based positions; unmatched entries stay MEMBERID_NIL,
        // and any unmatched name fails the call.
        for (UINT i = 0; i < count; ++i) ids[i] = MEMBERID_NIL;
        if (!found)
            return DISP_E_UNKNOWNNAME;
        ids[0] = found->id;
        HRESULT result = S_OK;
        for (UINT i = 1; i < count; ++i) {
            for (std::size_t p = 0; p < found->params.size(); ++p)
                if (names[i] && SameName(names[i], found->params[p].name))
                    ids[i] = static_cast<MEMBERID>(p);
            if (ids[i] == MEMBERID_NIL)
                result = DISP_E_UNKNOWNNAME;
        }
        return result;
    }

    HRESULT GetDocumentation(MEMBERID id, BSTR* name, BSTR* doc, DWORD* helpContext,
                             BSTR* helpFile) override {
        const char* n = nullptr;
        const char* h = nullptr;
        // MEMBERID_NIL asks about the type itself rather than a member. The help context is always
        // 0 and no help file is given.
        if (id == MEMBERID_NIL) {
            n = interface_ ? interface_->name : coclass_->name;
            h = interface_ ? interface_->help : coclass_->help;
        } else {
            const MemberDesc* m = interface_ ? interface_->Find(id) : nullptr;
            if (!m)
                return TYPE_E_ELEMENTNOTFOUND;
            n = m->name;
            h = m->help;
        }
        SetText(name, n);
        SetText(doc, h);
        if (helpContext)
            *helpContext = 0;
        SetText(helpFile, nullptr);
        return S_OK;
    }

    HRESULT GetRefTypeInfo(HREFTYPE ref, ITypeInfo** info) override {
        if (!info)
            return E_POINTER;
        *info = nullptr;
        // ref indexes library_.interfaces, in the form GetRefTypeOfImplType hands it out.
        if (ref >= library_.interfaces.size())
            return TYPE_E_ELEMENTNOTFOUND;
        *info = new (std::nothrow) TypeInfo(library_, library_.interfaces[ref], nullptr);
        return *info ? S_OK : E_OUTOFMEMORY;
    }

private:
    // A class's interfaces with their flags: the default interface, then the default source.
    std::vector<std::pair<const InterfaceDesc*, INT>> ImplTypes() const {
        // For a class with both, index 0 is the default interface and index 1 is the source.
        std::vector<std::pair<const InterfaceDesc*, INT>> impl;
        if (!coclass_)
            return impl;
        // Either one may be absent, so cImplTypes is 0, 1 or 2.
        if (coclass_->defaultInterface)
            impl.emplace_back(coclass_->defaultInterface, IMPLTYPEFLAG_FDEFAULT);
        if (coclass_->defaultSource)
            impl.emplace_back(coclass_->defaultSource, IMPLTYPEFLAG_FDEFAULT | IMPLTYPEFLAG_FSOURCE);
        return impl;
    }

    RefCount refs_;
    // Borrowed reference; the library must outlive this object.
    const TypeLibDesc& library_;
    const InterfaceDesc* interface_;
    const CoClassDesc* coclass_;
};

}  // namespace

HRESULT CreateTypeInfo(const TypeLibDesc& library, const GUID& guid, ITypeInfo** info) {
    if (!info)
        return E_POINTER;
    *info = nullptr;
    // Interfaces are checked first; a coclass is considered only while no interface object has
    // been created.
    for (const InterfaceDesc* i : library.interfaces)
        if (i->iid == guid)
            *info = new (std::nothrow) TypeInfo(library, i, nullptr);
    for (const CoClassDesc* c : library.coclasses)
        if (!*info && c->clsid == guid)
            *info = new (std::nothrow) TypeInfo(library, nullptr, c);
    // A null result, whether from no match or a failed allocation, reports TYPE_E_ELEMENTNOTFOUND.
    return *info ? S_OK : TYPE_E_ELEMENTNOTFOUND;
}

}  // namespace nvx::com

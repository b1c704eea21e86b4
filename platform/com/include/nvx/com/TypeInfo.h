#pragma once
// The type description that a module carries about itself (its type library): the library, its
// dispatch interfaces with their members, DISPIDs, parameter names and help strings, and its
// classes with their default and source interfaces. The module registers it (Registration.h),
// DispatchTable dispatches by it, and ITypeInfo lets a host read it.
#include <string>
#include <vector>

#include "nvx/com/Bstr.h"
#include "nvx/com/Unknown.h"
#include "nvx/com/Variant.h"

namespace nvx::com {

struct ParamDesc {
    const char* name;
    VARTYPE type;
};

enum class MemberKind { Method, Property };

struct MemberDesc {
    DISPID id;
    const char* name;
    MemberKind kind;
    VARTYPE type;  // the property's type, or the method's result (VT_EMPTY: none)
    std::vector<ParamDesc> params;
    const char* help = nullptr;
};

// Flags of a type (TYPEFLAGS) and of a library (LIBFLAGS).
inline constexpr WORD TYPEFLAG_FCANCREATE = 0x2;
inline constexpr WORD TYPEFLAG_FHIDDEN = 0x10;
inline constexpr WORD TYPEFLAG_FCONTROL = 0x20;
inline constexpr WORD TYPEFLAG_FDISPATCHABLE = 0x1000;
inline constexpr WORD LIBFLAG_FCONTROL = 0x2;

struct InterfaceDesc {
    IID iid;
    const char* name;
    const char* help;
    WORD flags;
    std::vector<MemberDesc> members;

    const MemberDesc* Find(DISPID id) const;
};

struct CoClassDesc {
    CLSID clsid;
    const char* name;
    const char* help;
    WORD flags;
    const InterfaceDesc* defaultInterface;
    const InterfaceDesc* defaultSource;
};

struct TypeLibDesc {
    GUID libid;
    const char* name;
    const char* help;
    WORD major;
    WORD minor;
    LCID lcid;
    WORD flags;
    std::vector<const InterfaceDesc*> interfaces;
    std::vector<const CoClassDesc*> coclasses;
};

// ITypeInfo, with the members that hosts of our components use, in their component order.
inline constexpr IID IID_ITypeInfo{0x00020401, 0x0000, 0x0000, {0xC0, 0, 0, 0, 0, 0, 0, 0x46}};
inline constexpr MEMBERID MEMBERID_NIL = -1;
using HREFTYPE = DWORD;

enum TYPEKIND { TKIND_DISPATCH = 4, TKIND_COCLASS = 5 };
inline constexpr INT IMPLTYPEFLAG_FDEFAULT = 0x1;
inline constexpr INT IMPLTYPEFLAG_FSOURCE = 0x2;

struct TYPEATTR {
    GUID guid;
    LCID lcid;
    TYPEKIND typekind;
    WORD cFuncs;      // members (methods and properties)
    WORD cImplTypes;  // interfaces of a class
    WORD wTypeFlags;
    WORD wMajorVerNum;
    WORD wMinorVerNum;
};

class ITypeInfo : public IUnknown {
public:
    virtual HRESULT GetTypeAttr(TYPEATTR** attr) = 0;
    // The member's name followed by its parameters' names.
    virtual HRESULT GetNames(MEMBERID id, BSTR* names, UINT max, UINT* count) = 0;
    virtual HRESULT GetRefTypeOfImplType(UINT index, HREFTYPE* ref) = 0;
    virtual HRESULT GetImplTypeFlags(UINT index, INT* flags) = 0;
    virtual HRESULT GetIDsOfNames(LPOLESTR* names, UINT count, MEMBERID* ids) = 0;
    // MEMBERID_NIL documents the type itself. Any out pointer may be null.
    virtual HRESULT GetDocumentation(MEMBERID id, BSTR* name, BSTR* doc, DWORD* helpContext,
                                     BSTR* helpFile) = 0;
    virtual HRESULT GetRefTypeInfo(HREFTYPE ref, ITypeInfo** info) = 0;
    virtual void ReleaseTypeAttr(TYPEATTR* attr) = 0;

protected:
    ~ITypeInfo() = default;
};

// A type-information object for the interface or class `guid` of `library`; TYPE_E_ELEMENTNOTFOUND
// when the library has no such type. The description must outlive the object.
HRESULT CreateTypeInfo(const TypeLibDesc& library, const GUID& guid, ITypeInfo** info);

// IProvideClassInfo(2): how a host learns an object's class and its default source interface.
inline constexpr IID IID_IProvideClassInfo{
    0xB196B283, 0xBAB4, 0x101A, {0xB6, 0x9C, 0x00, 0xAA, 0x00, 0x34, 0x1D, 0x07}};
inline constexpr IID IID_IProvideClassInfo2{
    0xA6BC3AC0, 0xDBAA, 0x11CE, {0x9D, 0xE3, 0x00, 0xAA, 0x00, 0x4B, 0xB8, 0x51}};
inline constexpr DWORD GUIDKIND_DEFAULT_SOURCE_DISP_IID = 1;

class IProvideClassInfo : public IUnknown {
public:
    virtual HRESULT GetClassInfo(ITypeInfo** info) = 0;

protected:
    ~IProvideClassInfo() = default;
};

class IProvideClassInfo2 : public IProvideClassInfo {
public:
    virtual HRESULT GetGUID(DWORD kind, GUID* guid) = 0;

protected:
    ~IProvideClassInfo2() = default;
};

}  // namespace nvx::com

// Dispatch by a type description, and the type information a host reads from it.
#include <gtest/gtest.h>

#include "nvx/com/Dispatch.h"

using namespace nvx::com;

namespace {

constexpr IID kIid{0x12345678, 0x1234, 0x1234, {1, 2, 3, 4, 5, 6, 7, 8}};
constexpr IID kEvents{0x12345679, 0x1234, 0x1234, {1, 2, 3, 4, 5, 6, 7, 8}};
constexpr CLSID kClass{0x1234567A, 0x1234, 0x1234, {1, 2, 3, 4, 5, 6, 7, 8}};

// Member 1 is a VT_I2 property and member 2 a method that returns VT_BSTR from a VT_BSTR and a
// VT_I2 parameter. These ids are the DISPIDs the tests invoke.
const InterfaceDesc kInterface{
    kIid,
    "_DSample",
    "A sample",
    TYPEFLAG_FDISPATCHABLE,
    {
        {1, "Count", MemberKind::Property, VT_I2, {}, "How many"},
        {2, "Join", MemberKind::Method, VT_BSTR, {{"left", VT_BSTR}, {"right", VT_I2}}},
    }};
const InterfaceDesc kEventInterface{kEvents, "_DSampleEvents", nullptr, TYPEFLAG_FDISPATCHABLE, {}};
const CoClassDesc kCoClass{kClass,      "Sample",        "Sample class", TYPEFLAG_FCANCREATE,
                           &kInterface, &kEventInterface};
// The library lists both interfaces and the one coclass that CreateTypeInfo finds by kClass.
const TypeLibDesc kLibrary{GUID{},     "SampleLib", "help", 1, 0, 1033, 0, {&kInterface, &kEventInterface},
                           {&kCoClass}};

class Table : public ::testing::Test {
protected:
    Table() {
        // Property 1 reads and writes the fixture's count. The put handler takes v.iVal as it is,
        // so it relies on the table converting the value to VT_I2 first.
        table.OnProperty(
            1,
            [this](VARIANT* r) {
                r->vt = VT_I2;
                r->iVal = count;
                return S_OK;
            },
            [this](const VARIANT& v) {
                count = v.iVal;
                return S_OK;
            });
        // Join reads a[0] as a string and a[1] as a short. The table therefore hands over
        // arguments converted to the declared types and in declaration order, not in the reversed
        // order of DISPPARAMS.
        table.OnMethod(2, [](std::span<const VARIANT> a, VARIANT* r) {
            r->vt = VT_BSTR;
            r->bstrVal = BstrFromUtf8(Utf8FromBstr(a[0].bstrVal) + std::to_string(a[1].iVal));
            return S_OK;
        });
    }

    // Arguments are given as DISPPARAMS holds them, last first. Entry i of named gives the DISPID
    // of the argument at reversedArgs[i].
    HRESULT Call(DISPID id, WORD flags, std::vector<Variant> reversedArgs, std::vector<DISPID> named,
                 Variant& result, UINT* argError = nullptr) {
        std::vector<VARIANT> raw;
        // These are shallow copies of the structs: the Variants in reversedArgs keep owning the
        // strings until Call returns.
        for (Variant& v : reversedArgs) raw.push_back(*v.get());
        DISPPARAMS p{raw.data(), named.data(), static_cast<UINT>(raw.size()),
                     static_cast<UINT>(named.size())};
        VariantClear(result.get());  // Invoke takes the result slot as empty
        return table.Invoke(id, flags, &p, result.get(), nullptr, argError);
    }

    SHORT count = 3;
    DispatchTable table{kInterface};
};

TEST_F(Table, MethodsTakePositionalAndNamedArgumentsConverted) {
    Variant r;
    ASSERT_EQ(Call(2, DISPATCH_METHOD, {Variant::Text("7"), Variant::Text("x")}, {}, r), S_OK);
    // rgvarg[0] is "7", the last parameter, converted to the short 7, and "x" is left, so Join
    // gives "x7".
    EXPECT_EQ(r.ToUtf8(), "x7");
    // Named: right (index 1) first, then left.
    ASSERT_EQ(Call(2, DISPATCH_METHOD, {Variant::I4(5), Variant::Text("y")}, {1, 0}, r), S_OK);
    EXPECT_EQ(r.ToUtf8(), "y5");
}

TEST_F(Table, BadCallsGetTheStandardErrors) {
    Variant r;
    UINT argError = 99;
    EXPECT_EQ(Call(9, DISPATCH_METHOD, {}, {}, r), DISP_E_MEMBERNOTFOUND);
    // One argument for two parameters.
    EXPECT_EQ(Call(2, DISPATCH_METHOD, {Variant::Text("x")}, {}, r), DISP_E_BADPARAMCOUNT);
    EXPECT_EQ(Call(2, DISPATCH_METHOD, {Variant::Text("seven"), Variant::Text("x")}, {}, r, &argError),
              DISP_E_TYPEMISMATCH);
    // Argument 0 of DISPPARAMS, "seven", cannot become VT_I2, and argError reports that index.
    EXPECT_EQ(argError, 0u);
    // Named id 5 is no parameter of Join.
    EXPECT_EQ(Call(2, DISPATCH_METHOD, {Variant::I4(1), Variant::Text("x")}, {5, 0}, r, &argError),
              DISP_E_PARAMNOTFOUND);
    // Join is a method, so a put on it finds no member.
    EXPECT_EQ(Call(2, DISPATCH_PROPERTYPUT, {Variant::I4(1), Variant::Text("x")}, {}, r),
              DISP_E_MEMBERNOTFOUND);
    // A put whose value is not named DISPID_PROPERTYPUT is refused.
    EXPECT_EQ(Call(1, DISPATCH_PROPERTYPUT, {Variant::I2(4)}, {}, r), DISP_E_PARAMNOTOPTIONAL);
    // A get takes no arguments here.
    EXPECT_EQ(Call(1, DISPATCH_PROPERTYGET, {Variant::I2(4)}, {}, r), DISP_E_BADPARAMCOUNT);
    // A get accepts null parameters and a null result. The count stays 3 because every put above
    // was refused.
    EXPECT_EQ(table.Invoke(1, DISPATCH_PROPERTYGET, nullptr, nullptr, nullptr, nullptr), S_OK);
    EXPECT_EQ(count, 3);
}

TEST_F(Table, PropertiesReadAndWriteWithTheNamedPutArgument) {
    Variant r;
    // The text "12" is converted to VT_I2 before the put handler reads iVal.
    ASSERT_EQ(Call(1, DISPATCH_PROPERTYPUT, {Variant::Text("12")}, {DISPID_PROPERTYPUT}, r), S_OK);
    EXPECT_EQ(count, 12);
    // Method and get flags together reach the property getter.
    ASSERT_EQ(Call(1, DISPATCH_METHOD | DISPATCH_PROPERTYGET, {}, {}, r), S_OK);
    EXPECT_EQ(r.vt(), VT_I2);
    LONG n = 0;
    r.ToI4(n);
    EXPECT_EQ(n, 12);
}

TEST_F(Table, NamesResolveWithoutRegardToCase) {
    std::u16string member = u"JOIN", right = u"Right", nope = u"nope";
    LPOLESTR names[] = {member.data(), right.data(), nope.data()};
    DISPID ids[3];
    // One unknown name fails the whole call, but the known names are still filled in: "JOIN" is
    // member 2, "Right" is its parameter at index 1, and the unknown name gets DISPID_UNKNOWN.
    EXPECT_EQ(table.GetIDsOfNames(names, 3, ids), DISP_E_UNKNOWNNAME);
    EXPECT_EQ(ids[0], 2);
    EXPECT_EQ(ids[1], 1);
    EXPECT_EQ(ids[2], DISPID_UNKNOWN);
}

TEST(TypeInfo, DescribesClassesInterfacesAndMembers) {
    ComPtr<ITypeInfo> coclass;
    ASSERT_EQ(CreateTypeInfo(kLibrary, kClass, coclass.Put()), S_OK);
    TYPEATTR* attr = nullptr;
    ASSERT_EQ(coclass->GetTypeAttr(&attr), S_OK);
    EXPECT_EQ(attr->typekind, TKIND_COCLASS);
    // Two implemented types: the dispatch interface at index 0 and the event interface at index 1.
    EXPECT_EQ(attr->cImplTypes, 2);
    coclass->ReleaseTypeAttr(attr);

    INT flags = 0;
    HREFTYPE ref = 0;
    ASSERT_EQ(coclass->GetImplTypeFlags(1, &flags), S_OK);
    // Index 1, the event interface, is the default source.
    EXPECT_EQ(flags, IMPLTYPEFLAG_FDEFAULT | IMPLTYPEFLAG_FSOURCE);
    ASSERT_EQ(coclass->GetRefTypeOfImplType(0, &ref), S_OK);
    ComPtr<ITypeInfo> dispatch;
    ASSERT_EQ(coclass->GetRefTypeInfo(ref, dispatch.Put()), S_OK);
    // Index 2 lies past the two implemented types.
    EXPECT_EQ(coclass->GetImplTypeFlags(2, &flags), TYPE_E_ELEMENTNOTFOUND);

    BSTR names[4] = {};
    UINT count = 0;
    // For member 2 the names are the member followed by its parameters: Join, left, right.
    ASSERT_EQ(dispatch->GetNames(2, names, 4, &count), S_OK);
    ASSERT_EQ(count, 3u);
    EXPECT_EQ(Utf8FromBstr(names[0]), "Join");
    EXPECT_EQ(Utf8FromBstr(names[2]), "right");
    for (UINT i = 0; i < count; ++i) SysFreeString(names[i]);

    Bstr name, doc;
    ASSERT_EQ(dispatch->GetDocumentation(1, name.Put(), doc.Put(), nullptr, nullptr), S_OK);
    EXPECT_EQ(name.Utf8(), "Count");
    EXPECT_EQ(doc.Utf8(), "How many");
    // MEMBERID_NIL asks about the interface itself, so the doc string is the interface's own.
    ASSERT_EQ(dispatch->GetDocumentation(MEMBERID_NIL, name.Put(), doc.Put(), nullptr, nullptr), S_OK);
    EXPECT_EQ(doc.Utf8(), "A sample");
    EXPECT_EQ(CreateTypeInfo(kLibrary, GUID{}, coclass.Put()), TYPE_E_ELEMENTNOTFOUND);
}

}  // namespace

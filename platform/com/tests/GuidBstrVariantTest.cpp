/*
 * Tests the braced text form of GUIDs, length-carrying strings with their UTF-8 and single-byte
 * conversions, and VariantChangeType. It also checks that a copied Variant owns its own string.
 */
#include <gtest/gtest.h>

#include "nvx/com/Bstr.h"
#include "nvx/com/Guid.h"
#include "nvx/com/Variant.h"

using namespace nvx::com;

namespace {

constexpr GUID kSample{0x00E2FB32, 0x46D0, 0x11D4, {0xBB, 0x1A, 0x00, 0xA0, 0x0C, 0x42, 0x50, 0x42}};

TEST(Guid, TextFormRoundTripsAndRejectsAnythingElse) {
    EXPECT_EQ(GuidToString(kSample), "{00E2FB32-46D0-11D4-BB1A-00A00C425042}");
    // Parsing accepts lower-case hex digits, while printing gives upper case inside braces.
    EXPECT_EQ(GuidFromString("{00e2fb32-46d0-11d4-bb1a-00a00c425042}"), kSample);
    // Each is rejected: an empty string, one without braces, one digit short, one digit extra, a
    // wrong separator, a non-hex digit, and a sign where a digit belongs.
    for (const char* bad :
         {"", "00E2FB32-46D0-11D4-BB1A-00A00C425042", "{00E2FB32-46D0-11D4-BB1A-00A00C42504}",
          "{00E2FB32-46D0-11D4-BB1A-00A00C4250422}", "{00E2FB32_46D0-11D4-BB1A-00A00C425042}",
          "{00E2FB32-46D0-11D4-BB1A-00A00C42504G}", "{+0E2FB32-46D0-11D4-BB1A-00A00C425042}"})
        EXPECT_FALSE(GuidFromString(bad)) << bad;
    CLSID out;
    EXPECT_EQ(CLSIDFromString("nonsense", &out), CO_E_CLASSSTRING);
    EXPECT_EQ(CLSIDFromString(nullptr, &out), CO_E_CLASSSTRING);
}

TEST(Bstr, KeepsLengthEmbeddedZerosAndUtf8) {
    const char16_t text[] = {u'a', 0, u'b'};
    BSTR b = SysAllocStringLen(text, 3);
    EXPECT_EQ(SysStringLen(b), 3u);
    // The length comes from the allocation, not from a terminator, yet a zero still follows the
    // last character.
    EXPECT_EQ(b[3], 0);
    SysFreeString(b);
    EXPECT_EQ(SysStringLen(nullptr), 0u);
    EXPECT_EQ(Utf8FromBstr(nullptr), "");

    Bstr word("Grüße 😀");
    // Five letters and a blank take one unit each and the emoji takes two: 5 + 1 + 2 = 8.
    EXPECT_EQ(SysStringLen(word.Get()), 8u);  // the emoji is a surrogate pair
    EXPECT_EQ(word.Utf8(), "Grüße 😀");
    // Characters below 256 become one byte each, and the emoji becomes a single '?'.
    EXPECT_EQ(SingleByteFromBstr(word.Get()),
              "Gr\xFC\xDF"
              "e ?");
    // 0xFF can start no sequence, and 0xC3 lacks its continuation byte.
    EXPECT_EQ(Utf8FromUtf16(Utf16FromUtf8("\xFF\xC3")),
              "\xEF\xBF\xBD\xEF\xBF\xBD");  // malformed: U+FFFD each
}

TEST(Variant, ChangeTypeConvertsAsAutomationDoes) {
    struct Case {
        Variant from;
        VARTYPE to;
        HRESULT result;
        LONG number;
        const char* text;
    };
    LONG referenced = 42;
    // 40000 exceeds a short's 32767, and "12abc" has trailing letters. "True" becomes -1, the
    // reference is followed to 42, a null reference is a mismatch, and VT_UNKNOWN is not a
    // supported target.
    const Case cases[] = {
        {Variant::I4(7), VT_I2, S_OK, 7, ""},
        {Variant::I4(40000), VT_I2, DISP_E_OVERFLOW, 0, ""},
        {Variant::Text(" -12 "), VT_I4, S_OK, -12, ""},
        {Variant::Text("12abc"), VT_I4, DISP_E_TYPEMISMATCH, 0, ""},
        {Variant::Text("True"), VT_I2, S_OK, -1, ""},
        {Variant::Bool(true), VT_BSTR, S_OK, 0, "True"},
        {Variant::I2(-5), VT_BSTR, S_OK, 0, "-5"},
        {Variant(), VT_I4, S_OK, 0, ""},
        {Variant::RefI4(&referenced), VT_I4, S_OK, 42, ""},
        {Variant::RefI4(nullptr), VT_I4, DISP_E_TYPEMISMATCH, 0, ""},
        {Variant::I4(1), VT_UNKNOWN, DISP_E_BADVARTYPE, 0, ""},
    };
    for (const Case& c : cases) {
        Variant out;
        EXPECT_EQ(VariantChangeType(out.get(), c.from.get(), 0, c.to), c.result)
            << c.from.vt() << "->" << c.to;
        // After a failure the output is not examined.
        if (c.result != S_OK)
            continue;
        EXPECT_EQ(out.vt(), c.to);
        if (c.to == VT_BSTR) {
            EXPECT_EQ(out.ToUtf8(), c.text);
        } else {
            LONG n = 0;
            out.ToI4(n);
            EXPECT_EQ(n, c.number);
        }
    }
}

TEST(Variant, CopiesOwnTheirStrings) {
    Variant a = Variant::Text("kept");
    Variant b = a;
    // The copy allocated its own string, so clearing a leaves b's text intact.
    EXPECT_NE(a.get()->bstrVal, b.get()->bstrVal);
    VariantClear(a.get());
    EXPECT_EQ(a.vt(), VT_EMPTY);
    EXPECT_EQ(b.ToUtf8(), "kept");
}

}  // namespace

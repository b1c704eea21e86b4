// Texts that reach the runtime from outside: class ids from the registry, strings from hosts.
#include <cstdint>
#include <cstdlib>
#include <string>

#include "nvx/com/Bstr.h"
#include "nvx/com/Guid.h"
#include "nvx/com/Variant.h"

using namespace nvx::com;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string text(reinterpret_cast<const char*>(data), size);
    if (const auto guid = GuidFromString(text)) {
        // What parses prints back as the same id.
        if (GuidFromString(GuidToString(*guid)) != guid)
            std::abort();
    }
    // Decoding is total, and its result survives a second round trip unchanged.
    const std::string once = Utf8FromUtf16(Utf16FromUtf8(text));
    if (Utf8FromUtf16(Utf16FromUtf8(once)) != once)
        std::abort();

    Variant v = Variant::Text(text);
    for (const VARTYPE to : {VT_I2, VT_I4, VT_BOOL, VT_BSTR}) {
        Variant out;
        VariantChangeType(out.get(), v.get(), 0, to);
    }
    Bstr b(text);
    (void)SingleByteFromBstr(b.Get());
    return 0;
}

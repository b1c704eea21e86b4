// The hive reader over arbitrary bytes. Whatever it accepts must survive a write and a second
// read unchanged: the writer's text of the re-read hive is the same text.
#include <cstdint>
#include <string>

#include "nvx/registry/RegText.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    const auto parsed = nvx::registry::ParseRegText(text, "HKEY_LOCAL_MACHINE");
    if (!parsed.root)
        return 0;
    const auto written = nvx::registry::FormatRegText(*parsed.root, "HKEY_LOCAL_MACHINE");
    const auto again = nvx::registry::ParseRegText(written, "HKEY_LOCAL_MACHINE");
    if (!again.root)
        __builtin_trap();
    if (nvx::registry::FormatRegText(*again.root, "HKEY_LOCAL_MACHINE") != written)
        __builtin_trap();
    return 0;
}

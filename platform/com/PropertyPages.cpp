/*
 * Provides task-memory allocation on top of malloc and free, and a helper that returns a UTF-16
 * copy of a UTF-8 string in that memory for the caller to free with CoTaskMemFree.
 */
#include "nvx/com/PropertyPages.h"

#include <cstdlib>
#include <cstring>

#include "nvx/com/Bstr.h"

namespace nvx::com {

void* CoTaskMemAlloc(std::size_t bytes) {
    // A request for zero bytes still gets a distinct non-null block.
    return std::malloc(bytes ? bytes : 1);
}
void CoTaskMemFree(void* block) {
    std::free(block);
}

LPOLESTR CoTaskMemString(const char* utf8) {
    const std::u16string wide = Utf16FromUtf8(utf8 ? utf8 : "");
    // Allocates one extra OLECHAR for the terminator; a null input produces an empty string.
    auto* copy = static_cast<LPOLESTR>(CoTaskMemAlloc((wide.size() + 1) * sizeof(OLECHAR)));
    if (!copy)
        return nullptr;
    std::memcpy(copy, wide.c_str(), (wide.size() + 1) * sizeof(OLECHAR));
    return copy;
}

}  // namespace nvx::com

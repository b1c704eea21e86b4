// The engine's pipe protocol meets bytes from another process: any input must decode or be
// refused without reading out of bounds, no line handed out may be longer than the limit allows
// (a runaway line comes out cut off), and whatever decodes must encode back to a line that
// decodes to the same message.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "nvx/synapse/Protocol.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace nvx::synapse;
    const std::string_view bytes(reinterpret_cast<const char*>(data), size);
    LineReader reader;
    reader.Feed(bytes.substr(0, size / 2));
    reader.Feed(bytes.substr(size / 2));
    while (const auto line = reader.NextLine()) {
        if (line->size() > kMaxLineLength + 1)
            std::abort();
        const auto message = DecodeLine(*line);
        if (!message)
            continue;
        std::string encoded = EncodeLine(*message);
        encoded.pop_back();
        const auto again = DecodeLine(encoded);
        if (!again || !(*again == *message))
            std::abort();
    }
    return 0;
}

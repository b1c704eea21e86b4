// The support-ticket cutter on arbitrary bytes (no read out of bounds), and the round trip on
// tickets made from the input: a ticket in the fixed layout, whose values hold no heads, labels
// or separator (what the comments editor guarantees), cuts back to the same pieces.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

#include "nvxwin/core/modNVXW.h"
#include "nvxwin/vault/SupportTicketText.h"

namespace {

std::string Without(std::string_view text, std::string_view banned) {
    std::string kept;
    for (const char c : text)
        if (banned.find(c) == std::string_view::npos)
            kept += c;
    return kept;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string_view input(reinterpret_cast<const char*>(data), size);
    nvxwin::SupportTicketPieces cut;
    nvxwin::CutSupportTicket(input, cut);
    (void)nvxwin::BuildSupportTicket(cut);

    // Eight fields separated by NUL bytes: six values, the preamble and the trailer's tail.
    std::vector<std::string_view> fields;
    for (size_t start = 0; fields.size() < 8;) {
        const size_t end = std::min(input.find('\0', start), input.size());
        fields.push_back(input.substr(std::min(start, input.size()), end - std::min(start, input.size())));
        start = end + 1;
    }
    const auto value = [&](int i) { return nvxwin::TrimBlanks(Without(fields[i], "[:-")); };
    nvxwin::SupportTicketPieces pieces{value(0),
                                       value(1),
                                       value(2),
                                       value(3),
                                       value(4),
                                       value(5),
                                       Without(fields[6], "["),
                                       std::string(30, ' ') + "----- o -----" + std::string(fields[7])};
    const std::string ticket = nvxwin::BuildSupportTicket(pieces);
    nvxwin::SupportTicketPieces back;
    nvxwin::CutSupportTicket(ticket, back);
    if (back.OperatingSystem != pieces.OperatingSystem ||
        back.ComponentsNotDetected != pieces.ComponentsNotDetected ||
        back.ApplicationsUsed != pieces.ApplicationsUsed || back.Symptom != pieces.Symptom ||
        back.WhenOccurs != pieces.WhenOccurs || back.OtherComments != pieces.OtherComments ||
        back.preamble != pieces.preamble || back.trailer != pieces.trailer ||
        nvxwin::BuildSupportTicket(back) != ticket)
        std::abort();
    return 0;
}

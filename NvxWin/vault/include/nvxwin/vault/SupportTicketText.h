#pragma once
// The support ticket "qmsuppt.txt" cut into its pieces, and the fixed layout it is written in.
//
//   <preamble>[More System Information] CR LF, CR LF,
//   "  Operating System:" ... "  Components not detected:" ... "  Applications used:" ...
//   [Problem Description] ... "  Symptom:" ... "  When it occurs:" ...
//   [Other Comments] ... <30 spaces>----- o -----<trailer>
//
// A file in that layout cuts and builds back to the same bytes.
#include <string>
#include <string_view>

namespace nvxwin {

struct SupportTicketPieces {
    std::string OperatingSystem;
    std::string ComponentsNotDetected;
    std::string ApplicationsUsed;
    std::string Symptom;
    std::string WhenOccurs;
    std::string OtherComments;
    std::string preamble;  // everything before the first head
    std::string trailer;   // 30 spaces and everything from "----- o -----" on; empty without it
    // False when the heads that are there are not in the layout's order: the text cannot be
    // put back in its places, so such a ticket must not be saved.
    bool headsInOrder = true;

    bool operator==(const SupportTicketPieces&) const = default;
};

// Cuts `ticket` into `pieces`. Heads and labels are found case-sensitively. Each section runs
// from its head to the next head or separator there is; without "[More System Information]" the
// text before the first head there is becomes the preamble, without the separator the comments
// run to the end. A value whose section or label is missing or out of order cannot be cut and
// keeps its previous content (so a first cut of a malformed file leaves it empty).
void CutSupportTicket(std::string_view ticket, SupportTicketPieces& pieces);

// The file text in the fixed layout: the preamble and trailer unchanged, every value as it is.
std::string BuildSupportTicket(const SupportTicketPieces& pieces);

}  // namespace nvxwin

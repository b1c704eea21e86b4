#pragma once
// What the six comment fields of the support ticket accept, whoever edits them: 7-bit text only,
// a length limit per field (a line break counts as CR LF, as the ticket stores it), no typed
// square brackets, and none of the ticket's own labels or section heads (they would cut the
// ticket apart on the next read).
#include <array>
#include <string>
#include <string_view>

namespace nvxwin {

enum class CommentField { OperatingSystem, Components, Applications, Symptom, WhenOccurs, Other };

// The ticket's labels and heads, which no field may contain.
inline constexpr std::array<const char*, 5> kTicketLabels = {
    "Operating System:", "Components not detected:", "Applications used:", "Symptom:", "When it occurs:"};
inline constexpr std::array<const char*, 4> kTicketHeads = {
    "[More System Information]", "[Problem Description]", "[Other Comments]", "----- o -----"};

int CommentMaxLength(CommentField field);
// The operating system is one line; every other field may hold line breaks.
bool CommentIsMultiLine(CommentField field);

// Length with a line break counted as CR LF (a CR LF pair counts once as two).
int CountedLength(std::string_view text);

// Whether text may enter a field: only 7-bit characters; typed square brackets are refused, while
// brackets inside pasted text pass (a pasted head is caught by FindTicketMark).
bool CommentTextAcceptable(std::string_view text, bool typed);

// The first label or head that `text` contains, or nullptr.
const char* FindTicketMark(std::string_view text);

// Why `text` cannot be the field's whole value (pasted, not typed), for the user; empty when it
// can. Invalid text is refused as a whole, never cut.
std::string CommentRefusal(CommentField field, std::string_view text);

// The ticket's form of a field's text: line breaks as CR LF.
std::string TicketLines(std::string_view text);

}  // namespace nvxwin

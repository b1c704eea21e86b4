#include "nvxwin/vault/SupportTicketText.h"

#include <algorithm>
#include <initializer_list>
#include <optional>

#include "TextPositions.h"
#include "nvxwin/core/modNVXW.h"

namespace nvxwin {
namespace {

using text::Position;

constexpr std::string_view kMoreSystemInformation = "[More System Information]";
constexpr std::string_view kProblemDescription = "[Problem Description]";
constexpr std::string_view kOtherComments = "[Other Comments]";
constexpr std::string_view kSeparator = "----- o -----";
constexpr std::string_view kOperatingSystem = "Operating System:";
constexpr std::string_view kComponentsNotDetected = "Components not detected:";
constexpr std::string_view kApplicationsUsed = "Applications used:";
constexpr std::string_view kSymptom = "Symptom:";
constexpr std::string_view kWhenOccurs = "When it occurs:";
constexpr std::string_view kCrLf = "\r\n";
constexpr std::string_view kIndent = "  ";
const std::string kSeparatorIndent(30, ' ');

// Each piece starts one character past the end of its head or label (past the carriage return
// that ends the head's line, or the space after a label on the value's line).
Position Past(Position at, std::string_view head) {
    return at + static_cast<Position>(head.size()) + 1;
}

// Stores a cut when it could be made; an invalid cut leaves the target as it was.
void Keep(std::string& target, const std::optional<std::string>& cut) {
    if (cut)
        target = *cut;
}

// A cut from a head to the next one, spaces trimmed.
std::optional<std::string> Between(std::string_view t, Position at, std::string_view head, Position next) {
    const auto cut = text::Cut(t, Past(at, head), next - Past(at, head));
    if (!cut)
        return std::nullopt;
    return text::TrimSpaces(*cut);
}

std::optional<std::string> EdgeTrimmed(const std::optional<std::string>& cut) {
    if (!cut)
        return std::nullopt;
    return TrimBlanks(*cut);
}

Position FindFrom1(std::string_view t, std::string_view what) {
    return *text::Find(t, what, 1);
}

// Whether the heads that are there come in the order of the layout.
bool InOrder(std::initializer_list<Position> heads) {
    Position last = 0;
    for (const Position at : heads) {
        if (at == 0)
            continue;
        if (at < last)
            return false;
        last = at;
    }
    return true;
}

}  // namespace

void CutSupportTicket(std::string_view t, SupportTicketPieces& pieces) {
    const Position m = FindFrom1(t, kMoreSystemInformation);
    const Position p = FindFrom1(t, kProblemDescription);
    const Position o = FindFrom1(t, kOtherComments);
    // The separator closes the last section: it is looked for after the last head there is.
    const Position s = *text::Find(t, kSeparator, std::max<Position>({m, p, o, 1}));
    pieces.headsInOrder = InOrder({m, p, o});

    // Every piece of text has a place: a section runs from its head to the next head or the
    // separator after it (the end of the text when there is none), whatever comes before the
    // first of them is the preamble, and the separator starts the trailer. So the text of a
    // missing head or separator goes to the neighbouring piece instead of being lost.
    const Position end = static_cast<Position>(t.size()) + 1;
    const auto nextAfter = [&](Position at) {
        Position next = end;
        for (const Position boundary : {m, p, o, s}) {
            if (boundary > at && boundary < next)
                next = boundary;
        }
        return next;
    };
    pieces.preamble = *text::Left(t, nextAfter(0) - 1);
    pieces.trailer = s != 0 ? kSeparatorIndent + *text::CutToEnd(t, s) : std::string();

    const auto part = [&](Position at, std::string_view head) {
        return at != 0 ? Between(t, at, head, nextAfter(at)).value_or("") : std::string();
    };
    const std::string system = part(m, kMoreSystemInformation);
    const std::string problem = part(p, kProblemDescription);
    const std::string comments = part(o, kOtherComments);
    const Position v = FindFrom1(system, kOperatingSystem);
    const Position c = FindFrom1(system, kComponentsNotDetected);
    const Position a = FindFrom1(system, kApplicationsUsed);
    Keep(pieces.OperatingSystem,
         EdgeTrimmed(text::Cut(system, Past(v, kOperatingSystem), c - Past(v, kOperatingSystem))));
    Keep(pieces.ComponentsNotDetected, EdgeTrimmed(text::Cut(system, Past(c, kComponentsNotDetected),
                                                             a - Past(c, kComponentsNotDetected))));
    Keep(pieces.ApplicationsUsed, EdgeTrimmed(text::CutToEnd(system, Past(a, kApplicationsUsed))));

    const Position y = FindFrom1(problem, kSymptom);
    const Position w = FindFrom1(problem, kWhenOccurs);
    Keep(pieces.Symptom, EdgeTrimmed(text::Cut(problem, Past(y, kSymptom), w - Past(y, kSymptom))));
    Keep(pieces.WhenOccurs, EdgeTrimmed(text::CutToEnd(problem, Past(w, kWhenOccurs))));

    pieces.OtherComments = TrimBlanks(comments);
}

std::string BuildSupportTicket(const SupportTicketPieces& pieces) {
    std::string t;
    t.reserve(pieces.preamble.size() + pieces.trailer.size() + 512);
    const auto line = [&t](std::string_view a, std::string_view b = {}) {
        t.append(a).append(b).append(kCrLf);
    };
    t += pieces.preamble;
    line(kMoreSystemInformation);
    line("");
    line(kIndent, kOperatingSystem);
    line(pieces.OperatingSystem);
    line("");
    line(kIndent, kComponentsNotDetected);
    line(pieces.ComponentsNotDetected);
    line("");
    line(kIndent, kApplicationsUsed);
    line(pieces.ApplicationsUsed);
    line("");
    line(kProblemDescription);
    line("");
    line(kIndent, kSymptom);
    line(pieces.Symptom);
    line("");
    line(kIndent, kWhenOccurs);
    line(pieces.WhenOccurs);
    line("");
    line(kOtherComments);
    line("");
    line(pieces.OtherComments);
    line("");
    t += pieces.trailer;
    return t;
}

}  // namespace nvxwin

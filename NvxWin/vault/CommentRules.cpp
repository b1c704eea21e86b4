/*
 * Checks the text of a support ticket's comment fields and puts it in the ticket's line form.
 * CommentRefusal runs its checks in a fixed order: 7-bit ASCII, a single line for the
 * operating-system field, no ticket label or head, then the length limit. It returns the first
 * reason it meets, or an empty string when the text may be kept. TicketLines writes every line
 * break as CR LF, which is why CountedLength charges two for each break.
 */
#include "nvxwin/vault/CommentRules.h"

namespace nvxwin {

int CommentMaxLength(CommentField field) {
    switch (field) {
        case CommentField::OperatingSystem:
            return 50;
        case CommentField::Other:
            return 500;
        default:
            return 300;
    }
}

bool CommentIsMultiLine(CommentField field) {
    return field != CommentField::OperatingSystem;
}

// A CR LF pair and a bare LF both count two, and a lone CR counts one. Example: "a\r\nb" gives 1 +
// 2 + 1 = 4, and "a\nb" also gives 4.
int CountedLength(std::string_view text) {
    int length = 0;
    for (size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '\r' && i + 1 < text.size() && text[i + 1] == '\n')
            continue;  // counted with its LF
        length += text[i] == '\n' ? 2 : 1;
    }
    return length;
}

// Square brackets are refused only when typed is true; CommentRefusal passes false, so brackets
// get past it.
bool CommentTextAcceptable(std::string_view text, bool typed) {
    for (const char c : text)
        if (static_cast<unsigned char>(c) > 127 || (typed && (c == '[' || c == ']')))
            return false;
    return true;
}

// Labels are searched before heads, so a text holding both reports the label.
const char* FindTicketMark(std::string_view text) {
    for (const char* label : kTicketLabels)
        if (text.find(label) != std::string_view::npos)
            return label;
    for (const char* head : kTicketHeads)
        if (text.find(head) != std::string_view::npos)
            return head;
    return nullptr;
}

std::string CommentRefusal(CommentField field, std::string_view text) {
    if (!CommentTextAcceptable(text, false))
        return "only 7-bit ASCII characters are allowed";
    if (!CommentIsMultiLine(field) && text.find_first_of("\r\n") != std::string_view::npos)
        return "this field holds a single line";
    if (const char* mark = FindTicketMark(text))
        return std::string("the text contains the ticket's own \"") + mark + "\"";
    const int limit = CommentMaxLength(field);
    if (CountedLength(text) > limit)
        return "longer than " + std::to_string(limit) + " characters (a line break counts as two)";
    return {};
}

// A lone CR is copied as it is; only LF and CR LF become CR LF.
std::string TicketLines(std::string_view text) {
    std::string lines;
    lines.reserve(text.size());
    for (size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '\r' && i + 1 < text.size() && text[i + 1] == '\n')
            continue;
        if (text[i] == '\n')
            lines += "\r\n";
        else
            lines += text[i];
    }
    return lines;
}

}  // namespace nvxwin

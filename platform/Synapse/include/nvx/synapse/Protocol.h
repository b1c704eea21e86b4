#pragma once
// The line protocol between the engine wrapper and the engine program.
//
// One message a line, ended by LF: a verb (ASCII letters) and its arguments, each argument
// preceded by exactly one space. Inside an argument every byte that could end a word or a line,
// or that is not printable ("%", space, bytes below 0x20 and 0x7F), is written as "%" and two
// upper-case hex digits; all other bytes stand for themselves. An empty argument is simply
// nothing between its space and the next one (or the line end).
//
//   wrapper -> engine:  Init <address> | MakeQuery <pkgType> | StartSearch <query> |
//                       StartDownload | Abort
//   engine -> wrapper:  query <text> | progress <percent> | finished <status> <text> |
//                       error <text>
#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace nvx::synapse {

struct Message {
    std::string verb;
    std::vector<std::string> args;

    bool operator==(const Message&) const = default;
    // The argument at `index`, or empty text when there are fewer.
    const std::string& Arg(std::size_t index) const;
};

// A line is never longer than this (the LF not counted); longer input is a protocol error.
inline constexpr std::size_t kMaxLineLength = 64 * 1024;

std::string EscapeArgument(std::string_view text);
// nullopt for a malformed escape ("%" not followed by two hex digits) or a raw space or control byte.
std::optional<std::string> UnescapeArgument(std::string_view text);

// The line for a message, LF included.
std::string EncodeLine(const Message& message);
// A line without its LF (a CR before it is tolerated); nullopt when it is not a valid message.
std::optional<Message> DecodeLine(std::string_view line);

// Collects bytes read from a pipe and hands out whole lines.
class LineReader {
public:
    void Feed(std::string_view bytes);
    // The next whole line without its line end, if one has arrived. A line longer than
    // kMaxLineLength comes out cut off just past that length, which DecodeLine refuses.
    std::optional<std::string> NextLine();
    // True once a line grew past kMaxLineLength; the reader then drops the rest of it up to its LF.
    bool Overflowed() const { return overflowed_; }

private:
    std::string buffer_;
    std::size_t lineLength_ = 0;  // of the line being collected
    bool overflowed_ = false;
    bool skipping_ = false;
};

}  // namespace nvx::synapse

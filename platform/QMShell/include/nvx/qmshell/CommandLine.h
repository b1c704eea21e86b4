#pragma once
// Argument text as the DOS command line had it, taken apart without a shell.
//
// The text is split into words at blanks and tabs; double quotes group blanks into a word and
// are removed (`""` is an empty word). An unquoted ">" ends the word before it and sends the
// program's standard output to the file named by what follows it, the next word when nothing
// follows directly: "-DS -P1>_nvxw.$$$" and "-b > _nvxw.$$$" both redirect. ">>" appends. The
// file is a plain name in the current directory: a name with a "/" (absolute, a folder, "..")
// is refused, as the program's own redirections never need one. No other character has a
// meaning: ";", "|", "$" and "`" reach the program as they stand.
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace nvx::qmshell {

struct Redirection {
    std::string file;  // from the text: a plain name in the current directory
    bool append = false;
};

struct CommandLine {
    std::vector<std::string> arguments;
    std::optional<Redirection> output;  // the last redirection wins
};

// nullopt when a ">" is followed by no file name, or by one that is not a plain name.
std::optional<CommandLine> ParseCommandLine(std::string_view text);

}  // namespace nvx::qmshell

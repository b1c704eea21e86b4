/*
 * Parses DOS-style argument text in two passes: Tokenize yields words and > or >> operators, and
 * ParseCommandLine keeps words as arguments and binds each operator to the word after it, a later
 * redirection replacing an earlier one.
 */
#include "nvx/qmshell/CommandLine.h"

namespace nvx::qmshell {
namespace {

struct Token {
    enum Kind { Word, Redirect, Append } kind;
    std::string text;
};

// Words and redirection operators; quotes group and vanish, a quoted ">" is plain text.
std::vector<Token> Tokenize(std::string_view text) {
    std::vector<Token> tokens;
    std::string word;
    bool inWord = false;
    bool quoted = false;
    // Pushes only when a word was begun, so extra blanks add nothing while a bare "" still gives
    // an empty word.
    auto endWord = [&] {
        if (inWord)
            tokens.push_back({Token::Word, std::move(word)});
        word.clear();
        inWord = false;
    };
    for (std::size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        if (c == '"') {
            // Quotes toggle and start a word: a"b c"d is the single word ab cd.
            quoted = !quoted;
            inWord = true;
        } else if (quoted) {
            word.push_back(c);
        } else if (c == ' ' || c == '\t') {
            endWord();
        } else if (c == '>') {
            endWord();
            // ">>>" gives Append then Redirect, which ParseCommandLine rejects.
            const bool append = i + 1 < text.size() && text[i + 1] == '>';
            if (append)
                ++i;
            tokens.push_back({append ? Token::Append : Token::Redirect, {}});
        } else {
            word.push_back(c);
            inWord = true;
        }
    }
    endWord();
    return tokens;
}

// A file of the current directory: no folder, no way out of it.
bool PlainName(const std::string& name) {
    return !name.empty() && name != "." && name != ".." && name.find('/') == std::string::npos;
}

}  // namespace

std::optional<CommandLine> ParseCommandLine(std::string_view text) {
    CommandLine line;
    const auto tokens = Tokenize(text);
    for (std::size_t i = 0; i < tokens.size(); ++i) {
        if (tokens[i].kind == Token::Word) {
            line.arguments.push_back(tokens[i].text);
            continue;
        }
        // The file must be the very next token, a Word holding a plain name; another operator, the
        // end of the text or a slash rejects the whole line.
        if (i + 1 == tokens.size() || tokens[i + 1].kind != Token::Word || !PlainName(tokens[i + 1].text))
            return std::nullopt;
        line.output = Redirection{tokens[i + 1].text, tokens[i].kind == Token::Append};
        ++i;
    }
    return line;
}

}  // namespace nvx::qmshell

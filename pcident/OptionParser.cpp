/*
 * Scans short options one character per call. index_ is the argument being read, and position_ is
 * the character within it, with 1 marking a fresh word. Scanning ends at the first non-option, at
 * a lone dash, or at "--", which is consumed.
 */
#include "pcident/OptionParser.h"

#include <cstring>

#include "pcident/Output.h"

namespace pcident {

OptionParser::OptionParser(int argc, char** argv, const char* optionString, Output& output)
    : argc_(argc), argv_(argv), optionString_(optionString), output_(output) {}

int OptionParser::Next() {
    argument_ = nullptr;
    if (position_ == 1) {
        if (index_ >= argc_ || argv_[index_][0] != '-' || std::strcmp(argv_[index_], "-") == 0)
            return kEnd;
        if (std::strcmp(argv_[index_], "--") == 0) {
            ++index_;
            return kEnd;
        }
    }
    const char* word = argv_[index_];
    const char c = word[position_++];
    if (word[position_] == 0) {
        ++index_;
        position_ = 1;
    }
    const char* spec = c == ':' ? nullptr : std::strchr(optionString_, c);
    if (!spec) {
        output_.ScannerError(argv_[0], "illegal option", c);
        return '?';
    }
    // An option followed by ':' in the option string takes the rest of its word, or else the whole
    // next argument.
    if (spec[1] == ':') {
        if (position_ != 1) {
            argument_ = word + position_;
            position_ = 1;
            ++index_;
        } else if (index_ >= argc_) {
            output_.ScannerError(argv_[0], "option requires an argument", c);
            return '?';
        } else {
            argument_ = argv_[index_++];
        }
    }
    return static_cast<unsigned char>(c);
}

}  // namespace pcident

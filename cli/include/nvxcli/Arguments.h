#pragma once
// The command line of `nvx`: the command words, then flags (--yes), options with a value
// (--symptom TEXT or --symptom=TEXT) and operands, in any order; "--" ends the options.
#include <map>
#include <set>
#include <string>
#include <vector>

namespace nvxcli {

struct Arguments {
    std::vector<std::string> words;  // command words and operands, in order
    std::set<std::string> flags;     // "--yes", "--json", ...
    std::map<std::string, std::string> values;

    bool Has(const std::string& flag) const { return flags.count(flag) != 0; }
    const std::string* Value(const std::string& option) const;
};

// Splits argv (without the program name). `valueOptions` are the options that take a value;
// "-y" and "-h" stand for "--yes" and "--help". Throws Stop{kUsage} for an option that lacks
// its value or a short option it does not know.
Arguments ParseArguments(const std::vector<std::string>& argv, const std::set<std::string>& valueOptions);

}  // namespace nvxcli

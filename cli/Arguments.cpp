/*
 * Splits a command line into positional words, flags and option values. A word that does not start
 * with '-', a lone '-', an empty string and everything after '--' are positional. -y and -h become
 * --yes and --help, and any other single-dash word stops with a usage error. A long option takes a
 * value only if it is in valueOptions, written either as --name=value or as the following
 * argument.
 */
#include "nvxcli/Arguments.h"

#include "nvxcli/ExitCodes.h"

namespace nvxcli {

// Returns a pointer into values, or nullptr when the option was not given.
const std::string* Arguments::Value(const std::string& option) const {
    const auto found = values.find(option);
    return found == values.end() ? nullptr : &found->second;
}

Arguments ParseArguments(const std::vector<std::string>& argv, const std::set<std::string>& valueOptions) {
    Arguments parsed;
    bool optionsEnded = false;
    for (size_t i = 0; i < argv.size(); ++i) {
        const std::string& word = argv[i];
        if (optionsEnded || word == "-" || word.empty() || word[0] != '-') {
            parsed.words.push_back(word);
        } else if (word == "--") {
            optionsEnded = true;
        } else if (word == "-y" || word == "-h") {
            parsed.flags.insert(word == "-y" ? "--yes" : "--help");
        } else if (word.rfind("--", 0) != 0) {
            throw Stop{kUsage, "unknown option " + word};
        } else if (const auto equals = word.find('='); equals != std::string::npos) {
            const std::string name = word.substr(0, equals);
            if (!valueOptions.count(name))
                throw Stop{kUsage, "option " + name + " takes no value"};
            parsed.values[name] = word.substr(equals + 1);
        } else if (valueOptions.count(word)) {
            if (i + 1 >= argv.size())
                throw Stop{kUsage, "option " + word + " needs a value"};
            // The next argument is taken as the value even when it starts with '-'.
            parsed.values[word] = argv[++i];
        } else {
            parsed.flags.insert(word);
        }
    }
    return parsed;
}

}  // namespace nvxcli

#pragma once
// What of the command line reaches a run with root's rights. Qt reads options of its own before
// the program sees anything (-platformpluginpath, -platform, -plugin, -stylesheet, ...), and some
// of them load code or read files: a run with root's rights passes on only the program's own
// command words.
#include <string>
#include <vector>

namespace nvxwin {

// The program's own command words among `arguments` (the words after the program's name): the
// word "VIEWST" when it stands alone, in any case; nothing otherwise.
std::vector<std::string> OwnCommandWords(const std::vector<std::string>& arguments);

// --help or -h among the words: the usage goes to standard output, before Qt needs a display.
bool AsksForHelp(int argc, char** argv);
extern const char* const kUsage;

// Effective uid 0.
bool RunsWithRootRights();

// The argument vector for QApplication: `argv` itself for a user's run; for a run with root's
// rights the program's name and its own command words only. The strings live in `storage`.
std::vector<char*> ApplicationArguments(int argc, char** argv, bool rootRights,
                                        std::vector<std::string>& storage);

}  // namespace nvxwin

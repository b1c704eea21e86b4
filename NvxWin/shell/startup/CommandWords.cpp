/*
 * Decides which command-line words the program keeps. A user's run passes every argument to Qt
 * unchanged, while a run with root's rights keeps only the program name and the single word
 * VIEWST, so any Qt option is dropped. AsksForHelp and kUsage serve the help request, and
 * RunsWithRootRights supplies the choice that ApplicationArguments makes.
 */
#include "nvxwin/startup/CommandWords.h"

#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <string_view>

namespace nvxwin {

// Only a lone word counts: no words or two and more give an empty list. The comparison ignores
// case, and the word is returned as given, so "viewst" stays "viewst".
std::vector<std::string> OwnCommandWords(const std::vector<std::string>& arguments) {
    if (arguments.size() != 1)
        return {};
    std::string upper = arguments[0];
    std::transform(upper.begin(), upper.end(), upper.begin(),
                   [](unsigned char c) { return std::toupper(c); });
    return upper == "VIEWST" ? arguments : std::vector<std::string>{};
}

const char* const kUsage =
    "Usage: NvxWin [VIEWST] [Qt options]\n"
    "Norvex for Windows: the support ticket, BIOS and diagnostics updates of the maker's PCs.\n"
    "\n"
    "  VIEWST     open the support-ticket viewer as soon as the main window shows\n"
    "  -h, --help show this text\n"
    "\n"
    "Qt's own options (-platform, -style, ...) work for a user's run; a run with root's rights\n"
    "ignores them. The privileged work is done by the service nvxd, which asks polkit (and so the\n"
    "desktop's password dialog) per action. The terminal front end is nvx(1); see NvxWin(1).\n";

bool AsksForHelp(int argc, char** argv) {
    for (int i = 1; i < argc; ++i)
        if (std::string_view(argv[i]) == "--help" || std::string_view(argv[i]) == "-h")
            return true;
    return false;
}

bool RunsWithRootRights() {
    return ::geteuid() == 0;
}

std::vector<char*> ApplicationArguments(int argc, char** argv, bool rootRights,
                                        std::vector<std::string>& storage) {
    if (!rootRights)
        return std::vector<char*>(argv, argv + argc);
    // storage owns the strings the returned pointers point into, so it must outlive them. argv[0]
    // is skipped when argc is at least 1, and "NvxWin" stands in for it when argc is 0.
    storage = OwnCommandWords(std::vector<std::string>(argv + std::min(argc, 1), argv + argc));
    storage.insert(storage.begin(), argc > 0 ? argv[0] : "NvxWin");
    std::vector<char*> filtered;
    for (auto& word : storage) filtered.push_back(word.data());
    return filtered;
}

}  // namespace nvxwin

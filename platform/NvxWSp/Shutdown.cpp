#include <spawn.h>
#include <sys/wait.h>

#include <sstream>
#include <vector>

#include "nvx/platform/Settings.h"
#include "nvx/wsp/NvxWSp.h"

extern char** environ;

namespace nvx::wsp {

// The restart command comes from the administrator's settings, not from outside input; it is
// split at blanks and started directly, so no shell ever reads it.
bool Shutdown() {
    std::istringstream in(platform::LoadSettings().restartCommand);
    std::vector<std::string> words;
    for (std::string word; in >> word;) words.push_back(word);
    if (words.empty()) return false;
    std::vector<char*> argv;
    for (auto& word : words) argv.push_back(word.data());
    argv.push_back(nullptr);
    pid_t pid = 0;
    if (posix_spawnp(&pid, argv[0], nullptr, nullptr, argv.data(), environ) != 0) return false;
    // The restart command returns at once (systemctl reboot queues the job); reap it.
    int status = 0;
    waitpid(pid, &status, 0);
    return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

}  // namespace nvx::wsp

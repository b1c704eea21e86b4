/*
 * Picks the folder a save dialog starts in: the documents folder, else $HOME. Each is used only if
 * it is an existing directory the process may write and enter, and lies neither at nor under the
 * private folder remembered at start-up.
 */
#include "nvxwin/state/UserFolder.h"

#include <unistd.h>

#include <QStandardPaths>
#include <algorithm>
#include <cstdlib>

namespace nvxwin {
namespace {

namespace fs = std::filesystem;

fs::path& PrivateFolder() {
    static fs::path folder;
    return folder;
}

// True when outer is a prefix of folder after both are made canonical, so a folder equal to outer
// counts as inside; e.g. /a/b against /a gives true, and /ab against /a gives false because path
// elements compare whole.
bool Inside(const fs::path& folder, const fs::path& outer) {
    std::error_code ignored;
    const fs::path a = fs::weakly_canonical(folder, ignored);
    const fs::path b = fs::weakly_canonical(outer, ignored);
    auto [end, rest] = std::mismatch(b.begin(), b.end(), a.begin(), a.end());
    return end == b.end();
}

bool Usable(const fs::path& folder) {
    std::error_code error;
    if (folder.empty() || !fs::is_directory(folder, error) || ::access(folder.c_str(), W_OK | X_OK) != 0)
        return false;
    // With no private folder remembered, any writable directory is usable.
    return PrivateFolder().empty() || !Inside(folder, PrivateFolder());
}

}  // namespace

void RememberPrivateFolder(const fs::path& privateFolder) {
    PrivateFolder() = privateFolder;
}

fs::path SaveDialogFolder() {
    // Qt reads the folder from $XDG_CONFIG_HOME/user-dirs.dirs, as the desktop's file manager does.
    const fs::path documents =
        QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation).toStdString();
    if (Usable(documents))
        return documents;
    const char* home = std::getenv("HOME");
    if (home && Usable(home))
        return home;
    return {};
}

}  // namespace nvxwin

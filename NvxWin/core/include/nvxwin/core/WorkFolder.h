#pragma once
// The program's scratch files ("_nvxw.$$$", "_nvxw.tmp", "errlevel.$$$") live in its current
// directory. So that no other user can plant a link under those names, the program works in a
// fresh folder of its own (mode 0700) under the temporary folder, removed when it ends.
//
// While the program runs it holds a lock on a file in that folder. A folder whose lock nobody
// holds belonged to an instance that died (killed, crashed); the next start removes it.
#include <filesystem>

#include "nvx/files/UniqueFd.h"

namespace nvxwin {

class PrivateWorkFolder {
public:
    // Removes what dead instances of this user left behind, creates the folder, locks it and
    // makes it the current directory; throws std::runtime_error when that is impossible.
    PrivateWorkFolder();
    // Leaves the folder for the temporary folder and removes it with what is left in it.
    ~PrivateWorkFolder();
    PrivateWorkFolder(const PrivateWorkFolder&) = delete;
    PrivateWorkFolder& operator=(const PrivateWorkFolder&) = delete;

    const std::filesystem::path& Path() const { return path_; }

private:
    std::filesystem::path path_;
    nvx::files::UniqueFd lock_;
};

// Removes the working folders under `temporaryFolder` that belonged to dead instances of this
// user: named as the program names them, a real folder (not a link), owned by this user, mode
// 0700, holding a lock file that nobody holds. Anything else stays, whatever its name.
void RemoveAbandonedWorkFolders(const std::filesystem::path& temporaryFolder);

}  // namespace nvxwin

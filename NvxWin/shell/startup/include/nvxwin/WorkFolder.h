#pragma once
// The program's scratch files ("_nvxw.$$$", "_nvxw.tmp", "errlevel.$$$") live in its current
// directory. So that no other user can plant a link under those names, the program works in a
// fresh folder of its own (mode 0700) under the temporary folder, removed when it ends.
#include <filesystem>

namespace nvxwin {

class PrivateWorkFolder {
public:
    // Creates the folder and makes it the current directory; throws std::runtime_error when
    // that is impossible.
    PrivateWorkFolder();
    // Leaves the folder for the temporary folder and removes it with what is left in it.
    ~PrivateWorkFolder();
    PrivateWorkFolder(const PrivateWorkFolder&) = delete;
    PrivateWorkFolder& operator=(const PrivateWorkFolder&) = delete;

    const std::filesystem::path& Path() const { return path_; }

private:
    std::filesystem::path path_;
};

}  // namespace nvxwin

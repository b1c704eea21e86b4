#include "nvxwin/state/UserFolder.h"

#include <unistd.h>

#include <cstdlib>

namespace nvxwin {
namespace {

namespace fs = std::filesystem;

struct Folders {
    bool remembered = false;
    fs::path start;
    fs::path privateFolder;
};

Folders& Remembered() {
    static Folders folders;
    return folders;
}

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
    const fs::path& privateFolder = Remembered().privateFolder;
    return privateFolder.empty() || !Inside(folder, privateFolder);
}

}  // namespace

void RememberStartFolder(const fs::path& startFolder, const fs::path& privateFolder) {
    Remembered() = {!startFolder.empty(), startFolder, privateFolder};
}

fs::path SaveDialogFolder() {
    std::error_code error;
    const fs::path start = Remembered().remembered ? Remembered().start : fs::current_path(error);
    if (Usable(start))
        return start;
    const char* home = std::getenv("HOME");
    if (home && Usable(home))
        return home;
    return {};
}

}  // namespace nvxwin

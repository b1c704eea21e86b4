/*
 * Makes a fresh folder under the temporary folder and enters it; the destructor leaves the folder
 * and removes it with its contents.
 */
#include "nvxwin/WorkFolder.h"

#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <stdexcept>
#include <string>
#include <vector>

#include "nvx/system/TempFiles.h"

namespace nvxwin {

PrivateWorkFolder::PrivateWorkFolder() {
    std::string pattern = nvx::sys::TempPath() + "nvxwin-XXXXXX";
    // mkdtemp replaces the six X's in place, so it needs a writable, NUL-terminated copy.
    std::vector<char> name(pattern.begin(), pattern.end());
    name.push_back('\0');
    if (!::mkdtemp(name.data()))  // mkdtemp makes it 0700
        throw std::runtime_error("Cannot create the working folder " + pattern + ": " + std::strerror(errno));
    path_ = name.data();
    if (::chdir(path_.c_str()) != 0) {
        // errno is read here, before remove can change it.
        const std::string reason = std::strerror(errno);
        std::error_code ignored;
        std::filesystem::remove(path_, ignored);
        throw std::runtime_error("Cannot enter the working folder " + path_.string() + ": " + reason);
    }
}

PrivateWorkFolder::~PrivateWorkFolder() {
    std::error_code ignored;
    // The folder is left first, so the removed folder is not the current directory; errors are
    // ignored.
    std::filesystem::current_path(nvx::sys::TempPath(), ignored);
    std::filesystem::remove_all(path_, ignored);
}

}  // namespace nvxwin

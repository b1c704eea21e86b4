#include "ModulePath.h"

#include <dlfcn.h>
#include <unistd.h>

#include <climits>
#include <cstdlib>

namespace nvxsock {

std::string ModulePath() {
    Dl_info info{};
    if (!dladdr(reinterpret_cast<void*>(&ModulePath), &info) || !info.dli_fname || !*info.dli_fname) {
        // Linked into the program itself: the program's file.
        char self[PATH_MAX];
        const ssize_t n = readlink("/proc/self/exe", self, sizeof self - 1);
        return n > 0 ? std::string(self, static_cast<std::size_t>(n)) : std::string();
    }
    // dladdr gives the name as the loader was asked; registration needs the absolute path.
    char resolved[PATH_MAX];
    return realpath(info.dli_fname, resolved) ? std::string(resolved) : std::string(info.dli_fname);
}

}  // namespace nvxsock

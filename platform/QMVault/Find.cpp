// Listing a Vault folder: waVault_findfirstEx, waVault_findnextEx, waVault_findclose.
#include <fcntl.h>
#include <sys/stat.h>

#include <algorithm>
#include <cstring>
#include <unordered_map>
#include <vector>

#include "Faults.h"
#include "Handles.h"
#include "VaultPath.h"
#include "nvx/qmvault/QMVault.h"

namespace nvx::qmvault {
namespace {

// One listing's results, gathered in full by findfirst and then handed out one by one.
struct Search {
    std::vector<waVault_finddata> entries;  // what is still to be handed out, in order
    // Index of the entry findnextEx returns next.
    size_t next = 0;
};

// Maps each handle to its search. The calls shown use it only under LibraryLock.
std::unordered_map<uint32_t, Search>& Searches() {
    static std::unordered_map<uint32_t, Search> searches;
    return searches;
}

char Lower(char c) {
    return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
}

// DOS wildcards without regard to case: "*" any run of characters, "?" one character.
bool Matches(std::string_view pattern, std::string_view name) {
    // As in DOS, "*.*" accepts every name, including names without a dot.
    if (pattern == "*.*")
        return true;
    // Greedy matching with backtracking: on a mismatch after a star, the star takes one more
    // character. For "a*c" against "abcc", the star first takes "b" and then "bc", and the match
    // ends with p at the pattern's end.
    size_t p = 0, n = 0, starAt = std::string_view::npos, resumeAt = 0;
    while (n < name.size()) {
        if (p < pattern.size() && (pattern[p] == '?' || Lower(pattern[p]) == Lower(name[n]))) {
            ++p, ++n;
        } else if (p < pattern.size() && pattern[p] == '*') {
            starAt = p++;
            resumeAt = n;
        } else if (starAt != std::string_view::npos) {
            p = starAt + 1;
            n = ++resumeAt;
        } else {
            return false;
        }
    }
    while (p < pattern.size() && pattern[p] == '*') ++p;
    return p == pattern.size();
}

// Files and folders only: links and devices are not part of a FAT Vault and are not listed.
std::vector<waVault_finddata> Collect(int folder, std::string_view pattern) {
    std::vector<waVault_finddata> found;
    // A plain name is one lookup, not a walk through the folder.
    std::vector<std::string> names;
    // A pattern without wildcards is one FindEntry call; the name it returns still goes through
    // Matches below.
    if (pattern.find_first_of("*?") == std::string_view::npos) {
        if (auto entry = FindEntry(folder, pattern))
            names.push_back(std::move(*entry));
    } else {
        names = ListEntries(folder);
    }
    for (const auto& name : names) {
        // A name of WAVAULT_MAX_NAME characters or more would not fit `data.name` with its
        // terminator.
        if (name.size() >= WAVAULT_MAX_NAME || !Matches(pattern, name))
            continue;
        struct stat info {};
        // With AT_SYMLINK_NOFOLLOW a link is seen as a link, and the type check below then drops
        // it.
        if (::fstatat(folder, name.c_str(), &info, AT_SYMLINK_NOFOLLOW) != 0)
            continue;
        if (!S_ISREG(info.st_mode) && !S_ISDIR(info.st_mode))
            continue;
        waVault_finddata data{};
        data.attrib = S_ISDIR(info.st_mode) ? WAVAULT_A_SUBDIR : WAVAULT_A_ARCH;
        data.size =
            S_ISDIR(info.st_mode) ? 0 : static_cast<uint32_t>(std::min<off_t>(info.st_size, 0xFFFFFFFF));
        data.time_write = info.st_mtime;
        std::memcpy(data.name, name.c_str(), name.size() + 1);
        found.push_back(data);
    }
    return found;
}

}  // namespace
}  // namespace nvx::qmvault

using namespace nvx::qmvault;

extern "C" {

uint32_t waVault_findfirstEx(const char* pattern, waVault_finddata* data) {
    // 0 means failure; NewHandle never returns 0.
    if (Has(kMissing | kOpenFails) || !pattern || !data)
        return 0;
    std::lock_guard guard(LibraryLock());
    const auto place = Locate(pattern, true);
    if (!place)
        return 0;
    Search search{Collect(place->folder.get(), place->leaf), 1};
    // An empty result keeps no handle.
    if (search.entries.empty())
        return 0;
    *data = search.entries.front();
    // The handle is chosen against the table before the search is added, all under the lock.
    const uint32_t handle = NewHandle(Searches());
    Searches().emplace(handle, std::move(search));
    return handle;
}

int32_t waVault_findnextEx(uint32_t handle, waVault_finddata* data) {
    if (Has(kMissing) || !data)
        return -1;
    std::lock_guard guard(LibraryLock());
    auto it = Searches().find(handle);
    if (it == Searches().end())
        return -1;
    Search& search = it->second;
    // A search is erased on the call that finds it used up, so a later findclose on that handle
    // returns -1.
    if (search.next >= search.entries.size()) {
        Searches().erase(it);
        return -1;
    }
    *data = search.entries[search.next++];
    return 0;
}

int32_t waVault_findclose(uint32_t handle) {
    if (Has(kMissing))
        return -1;
    std::lock_guard guard(LibraryLock());
    // erase returns how many entries it removed: 1 when the handle was open.
    return Searches().erase(handle) == 1 ? 0 : -1;
}

}  // extern "C"

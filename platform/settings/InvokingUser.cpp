#include "nvx/platform/InvokingUser.h"

#include <pwd.h>
#include <sys/fsuid.h>
#include <unistd.h>

#include <charconv>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace nvx::platform {
namespace {

std::optional<unsigned long> Number(const char* name) {
    const char* text = std::getenv(name);
    if (!text || !*text)
        return std::nullopt;
    unsigned long value = 0;
    const auto end = text + std::strlen(text);
    const auto [stop, error] = std::from_chars(text, end, value);
    if (error != std::errc() || stop != end)
        return std::nullopt;
    return value;
}

// The user's primary group, and their home in `home`, from the local account file. Read directly,
// not through the name service, so that the statically linked tools (pcident) need no shared
// objects for it; a user known only to a network directory has no home here and keeps $HOME.
std::optional<gid_t> LocalAccount(uid_t uid, std::string& home) {
    FILE* file = std::fopen("/etc/passwd", "re");
    if (!file)
        return std::nullopt;
    std::optional<gid_t> found;
    while (const passwd* entry = ::fgetpwent(file)) {
        if (entry->pw_uid == uid) {
            found = entry->pw_gid;
            home = entry->pw_dir;
            break;
        }
    }
    std::fclose(file);
    return found;
}

}  // namespace

std::optional<InvokingUser> FindInvokingUser() {
    if (::geteuid() != 0)
        return std::nullopt;
    auto uid = Number("PKEXEC_UID");
    std::optional<unsigned long> gid;
    if (!uid) {
        uid = Number("SUDO_UID");
        gid = Number("SUDO_GID");
    }
    if (!uid || *uid == 0)
        return std::nullopt;
    InvokingUser user;
    user.uid = static_cast<uid_t>(*uid);
    user.gid = static_cast<gid_t>(gid.value_or(*uid));
    if (const auto group = LocalAccount(user.uid, user.home))
        user.gid = *group;
    return user;
}

ActingAsInvokingUser::ActingAsInvokingUser() {
    const auto user = FindInvokingUser();
    if (!user)
        return;
    // The group first: once the uid is the user's, root's right to change it is gone.
    previousGid_ = static_cast<gid_t>(::setfsgid(user->gid));
    previousUid_ = static_cast<uid_t>(::setfsuid(user->uid));
    switched_ = true;
}

ActingAsInvokingUser::~ActingAsInvokingUser() {
    if (!switched_)
        return;
    ::setfsuid(previousUid_);
    ::setfsgid(previousGid_);
}

}  // namespace nvx::platform

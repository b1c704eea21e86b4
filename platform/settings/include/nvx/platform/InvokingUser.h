#pragma once
// The user on whose behalf a root process runs: the one who authenticated to pkexec, or ran sudo.
// Per-user state (the user's hive, HKCU) is that user's, in that user's home, owned by that user.
#include <sys/types.h>

#include <optional>
#include <string>

namespace nvx::platform {

struct InvokingUser {
    uid_t uid = 0;
    gid_t gid = 0;     // the user's primary group; their uid when the user is unknown
    std::string home;  // empty when /etc/passwd has no entry for the user
};

// Running as root for someone else: the user named by PKEXEC_UID, else SUDO_UID (and SUDO_GID).
// Nothing when not root, or no such variable names a user other than root.
std::optional<InvokingUser> FindInvokingUser();

// While it lives, files this thread creates belong to the invoking user, and what it may open is
// what that user may (the file-system identity is switched, setfsuid/setfsgid); nothing changes
// when there is no invoking user.
class ActingAsInvokingUser {
public:
    ActingAsInvokingUser();
    ~ActingAsInvokingUser();
    ActingAsInvokingUser(const ActingAsInvokingUser&) = delete;
    ActingAsInvokingUser& operator=(const ActingAsInvokingUser&) = delete;

private:
    bool switched_ = false;
    uid_t previousUid_ = 0;
    gid_t previousGid_ = 0;
};

}  // namespace nvx::platform

/*
 * Reports administrator rights: effective uid 0, or a supplementary group whose id matches the
 * group sudo, wheel or admin as getgrnam resolves it. Failing to list the groups counts as not an
 * administrator.
 */
#include <grp.h>
#include <unistd.h>

#include <vector>

#include "nvx/wsp/NvxWSp.h"

namespace nvx::wsp {

std::int32_t RunningAsAdministrator() {
    if (geteuid() == 0)
        return 1;
    // With size 0, getgroups only returns how many supplementary groups there are, which sizes the
    // vector for the second call.
    const int count = getgroups(0, nullptr);
    if (count <= 0)
        return 0;
    std::vector<gid_t> groups(static_cast<size_t>(count));
    if (getgroups(count, groups.data()) < 0)
        return 0;
    for (const char* name : {"sudo", "wheel", "admin"}) {
        const group* entry = getgrnam(name);
        if (!entry)
            continue;
        for (gid_t gid : groups)
            if (gid == entry->gr_gid)
                return 1;
    }
    return 0;
}

}  // namespace nvx::wsp

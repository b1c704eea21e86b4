#include "nvx/partition/Mounter.h"

#include <libmount.h>

#include <memory>

namespace nvx::partition {
namespace {

struct ContextDeleter {
    void operator()(libmnt_context* context) const { mnt_free_context(context); }
};
using Context = std::unique_ptr<libmnt_context, ContextDeleter>;

// libmount's own words for a failed mount or unmount ("wrong fs type, bad option, ...").
std::string Reason(libmnt_context* context, int rc) {
    char text[512] = "";
    mnt_context_get_excode(context, rc, text, sizeof text);
    return text[0] ? text : "error " + std::to_string(rc);
}

// A context for one mount or unmount, never handing our arguments to a /sbin/mount.* helper.
Context NewContext(std::string& error) {
    Context context(mnt_new_context());
    if (!context)
        error = "libmount: out of memory";
    else
        mnt_context_disable_helpers(context.get(), 1);
    return context;
}

// Whether the mount or unmount that returned rc happened; its reason when not.
bool Done(libmnt_context* context, int rc, std::string& error) {
    if (rc == 0 && mnt_context_get_status(context) == 1)
        return true;
    error = Reason(context, rc);
    return false;
}

class LibmountMounter final : public Mounter {
public:
    bool Mount(const Candidate& candidate, const std::string& target, std::string& error) override {
        const Context context = NewContext(error);
        if (!context)
            return false;
        // The Vault holds data for the off-line tools; nothing on it is run from here.
        std::string options = "nosuid,nodev,noexec";
        if (candidate.offset != 0 || candidate.size != 0)
            options += ",loop,offset=" + std::to_string(candidate.offset) +
                       ",sizelimit=" + std::to_string(candidate.size);
        mnt_context_set_source(context.get(), candidate.source.c_str());
        mnt_context_set_target(context.get(), target.c_str());
        mnt_context_set_fstype(context.get(), "vfat");
        mnt_context_set_options(context.get(), options.c_str());
        return Done(context.get(), mnt_context_mount(context.get()), error);
    }

    bool Unmount(const std::string& target, std::string& error) override {
        const Context context = NewContext(error);
        if (!context)
            return false;
        mnt_context_set_target(context.get(), target.c_str());
        return Done(context.get(), mnt_context_umount(context.get()), error);
    }
};

}  // namespace

std::unique_ptr<Mounter> MakeLibmountMounter() {
    return std::make_unique<LibmountMounter>();
}

}  // namespace nvx::partition

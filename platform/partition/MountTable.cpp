#include "nvx/partition/MountTable.h"

#include <libmount.h>

#include <memory>

namespace nvx::partition {
namespace {

struct TableDeleter {
    void operator()(libmnt_table* table) const { mnt_unref_table(table); }
};

}  // namespace

std::optional<std::string> FindMountPoint(const Candidate& candidate, const std::string& mountinfo) {
    std::unique_ptr<libmnt_table, TableDeleter> table(mnt_new_table_from_file(mountinfo.c_str()));
    if (!table)
        return std::nullopt;
    libmnt_fs* fs = nullptr;
    if (candidate.devno != 0)
        fs = mnt_table_find_devno(table.get(), candidate.devno, MNT_ITER_FORWARD);
    // A FUSE mount of the partition (fusefat, for one) shows an anonymous device number, but its
    // source names the device. An image file without a table shows its own path only where
    // something mounted it by path; a partition inside an image has no source of its own.
    if (!fs && (candidate.devno != 0 || candidate.offset == 0))
        fs = mnt_table_find_srcpath(table.get(), candidate.source.c_str(), MNT_ITER_FORWARD);
    if (!fs || !mnt_fs_get_target(fs))
        return std::nullopt;
    return std::string(mnt_fs_get_target(fs));
}

}  // namespace nvx::partition

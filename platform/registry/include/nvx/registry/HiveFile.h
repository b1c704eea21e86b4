#pragma once
// One hive on disk. Reads take no lock: every write replaces the file whole with a rename, so a
// reader sees either the old or the new hive. Writes are serialised between processes by an
// flock on a lock file beside the hive (0600, the hive folder owner's, so no other user can
// hold it); each write re-reads the hive under the lock, applies its change and renames a
// fsync-ed temporary file over it, so no write is ever lost to another. A writer that cannot
// get the lock within a few seconds fails instead of hanging its program. A file that is not a
// hive is refused with ERROR_BADDB and never overwritten.
#include <chrono>
#include <filesystem>
#include <functional>
#include <string>

#include "nvx/registry/Key.h"

namespace nvx::registry {

struct Status {
    LONG code = ERROR_SUCCESS;
    std::string message;  // for a human, naming the file; empty on success
    bool ok() const { return code == ERROR_SUCCESS; }
};

class HiveFile {
public:
    // `rootName` is the key that every key of the file lies below ("HKEY_LOCAL_MACHINE").
    // A private hive (the user's) gets a 0700 folder and a 0600 file when it creates them.
    HiveFile(std::filesystem::path file, std::string rootName, bool privateToUser);

    const std::filesystem::path& Path() const { return file_; }

    // The hive as it is now; a missing file is an empty hive.
    Status Load(std::unique_ptr<Key>& root) const;
    // The same, read-only and shared: the parse is kept while the file stays the same (device,
    // inode, size, times), so a caller that walks a key value by value reads the hive once.
    Status Snapshot(std::shared_ptr<const Key>& root) const;

    // Runs `change` on the current hive under the lock. The hive is written back when the change
    // returns ERROR_SUCCESS and sets `modified`; any other result is passed on and nothing is
    // written.
    using Change = std::function<LONG(Key& root, bool& modified)>;
    Status Update(const Change& change) const;

    // How long a writer waits for another's lock before it gives up (tests shorten it).
    static void SetLockWait(std::chrono::milliseconds wait);

private:
    Status Parse(int fd, std::unique_ptr<Key>& root) const;
    void RemoveAbandonedTemporaries() const;
    Status Write(const Key& root) const;

    std::filesystem::path file_;
    std::string rootName_;
    bool private_;
};

}  // namespace nvx::registry

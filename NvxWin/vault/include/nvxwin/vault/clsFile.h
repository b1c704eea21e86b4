#pragma once
// Copies one file between the Vault and the local disk, mostly to give the profile reader a
// real path: getFile brings a Vault file into a fresh temporary local file, which is removed
// when the object goes away. The stored names carry over between calls on the same object.
// Copies that a killed process left in the temporary folder are removed the first time a process
// makes a copy there.
#include <cstdint>
#include <string>

namespace nvxwin {

class clsFile {
public:
    clsFile() = default;
    // Removes the local file named by szOSPathName, whatever put it there; failures are ignored.
    ~clsFile();
    clsFile(const clsFile&) = delete;
    clsFile& operator=(const clsFile&) = delete;

    // Copies the Vault file pathName (empty: the stored szPathName) to the local file osPathName
    // (empty: a new temporary file, stored at once so that it is removed later). True when the
    // copy was made. A local file that cannot be created or written gives false.
    bool getFile(const std::string& pathName = {}, const std::string& osPathName = {});

    // Copies the local file osPathName (empty: the stored szOSPathName; a missing file is
    // created empty) to the Vault file pathName (empty: the stored szPathName), replacing it.
    // False when the Vault is absent, the local file cannot be read, or the Vault file cannot be
    // opened, written or closed (the old Vault file then stays as it was).
    [[nodiscard]] bool putFile(const std::string& osPathName = {}, const std::string& pathName = {});

    // Deletes the Vault file pathName (empty: the stored szPathName); true when it was deleted.
    bool delFile(const std::string& pathName = {});

    int32_t lSize = 0;         // for the callers; the class does not use it
    std::string szPathName;    // Vault name of the last copy, relative to the Vault root
    std::string szOSPathName;  // local path of the last copy
    double dtDate = 0;         // an automation date; never set by the class, so the zero date

private:
    int copyLock_ = -1;  // holds the temporary copy's lock: a copy nobody holds is abandoned
};

}  // namespace nvxwin

#pragma once
// QMVault, the Vault access library: a small C-library-like set of calls on the files of the
// utility partition. Here the Vault is the folder named by the `vault` platform setting
// (NVX_VAULT). File names are relative to the Vault root, use backslashes (a slash also
// separates) and are matched without regard to case, one component at a time, as on FAT.
// Names that are absolute, carry a drive or a colon, contain "." or ".." or empty components,
// or pass through a symbolic link are refused: nothing outside the Vault can be reached.
//
// Writing is transactional: "w" and "a" write into a temporary file beside the target, and
// waVault_fclose makes it the file (fsync, rename, fsync of the folder). A crash or a failed
// write leaves the previous file whole, and its temporary file is removed when a process next
// opens the Vault (its first call on it). Several changes can stand or fall together
// (VaultTransaction.h). Commits in one folder take turns across processes, so
// appenders never lose each other's lines. New files are created 0644 at most (the umask may
// take more away); a replaced file keeps its permissions.
//
// As in the C library, a call that fails leaves the system's reason in errno: EINVAL for a name
// that is refused, ENOENT for a missing file, folder or Vault, ENOSPC, EROFS, EACCES, ... as the
// file system gives them.
#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

// Non-zero when the Vault folder exists and is a readable, writable folder.
int32_t waVault_is_present(void);

// Opens a Vault file. mode is "r" (read from the start), "w" (replace the file at close) or "a"
// (append: what is written goes after the file's content as it is at close, and the result
// also replaces the file then); a trailing "b" or "t" is accepted. Gives a non-zero handle, or 0
// on failure (errno says why). "r" needs an existing regular file; "w" and "a" need the folder
// to exist and keep the case of an existing file of that name. A read-only Vault can be read.
uint32_t waVault_fopen(const char* name, const char* mode);

// Reads up to count elements of size bytes; gives the number of whole elements read, 0 at the
// end of the file, -1 on failure or on a handle not open for reading.
int32_t waVault_fread(void* buffer, int32_t size, int32_t count, uint32_t handle);

// Writes count elements of size bytes; gives the number of elements written, 0 on failure. A
// failed write is remembered: the close then fails and the old file stays.
int32_t waVault_fwrite(const void* buffer, int32_t size, int32_t count, uint32_t handle);

// Closes a handle; for "w" and "a" this commits the new content. 0 on success, otherwise a
// failure code (an errno value, or -1 for an unknown handle). The handle is gone either way.
int32_t waVault_fclose(uint32_t handle);

// Deletes a regular Vault file. 0 on success, otherwise a failure code.
int32_t waVault_delete(const char* name);

// One byte of a file opened for reading (0-255), or -1 at the end or on failure.
int32_t waVault_fgetc(uint32_t handle);

// Writes one byte to a file opened for writing; gives the byte (0-255), or -1 on failure.
int32_t waVault_fputc(int32_t c, uint32_t handle);

#define WAVAULT_A_SUBDIR 0x10u  // the entry is a folder
#define WAVAULT_A_ARCH 0x20u    // the entry is a file
#define WAVAULT_MAX_NAME 260

struct waVault_finddata {
    uint32_t attrib;              // WAVAULT_A_SUBDIR or WAVAULT_A_ARCH
    uint32_t size;                // bytes of a file (capped at 0xFFFFFFFF), 0 for a folder
    int64_t time_write;           // last change, seconds since 1970-01-01 UTC
    char name[WAVAULT_MAX_NAME];  // the entry's own name, NUL-terminated
};

// Starts listing a Vault folder. pattern is a Vault name whose last component may hold the
// wildcards "*" and "?" (matched without regard to case; "*.*" matches every name). Fills data
// with the first entry, in name order, and gives a search handle; 0 when nothing matches or
// the pattern is refused.
uint32_t waVault_findfirstEx(const char* pattern, struct waVault_finddata* data);

// Fills data with the next entry: 0 on success, -1 when there is none left (the search then
// ends and its handle is released) or the handle is unknown.
int32_t waVault_findnextEx(uint32_t search, struct waVault_finddata* data);

// Ends a search early. 0 on success, -1 for an unknown handle.
int32_t waVault_findclose(uint32_t search);

#ifdef __cplusplus
}

#include <string>

namespace nvx::qmvault {

// Whether the library's entry points can be called at all. Always true in a normal build (the
// library is linked in); false while a test has switched the library to missing (FaultSwitch.h),
// which callers must treat as a library that could not be loaded.
bool LibraryLoaded();

// Why the Vault cannot be used as a whole: 0 when its folder is there and can be read and
// written, otherwise the system's reason (ENOENT when it is missing or not set, ENOTDIR, EACCES,
// EROFS, ...), for messages that tell a read-only Vault from a missing one.
int32_t VaultProblem();

// Why waVault_is_present gives 0, for the user: the folder is missing, not a folder, read-only,
// out of reach, or holds none of the Vault's own files (an unmounted mount point). Empty when the
// Vault is present.
std::string VaultNotPresentReason();

}  // namespace nvx::qmvault
#endif

#pragma once
// The Win32 registry calls over our hive files, with Windows result codes.
//
// HKEY_LOCAL_MACHINE is the hive "HKLM.reg" in the folder of the `registry` platform setting,
// HKEY_CURRENT_USER is "HKCU.reg" in the folder of `userRegistry`, and HKEY_CLASSES_ROOT is
// HKEY_LOCAL_MACHINE\Software\Classes. The settings are read at every call.
//
// An open key remembers its root, its path and its access rights; every call reads the hive
// afresh, so writes of other processes are seen at once. Keys deleted behind an open handle give
// ERROR_KEY_DELETED. A hive file that is not a hive gives ERROR_BADDB, and LastErrorMessage()
// names the file and the fault (it is also written to standard error once per file).
// REG_OPTION_VOLATILE is not supported: every key is kept.
#include <string>

#include "nvx/registry/WinTypes.h"

namespace nvx::registry {

struct HKEY__;
using HKEY = HKEY__*;
using PHKEY = HKEY*;

struct FILETIME {
    DWORD dwLowDateTime = 0;
    DWORD dwHighDateTime = 0;
};

// The predefined roots; they are always open and closing them does nothing.
extern const HKEY HKEY_CLASSES_ROOT;
extern const HKEY HKEY_CURRENT_USER;
extern const HKEY HKEY_LOCAL_MACHINE;

// Opens `subKey` below `key`, creating every missing key of the path. `disposition` (may be
// null) tells REG_CREATED_NEW_KEY or REG_OPENED_EXISTING_KEY. `className` and `security` are
// ignored.
LONG RegCreateKeyEx(HKEY key, const char* subKey, DWORD reserved, char* className, DWORD options,
                    REGSAM access, const void* security, PHKEY result, DWORD* disposition);

// Opens an existing key; an empty or null `subKey` opens `key` itself again.
LONG RegOpenKeyEx(HKEY key, const char* subKey, DWORD options, REGSAM access, PHKEY result);

LONG RegCloseKey(HKEY key);

// A value's type and data; an empty or null name is the default value. With `data` null only
// the type and the size are given; a buffer that is too small gives ERROR_MORE_DATA and the size
// needed. Data come back exactly as stored (a REG_SZ holds its zero only when one was written).
LONG RegQueryValueEx(HKEY key, const char* valueName, DWORD* reserved, DWORD* type, BYTE* data,
                     DWORD* dataSize);

// Stores `dataSize` bytes as they are, with the given type.
LONG RegSetValueEx(HKEY key, const char* valueName, DWORD reserved, DWORD type, const BYTE* data,
                   DWORD dataSize);

LONG RegDeleteValue(HKEY key, const char* valueName);

// Deletes a key that has no sub-keys (ERROR_ACCESS_DENIED when it has some).
LONG RegDeleteKey(HKEY key, const char* subKey);

// Deletes `subKey` with everything below it; with an empty or null `subKey`, the values and
// sub-keys of `key` itself.
LONG RegDeleteTree(HKEY key, const char* subKey);

// The index-th sub-key (alphabetical, without regard to case) or value (in creation order).
// `nameLength` holds the buffer's size in characters and receives the name's length without
// its zero; ERROR_NO_MORE_ITEMS past the end.
LONG RegEnumKeyEx(HKEY key, DWORD index, char* name, DWORD* nameLength, DWORD* reserved, char* className,
                  DWORD* classLength, FILETIME* lastWriteTime);
LONG RegEnumValue(HKEY key, DWORD index, char* name, DWORD* nameLength, DWORD* reserved, DWORD* type,
                  BYTE* data, DWORD* dataSize);

// What went wrong with the hive in the last failed call of this thread, for a human.
const std::string& LastErrorMessage();

}  // namespace nvx::registry

#pragma once
// Turning a Vault name into a place inside the Vault folder, FAT-style: components separated by
// backslashes, each matched without regard to case, never leaving the Vault.
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "nvx/files/UniqueFd.h"

namespace nvx::qmvault {

using files::UniqueFd;

// The Vault folder from the platform settings, when it is a readable, writable folder.
std::optional<std::string> VaultRoot();
// The Vault folder from the platform settings when it is a folder at all; else nothing, with the
// reason in errno.
std::optional<std::string> VaultFolder();

// Why the settings give no Vault folder at all: under `vault = auto`, why no utility partition
// was found or mounted; empty when there is a folder to look at (which may still be unusable).
std::string VaultFolderProblem();

// Splits a Vault name into its components, or nothing (errno EINVAL) when the name is refused:
// absolute, a drive, ".", "..", an empty component, characters or names FAT cannot hold (a
// trailing dot or blank, a DOS device name, more than 255 characters), our temporary names.
// With wildcardLeaf the last component may hold "*" and "?".
std::optional<std::vector<std::string>> SplitName(std::string_view name, bool wildcardLeaf = false);

bool SameIgnoringCase(std::string_view a, std::string_view b);

// The entry of a folder that matches name without regard to case (an exact match first), or
// nothing. Temporary files of pending writes never match.
std::optional<std::string> FindEntry(int folder, std::string_view name);

// Every entry of a folder except ".", ".." and temporary files of pending writes.
std::vector<std::string> ListEntries(int folder);

// The temporary files of pending (or abandoned) writes in a folder.
std::vector<std::string> ListTempFiles(int folder);

// Name of a temporary file for a pending write, and the test for one.
std::string MakeTempName();
bool IsTempName(std::string_view entry);
// The library's own entries (temporary files, the journal folder): never a Vault name, never
// listed.
bool IsLibraryName(std::string_view entry);

// While a transaction runs (Journal.h) the library has the Vault to itself: each folder is read
// once and its listing kept, updated with the library's own changes, and read again only when
// the folder's modification time says that someone else changed it. Off, every lookup reads the
// folder. Switching clears what was kept.
void SetListingCache(bool on);
// The library's own changes to a folder, for the kept listing.
void NoteEntryAdded(int folder, const std::string& name);
void NoteEntryRemoved(int folder, const std::string& name);
void NoteFolderChanged(int folder);

struct Location {
    UniqueFd folder;   // the folder that holds the leaf, opened for lookups
    std::string leaf;  // the existing entry's name, or the last component as given
    bool exists = false;
};

// Opens the folders of a checked name one by one without following links and finds its leaf.
// Nothing when the Vault is absent, the name is refused or a folder on the way is missing, with
// the reason in errno. The Vault is opened first (Housekeeping.h): an installation cut short is
// put back before anything is looked up.
std::optional<Location> Locate(std::string_view name, bool wildcardLeaf = false);
// The same below an already opened Vault folder, without opening the Vault.
std::optional<Location> LocateFrom(int root, std::string_view name, bool wildcardLeaf = false);

}  // namespace nvx::qmvault

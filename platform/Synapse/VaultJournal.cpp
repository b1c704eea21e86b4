/*
 * Records vault files before they are changed so that Restore can put them back. Remember stores
 * each name once, compared without regard to case, with either its current bytes or the fact that
 * it did not exist. Restore deletes files that did not exist before, rewrites those whose content
 * now differs, and returns the names it could not restore.
 */
#include "nvx/synapse/VaultJournal.h"

#include <algorithm>
#include <cctype>

#include "nvx/qmvault/QMVault.h"
#include "nvx/synapse/VaultFiles.h"

namespace nvx::synapse {
namespace {

bool SameName(const std::string& a, const std::string& b) {
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
               return std::tolower(static_cast<unsigned char>(x)) ==
                      std::tolower(static_cast<unsigned char>(y));
           });
}

}  // namespace

bool VaultJournal::Remember(const std::string& name) {
    // The first recorded state wins. Remembering "a.ini" after "A.INI" changes nothing and still
    // returns true.
    if (std::any_of(entries_.begin(), entries_.end(), [&](const Entry& e) { return SameName(e.name, name); }))
        return true;
    if (!VaultFileExists(name)) {
        entries_.push_back({name, std::nullopt});
        return true;
    }
    // A file that exists but cannot be read is not recorded, and the false return tells the
    // caller.
    auto bytes = ReadVaultFile(name);
    if (!bytes)
        return false;
    entries_.push_back({name, std::move(bytes)});
    return true;
}

std::vector<std::string> VaultJournal::Restore() const {
    std::vector<std::string> failed;
    // Deletions run first, then rewrites. A file that was absent is deleted only if it exists now.
    for (const auto& entry : entries_)
        if (!entry.bytes && VaultFileExists(entry.name) && waVault_delete(entry.name.c_str()) != 0)
            failed.push_back(entry.name);
    for (const auto& entry : entries_)
        if (entry.bytes && ReadVaultFile(entry.name) != entry.bytes &&
            !WriteVaultFile(entry.name, *entry.bytes))
            failed.push_back(entry.name);
    return failed;
}

}  // namespace nvx::synapse

#pragma once
// What an installation changes in the Vault, kept so that a failure puts the Vault back as it was:
// each file's old bytes (or that it was not there) are remembered before it is first replaced or
// deleted, and Restore writes them back.
#include <optional>
#include <string>
#include <vector>

namespace nvx::synapse {

class VaultJournal {
public:
    // Remembers a Vault file before it changes; a second call for the same name (without regard
    // to case) keeps the first. Returns false when the file exists but cannot be read: it must not
    // change then, as it could not be put back.
    bool Remember(const std::string& name);

    // Puts every remembered file back: the files that were not there go first (which frees room on
    // a full Vault), then the old bytes are written back. Best effort: what cannot be put back is
    // returned, by name.
    std::vector<std::string> Restore() const;

private:
    struct Entry {
        std::string name;
        std::optional<std::string> bytes;  // nullopt: the file was not there
    };
    std::vector<Entry> entries_;
};

}  // namespace nvx::synapse

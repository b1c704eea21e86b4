#pragma once
// The highest catalog serial accepted so far, one per update key, kept in a folder that only its
// owner may reach (the `update_state` setting). A catalog with a lower serial is a replay of an
// older one and is refused; an equal serial is the same catalog again.
//
// Each key's serial is a file "<key id>.serial" (the key id: SHA-256 of the raw public key), replaced
// whole by a rename after the new text is on disk, under a lock shared by every engine on the
// machine: a crash leaves the old serial or the new one, never a torn file.
#include <cstdint>
#include <stdexcept>
#include <string>

namespace nvx::synapse {

class SerialStoreError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

struct Admission {
    bool admitted = false;      // serial >= the highest seen before
    std::uint64_t highest = 0;  // the highest serial seen before this one (0: none yet)
};

class SerialStore {
public:
    explicit SerialStore(std::string folder) : folder_(std::move(folder)) {}

    // Admits `serial` for the key when it is not lower than the highest seen, recording it when it
    // is higher. Throws SerialStoreError when the folder or a file cannot be used safely.
    Admission Admit(const std::string& keyId, std::uint64_t serial) const;

    // The recorded serial of a key, 0 when none. Throws SerialStoreError.
    std::uint64_t Highest(const std::string& keyId) const;

private:
    std::string SerialFile(const std::string& keyId) const;
    void PrepareFolder() const;
    std::uint64_t Read(const std::string& keyId) const;
    void Write(const std::string& keyId, std::uint64_t serial) const;

    std::string folder_;
};

}  // namespace nvx::synapse

/*
 * Reads, writes and copies whole files in the vault through the waVault_ calls, and tests whether
 * a name is a file or a folder there. Writes go in chunks of at most 1 MiB and stop at the first
 * failed chunk, keeping its errno. Close then decides the final result, since the vault's close is
 * what commits the file. AbandonVaultWrite makes a pending write fail on purpose so that its close
 * keeps the old file.
 */
#include "nvx/synapse/VaultFiles.h"

#include <cerrno>
#include <cstdio>
#include <vector>

#include "nvx/qmvault/QMVault.h"

namespace nvx::synapse {
namespace {

// 1 MiB, small enough that every chunk length fits the vault's int32 counts.
constexpr int32_t kChunk = 1 << 20;

// Finishes a write: the close commits it, so its result decides.
VaultWriteResult Close(uint32_t handle, bool writeFailed, int writeErrno) {
    // The close always runs. A write failure takes priority, with EIO when errno was not set.
    // Otherwise a close result of 0 is success, a positive one is the error code, and a negative
    // one becomes EIO.
    const int32_t closed = waVault_fclose(handle);
    if (writeFailed)
        return {writeErrno ? writeErrno : EIO};
    return {closed == 0 ? 0 : (closed > 0 ? closed : EIO)};
}

std::optional<uint32_t> FindAttributes(const std::string& name) {
    waVault_finddata data{};
    // A search handle of 0 means no match. Only the first match's attributes are used, and the
    // search is closed right after.
    const uint32_t search = waVault_findfirstEx(name.c_str(), &data);
    if (search == 0)
        return std::nullopt;
    waVault_findclose(search);
    return data.attrib;
}

}  // namespace

std::optional<std::string> ReadVaultFile(const std::string& name) {
    const uint32_t handle = waVault_fopen(name.c_str(), "rb");
    if (handle == 0)
        return std::nullopt;
    std::string bytes;
    std::vector<char> buffer(1 << 16);
    int32_t n = 0;
    // The loop ends on 0 at the end of the file or on a negative error. After an error, all bytes
    // read so far are dropped.
    while ((n = waVault_fread(buffer.data(), 1, static_cast<int32_t>(buffer.size()), handle)) > 0)
        bytes.append(buffer.data(), static_cast<std::size_t>(n));
    waVault_fclose(handle);
    if (n < 0)
        return std::nullopt;
    return bytes;
}

VaultWriteResult WriteVaultFile(const std::string& name, const std::string& bytes) {
    const uint32_t handle = waVault_fopen(name.c_str(), "wb");
    // The vault open may leave errno at 0, so EACCES stands in as the code.
    if (handle == 0)
        return {errno ? errno : EACCES};
    bool failed = false;
    int failedErrno = 0;
    // With empty bytes no write is made, and the result comes from the close alone.
    for (std::size_t at = 0; at < bytes.size() && !failed; at += kChunk) {
        const auto piece = static_cast<int32_t>(std::min<std::size_t>(kChunk, bytes.size() - at));
        // errno is cleared so that a failed write reports its own code, or 0, which Close turns
        // into EIO.
        errno = 0;
        if (waVault_fwrite(bytes.data() + at, 1, piece, handle) != piece) {
            failed = true;
            failedErrno = errno;
        }
    }
    return Close(handle, failed, failedErrno);
}

VaultWriteResult CopyIntoVault(const std::string& localPath, const std::string& name) {
    FILE* in = std::fopen(localPath.c_str(), "rb");
    if (!in)
        return {errno ? errno : ENOENT};
    const uint32_t handle = waVault_fopen(name.c_str(), "wb");
    if (handle == 0) {
        const int code = errno ? errno : EACCES;
        std::fclose(in);
        return {code};
    }
    std::vector<char> buffer(kChunk);
    bool failed = false;
    int failedErrno = 0;
    std::size_t n = 0;
    // Each round reads up to 1 MiB. The loop stops at end of file, on a read error, or after the
    // first failed write.
    while (!failed && (n = std::fread(buffer.data(), 1, buffer.size(), in)) > 0) {
        errno = 0;
        if (waVault_fwrite(buffer.data(), 1, static_cast<int32_t>(n), handle) != static_cast<int32_t>(n)) {
            failed = true;
            failedErrno = errno;
        }
    }
    // fread returns 0 both at the end and on error, and ferror tells the two apart.
    if (!failed && std::ferror(in)) {
        failed = true;
        failedErrno = EIO;
    }
    std::fclose(in);
    return Close(handle, failed, failedErrno);
}

void AbandonVaultWrite(std::uint32_t handle) {
    // A failed write marks the file: its close then fails and leaves the old file in place.
    waVault_fwrite(nullptr, 1, 1, handle);
}

bool VaultFileExists(const std::string& name) {
    const auto attributes = FindAttributes(name);
    return attributes && (*attributes & WAVAULT_A_SUBDIR) == 0;
}

bool VaultFolderExists(const std::string& name) {
    // An empty name asks whether the vault itself is present.
    if (name.empty())
        return waVault_is_present() != 0;
    const auto attributes = FindAttributes(name);
    return attributes && (*attributes & WAVAULT_A_SUBDIR) != 0;
}

}  // namespace nvx::synapse

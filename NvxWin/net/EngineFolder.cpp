#include "nvxwin/net/EngineFolder.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <fstream>
#include <iterator>
#include <system_error>

#include "nvx/files/ReplaceFile.h"
#include "nvx/files/UniqueFd.h"
#include "nvx/platform/Settings.h"
#include "nvxwin/net/EnginePaths.h"

namespace nvxwin {
namespace {

namespace fs = std::filesystem;

// Records which packaged engine seeded the folder: its size and modification time, which a
// package upgrade changes.
constexpr const char* kSeedRecord = "packaged-engine";

// The state folder the installed layout names, if it names one. Only a file that no other user
// can have written counts: the engine runs from the folder it names.
std::string LayoutEngineFolder(const std::string& programFolder) {
    const fs::path file = fs::path(programFolder).parent_path() / "engine-folder";
    struct stat info {};
    if (::lstat(file.c_str(), &info) != 0 || !S_ISREG(info.st_mode) ||
        (info.st_uid != 0 && info.st_uid != ::geteuid()) || (info.st_mode & 022) != 0)
        return {};
    std::ifstream in(file);
    std::string line;
    std::getline(in, line);
    while (!line.empty() && (line.back() == ' ' || line.back() == '\r')) line.pop_back();
    return fs::path(line).is_absolute() ? line : std::string();
}

std::string Identity(const struct stat& info) {
    return std::to_string(info.st_size) + " " + std::to_string(info.st_mtim.tv_sec) + "." +
           std::to_string(info.st_mtim.tv_nsec);
}

std::string MakePrivate(const std::string& folder) {
    std::error_code ignored;
    fs::create_directories(fs::path(folder).parent_path(), ignored);
    if (::mkdir(folder.c_str(), 0700) != 0 && errno != EEXIST)
        return "cannot make " + folder + ": " + std::strerror(errno);
    struct stat info {};
    if (::lstat(folder.c_str(), &info) != 0 || !S_ISDIR(info.st_mode))
        return folder + " is not a folder";
    if (info.st_uid != ::geteuid())
        return folder + " belongs to another user (uid " + std::to_string(info.st_uid) +
               "): only its owner may run the search engine from it";
    if ((info.st_mode & 022) != 0)
        return folder + " may be changed by another user: it must be mode 0700";
    return {};
}

// Puts the packaged engine into the folder unless the copy there came from this very package
// (or from a self-update since).
std::string Seed(const std::string& folder, const std::string& programFolder) {
    const fs::path packaged = fs::path(programFolder) / kEngineProgram;
    struct stat info {};
    if (::stat(packaged.c_str(), &info) != 0)
        return "the packaged search engine " + packaged.string() + " is missing";
    const fs::path record = fs::path(folder) / kSeedRecord, program = fs::path(folder) / kEngineProgram;
    std::ifstream in(record);
    std::string seeded;
    std::getline(in, seeded);
    std::error_code error;
    if (seeded == Identity(info) && fs::is_regular_file(fs::symlink_status(program, error)))
        return {};
    try {
        CopyEngineProgram(packaged, program);
        if (const int failure = nvx::files::ReplaceFile(record.string(), Identity(info) + "\n", 0600);
            failure != 0)
            throw fs::filesystem_error("cannot record the seed", record,
                                       std::error_code(failure, std::generic_category()));
    } catch (const fs::filesystem_error& failure) {
        return "cannot put the search engine into " + folder + ": " + failure.what();
    }
    return {};
}

// The program file is run with this user's rights: like its folder, only this user (or root, for
// a packaged engine) may have written it. A link is refused too: what it points at was not
// checked. A missing program is left to the start, which says so.
std::string EngineProgramProblem(const fs::path& program) {
    struct stat info {};
    if (::lstat(program.c_str(), &info) != 0)
        return {};
    if (!S_ISREG(info.st_mode))
        return program.string() + " is not a regular file: the search engine is not run from it";
    if (info.st_uid != ::geteuid() && info.st_uid != 0)
        return program.string() + " belongs to another user (uid " + std::to_string(info.st_uid) +
               "): the search engine is not run from it";
    if ((info.st_mode & 022) != 0)
        return program.string() + " may be changed by other users: the search engine is not run from it";
    return {};
}

}  // namespace

void CopyEngineProgram(const fs::path& from, const fs::path& to) {
    const nvx::files::UniqueFd in(::open(from.c_str(), O_RDONLY | O_CLOEXEC));
    if (!in)
        throw fs::filesystem_error("cannot read the engine", from,
                                   std::error_code(errno, std::generic_category()));
    const int failure = nvx::files::ReplaceFileWith(
        to.string(),
        [&in](int out) {
            char chunk[64 * 1024];
            for (;;) {
                const ssize_t n = ::read(in.get(), chunk, sizeof chunk);
                if (n < 0 && errno == EINTR)
                    continue;
                if (n < 0)
                    return errno;
                if (n == 0)
                    return 0;
                if (!nvx::files::WriteAll(out, std::string_view(chunk, static_cast<std::size_t>(n))))
                    return errno ? errno : EIO;
            }
        },
        0755, nvx::files::ModeRule::exact);
    if (failure != 0)
        throw fs::filesystem_error("cannot copy the engine", from, to,
                                   std::error_code(failure, std::generic_category()));
}

EngineFolder PrepareEngineFolder(const std::string& programFolder) {
    std::string folder = nvx::platform::LoadSettings().engineFolder;
    if (folder.empty())
        folder = LayoutEngineFolder(programFolder);
    if (folder.empty() || fs::path(folder).lexically_normal() == fs::path(programFolder).lexically_normal())
        return {programFolder,
                EngineProgramProblem(fs::path(programFolder) / kEngineProgram)};  // the build tree
    if (std::string problem = MakePrivate(folder); !problem.empty())
        return {folder, problem};
    if (std::string problem = Seed(folder, programFolder); !problem.empty())
        return {folder, problem};
    return {folder, EngineProgramProblem(fs::path(folder) / kEngineProgram)};
}

}  // namespace nvxwin

/*
 * Checks what the search engine reports before it is used: a sub-folder of the engine's folder,
 * the new engine program fetched into one, and the installer command line it asks to run. Each
 * check returns an empty string when the report passes, or else a message that quotes the report.
 * CheckFetchedEngine runs CheckEngineSubFolder first, and the installer check passes its folder on
 * to CheckStagingFolder.
 */
#include "nvxwin/net/EnginePaths.h"

#include <sys/stat.h>

#include <algorithm>
#include <filesystem>

#include "nvx/synapse/StagingFolder.h"

namespace nvxwin {
namespace {

namespace fs = std::filesystem;

// Whole path components are compared: "a/../b" counts, "a..b" does not.
bool HasDotDot(const std::string& path) {
    for (const auto& part : fs::path(path))
        if (part == "..")
            return true;
    return false;
}

bool SameFolder(const std::string& a, const std::string& b) {
    std::error_code e1, e2;
    // canonical follows links and fails for a path that does not exist, so a missing folder never
    // counts as the same.
    const fs::path x = fs::canonical(a, e1), y = fs::canonical(b, e2);
    return !e1 && !e2 && x == y;
}

}  // namespace

std::string CheckEngineSubFolder(const std::string& engineFolder, const std::string& folder,
                                 const std::string& subFolder) {
    const std::string reported = folder + ">" + subFolder;
    // ".." is refused even when the path resolves to the engine's folder.
    if (folder.empty() || HasDotDot(folder) || !SameFolder(folder, engineFolder))
        return "The search engine reported a folder other than its own: " + reported;
    if (subFolder.empty() || subFolder == "." || subFolder == ".." ||
        subFolder.find_first_of("/\\") != std::string::npos)
        return "The search engine reported a sub-folder that is not directly below its folder: " + reported;
    struct stat info {};
    const std::string path = folder + "/" + subFolder;
    // lstat does not follow links, so a link to a folder is refused.
    if (::lstat(path.c_str(), &info) != 0 || !S_ISDIR(info.st_mode))
        return "The search engine reported a sub-folder that is not a real folder: " + reported;
    return {};
}

std::string CheckFetchedEngine(const std::string& engineFolder, const std::string& folder,
                               const std::string& subFolder) {
    if (std::string problem = CheckEngineSubFolder(engineFolder, folder, subFolder); !problem.empty())
        return problem;
    struct stat info {};
    const std::string program = folder + "/" + subFolder + "/" + kEngineProgram;
    if (::lstat(program.c_str(), &info) != 0 || !S_ISREG(info.st_mode))
        return "The search engine's new copy is not a regular file: " + program;
    return {};
}

std::string CheckInstallerCommand(const std::string& commandLine, const std::string& programFolder,
                                  const std::string& tempFolder) {
    const std::string installer = programFolder + "/" + kPackageInstaller;
    // The program is the text up to the first space, so an installer path that holds a space never
    // matches.
    const auto space = commandLine.find(' ');
    const std::string program = commandLine.substr(0, space);
    const std::string arguments = space == std::string::npos ? std::string() : commandLine.substr(space + 1);
    if (program != installer)
        return "The search engine named a program other than the package installer: " + commandLine;
    if (arguments.find('>') != std::string::npos ||
        std::count(arguments.begin(), arguments.end(), '"') % 2 != 0)
        return "The search engine's installer command holds a redirection or an unpaired quote: " +
               commandLine;
    // One argument, quoted when it holds a space: the staging folder the engine made.
    const bool quoted = arguments.size() >= 2 && arguments.front() == '"' && arguments.back() == '"';
    // E.g. "\"/tmp/stage 1\"" gives /tmp/stage 1, while an unquoted argument with a space is
    // refused below.
    const std::string folder = quoted ? arguments.substr(1, arguments.size() - 2) : arguments;
    if (folder.find('"') != std::string::npos || (!quoted && folder.find(' ') != std::string::npos))
        return "The search engine's installer command names more than the staging folder: " + commandLine;
    // The problem text finishes this message's sentence.
    if (const std::string problem = nvx::synapse::CheckStagingFolder(folder, tempFolder); !problem.empty())
        return "The search engine's installer command names a folder that is " + problem;
    return {};
}

}  // namespace nvxwin

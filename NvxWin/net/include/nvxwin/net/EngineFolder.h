#pragma once
// Where the search engine runs from, and so where its self-update writes. In the build tree that
// is the program folder. An installed layout names a state folder of its own in the file
// "engine-folder" beside its program folder (/var/lib/nvxwin/engine from the package), so that the
// packaged files stay exactly as the package installed them: the folder is made root-only (0700)
// and seeded from the packaged engine at first use, and again whenever the package brings another
// one. The `engine_folder` setting names another folder (tests, a different layout).
#include <filesystem>
#include <string>

namespace nvxwin {

struct EngineFolder {
    std::string folder;   // where the engine program runs from
    std::string problem;  // why it cannot be used; empty when it can
};

// The engine folder for the programs of `programFolder`, made ready: created, private, seeded.
EngineFolder PrepareEngineFolder(const std::string& programFolder);

// Copies an engine program over another: into a new file beside it (mode 0755, synced), which
// then takes its name in one rename. A failure at any step leaves the old program as it was and
// throws std::filesystem::filesystem_error with the system's reason.
void CopyEngineProgram(const std::filesystem::path& from, const std::filesystem::path& to);

}  // namespace nvxwin

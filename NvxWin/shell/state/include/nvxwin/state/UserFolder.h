#pragma once
// The user's own folder. The save dialog opens in the user's documents folder (the XDG documents
// folder), or in $HOME when that one is missing or cannot be written; never in the private
// working folder, which goes when the program ends.
#include <filesystem>

namespace nvxwin {

// Called once at start-up with the private working folder; an empty path forgets it (the end of
// a test).
void RememberPrivateFolder(const std::filesystem::path& privateFolder);

// Where the save dialog opens; empty when neither folder can be used (the dialog then chooses).
std::filesystem::path SaveDialogFolder();

}  // namespace nvxwin

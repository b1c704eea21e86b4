#pragma once
// The user's own folder. The program works in a private folder that goes when it ends, so a file
// the user saves must never land there: the save dialog opens in the folder that was current when
// the program started, or in $HOME when that one is gone, cannot be written or is the private one.
#include <filesystem>

namespace nvxwin {

// Called once at start-up, with the folder current before the move into `privateFolder`. Empty
// paths forget both (the end of a test).
void RememberStartFolder(const std::filesystem::path& startFolder,
                         const std::filesystem::path& privateFolder);

// Where the save dialog opens; empty when neither folder can be used (the dialog then chooses).
// Until a start folder is remembered the current folder stands for it.
std::filesystem::path SaveDialogFolder();

}  // namespace nvxwin

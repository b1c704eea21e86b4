#pragma once
// What the user learns and confirms before a BIOS flash: the model's flash requirements from the
// Vault's "flashbio\info.ini" and the question built from them.
#include <string>

namespace nvxwin {

// The flash requirements of the model, from "flashbio\info.ini" section "Requirements": for each
// key the first character of its value, trimmed and in upper case; empty when the key or the
// file is missing.
struct FlashRequirements {
    std::string AC, Docked, Reset, ResetDock;
};
FlashRequirements ReadFlashRequirements();

// The question before a BIOS flash, lines ended by CR LF (the last one without), in the user's
// language.
std::string FlashConfirmationText(const FlashRequirements& requirements, bool meridian);

}  // namespace nvxwin

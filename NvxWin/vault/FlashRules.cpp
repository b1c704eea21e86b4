/*
 * Builds the text that asks the user to confirm a BIOS flash, from the requirement flags in the
 * Vault's flashbio info.ini. ReadFlashRequirements cuts each flag down to its first non-blank
 * letter, upper-cased. FlashConfirmationText then adds one line for each flag that is Y or N, a
 * caution paragraph on Meridian machines, and the restart and continue lines.
 */
#include "nvxwin/vault/FlashRules.h"

#include "nvx/system/Profile.h"
#include "nvxwin/core/modNVXW.h"
#include "nvxwin/texts/Texts.h"
#include "nvxwin/vault/clsFile.h"

namespace nvxwin {
namespace {

constexpr const char* kCrLf = "\r\n";

// Only a-z is upper-cased, so "yes" gives "Y" and "no" gives "N"; a value that is empty after
// trimming gives an empty flag, which adds no line.
std::string Flag(const std::string& value) {
    const std::string trimmed = TrimBlanks(value);
    if (trimmed.empty())
        return {};
    const char c = trimmed[0];
    return std::string(1, c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c);
}

// The line of a requirement for flag "Y" or "N"; any other flag adds nothing.
void AddRequirement(std::string& text, const std::string& flag, long yesText, long noText) {
    if (flag == "Y")
        text += LoadText(yesText) + kCrLf;
    else if (flag == "N")
        text += LoadText(noText) + kCrLf;
}

}  // namespace

FlashRequirements ReadFlashRequirements() {
    FlashRequirements requirements;
    clsFile copy;  // the local copy goes with it
    // Without the file every flag stays empty, and the confirmation text has no requirement lines.
    if (!copy.getFile("flashbio\\info.ini"))
        return requirements;
    auto read = [&](const char* key) {
        // Each flag is read from the Requirements section with room for 300 characters.
        return Flag(nvx::sys::GetPrivateProfileString("Requirements", key, "", copy.szOSPathName, 300));
    };
    requirements.AC = read("AC");
    requirements.Docked = read("Docked");
    requirements.Reset = read("Reset");
    requirements.ResetDock = read("ResetDock");
    return requirements;
}

std::string FlashConfirmationText(const FlashRequirements& requirements, bool meridian) {
    std::string text = LoadText(txt::kMsgNewBIOSAboutToInstall) + kCrLf + LoadText(txt::kMsgEnsureSuccess) +
                       kCrLf + LoadText(txt::kMsgDoNotInterrupt) + kCrLf;
    AddRequirement(text, requirements.AC, txt::kMsgAttachACAdapter, txt::kMsgDoNotAttachACAdapter);
    AddRequirement(text, requirements.Docked, txt::kMsgMustBeDocked, txt::kMsgMustNotBeDocked);
    AddRequirement(text, requirements.Reset, txt::kMsgResetNotebookAfter, txt::kMsgDoNotResetNotebookAfter);
    AddRequirement(text, requirements.ResetDock, txt::kMsgResetDockAfter, txt::kMsgDoNotResetDockAfter);
    // A blank line separates the requirement lines from the closing paragraph.
    text += kCrLf;
    if (meridian)
        text += LoadText(txt::kMsgCaution) + " " + LoadText(txt::kMsgDoNotTouchDuringUpdate) + " " +
                LoadText(txt::kMsgInterruptionMayDamage) + kCrLf;
    // The last line, the continue question, has no CR LF after it.
    return text + LoadText(txt::kMsgRestartNeeded) + kCrLf + LoadText(txt::kMsgSaveFilesFirst) + kCrLf +
           LoadText(txt::kMsgContinue);
}

}  // namespace nvxwin

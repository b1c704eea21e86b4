#include "nvxwin/vault/VaultBIOS.h"

#include "ModelTexts.h"
#include "OfflineRun.h"
#include "nvxwin/vault/Dictionary.h"
#include "nvxwin/vault/INVXWvault.h"
#include "nvxwin/vault/KeyLines.h"
#include "nvxwin/vault/ToolOutput.h"

namespace nvxwin {
namespace {

constexpr std::string_view kVersionLine = "BIOS version:";

// Takes the version between the first two apostrophes of the tool's "BIOS version:" line.
// False when the output cannot be read or that line lacks a pair of apostrophes; output without
// such a line leaves `version` as it was.
bool ReadSystemVersion(std::string& version) {
    const auto lines = tool::ReadScratchLines();
    if (!lines)
        return false;
    for (const auto& line : *lines) {
        if (line.find(kVersionLine) == std::string::npos)
            continue;
        const auto open = line.find('\'');
        const auto close = open == std::string::npos ? open : line.find('\'', open + 1);
        if (close == std::string::npos)
            return false;
        version = line.substr(open + 1, close - open - 1);
        break;
    }
    return true;
}

struct Learnt {
    std::string systemVersion = model::NotAvailableText();
    std::string vaultVersion = model::NotAvailableText();
    bool canUpdate = false;
};

// The steps run in order; the first failure skips the rest, keeping what was learnt so far. A
// failure on the tool's side therefore also skips "BIOS.INI".
void Learn(Learnt& learnt) {
    if (!tool::Run("vidavari", "-b > " + std::string(tool::kScratchFile)))
        return;
    const bool read = ReadSystemVersion(learnt.systemVersion);
    tool::DeleteScratchFile();
    if (!read)
        return;

    INVXWvault vault;
    const auto file = vault.FileOpen("BIOS.INI", INVXWVaultFile::kModeRead);
    if (!file)
        return;
    file->FileLoad();
    const bool loaded = !file->ReadFailed();
    file->FileClose();
    if (!loaded)
        return;
    Dictionary table;
    LoadKeyLines(file->Buffer(), table);
    if (table.Exists("NewVersion")) {
        learnt.vaultVersion = table.Item("NewVersion");
        learnt.canUpdate = true;
    }
}

}  // namespace

void VaultBIOS::LoadValues() {
    Learnt learnt;
    Learn(learnt);
    vaultVersion_ = learnt.vaultVersion;
    systemVersion_ = learnt.systemVersion;
    canUpdate_ = learnt.canUpdate;
    tool::DeleteScratchFile();
}

bool VaultBIOS::CanUpdate() {
    LoadValues();
    return canUpdate_;
}

bool VaultBIOS::Update(bool pClear) {
    lastError_.clear();
    return offline::Schedule(pClear ? "include=FBUpdateClearCMOSUnattended" : "include=FBUpdateUnattended",
                             true, &lastError_);
}

std::string VaultBIOS::WebVersion() const {
    return webVersion_.empty() ? model::NotAvailableText() : webVersion_;
}

std::string VaultBIOS::WebVersionSize() const {
    return webVersionSize_.empty() ? model::UnknownText() : webVersionSize_;
}

}  // namespace nvxwin

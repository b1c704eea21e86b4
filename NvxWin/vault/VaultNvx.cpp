/*
 * Learns the Nvx version the Vault holds from the "Version" key of the "Description" section of a
 * local copy of QMDiags.ini. Updating is never offered: CanUpdate reloads and always returns
 * false, and Update does nothing.
 */
#include "nvxwin/vault/VaultNvx.h"

#include "ModelTexts.h"
#include "TextPositions.h"
#include "nvx/system/Profile.h"
#include "nvxwin/vault/ToolOutput.h"
#include "nvxwin/vault/clsFile.h"

namespace nvxwin {
namespace {
constexpr std::size_t kProfileBuffer = 300;
}  // namespace

void VaultNvx::LoadValues() {
    std::string version = model::NotAvailableText();
    canUpdate_ = false;
    {
        clsFile copy;  // removes the local copy when it goes
        if (copy.getFile("QMDiags.ini", "")) {
            const std::string value = nvx::sys::GetPrivateProfileString(
                "Description", "Version", model::NotAvailableText(), copy.szOSPathName, kProfileBuffer);
            // An empty value keeps the not-available text; a found one loses the spaces around it.
            if (!value.empty())
                version = text::TrimSpaces(value);
        }
    }
    vaultVersion_ = version;
    tool::DeleteScratchFile();
}

bool VaultNvx::CanUpdate() {
    LoadValues();
    return canUpdate_;
}

bool VaultNvx::Update(bool /*pClear*/) {
    return false;
}

std::string VaultNvx::WebVersion() const {
    return webVersion_.empty() ? model::NotAvailableText() : webVersion_;
}

std::string VaultNvx::WebVersionSize() const {
    return webVersionSize_.empty() ? model::UnknownText() : webVersionSize_;
}

}  // namespace nvxwin

// nvx_engine_update_probe: one BIOS check through INVXWBIOS, as NvxWin makes it, on a LAN that
// works through the loopback adapter. The package's test runs it against the installed programs
// (NVX_BIN_DIR) so that an engine self-update happens exactly as in the program. Prints the
// result code, the version found and the details; exits 0 when the check succeeded.
#include <cstdint>
#include <iostream>
#include <memory>

#include "nvx/wsp/Library.h"
#include "nvxwin/net/INVXWBIOS.h"
#include "nvxwin/net/testing/LoopbackLan.h"
#include "nvxwin/texts/Texts.h"

int main() {
    nvxwin::ChooseLanguage();
    nvx::wsp::SetBoundLibrary(std::make_shared<nvxwin::testing::WorkingLan<>>());
    nvxwin::testing::UseLoopbackLan();
    nvxwin::VaultNetwork network;
    network.ConnectionType("0");
    nvxwin::INVXWBIOS bios;
    std::int32_t biosImage = 0;
    const bool found = bios.GetVersion(&network, biosImage);
    std::cout << bios.ErrorCode() << " " << bios.NewVersion() << " " << bios.ErrorDescription() << "\n";
    return found ? 0 : 1;
}

// Sends the support ticket of the Vault once through the program's mailer (INVXWSendMail) to
// the relay named in the Vault's "NETWORK.INI", over the loopback adapter as the LAN, and prints
// the seconds the send took. Run by bench/smtp_send.sh, which compares it with curl.
//   smtp_send_bench        (NVX_VAULT, NVX_REGISTRY and NVX_SMBIOS set by the script)
#include <chrono>
#include <cstdio>
#include <memory>

#include <iostream>

#include "nvx/wsp/Library.h"
#include "nvxwin/core/modRegistry.h"
#include "nvxwin/net/INVXWSendMail.h"
#include "nvxwin/net/testing/LoopbackLan.h"
#include "nvxwin/vault/VaultNetwork.h"
#include "nvxwin/vault/VaultSupportTicket.h"
#include "nvxwin/vault/VaultSystem.h"

int main() {
    nvx::wsp::SetBoundLibrary(std::make_shared<nvxwin::testing::WorkingLan<>>());
    nvxwin::testing::UseLoopbackLan();
    if (nvxwin::WriteSetting("Norvex for Windows", "Settings\\Connection", "Type", "0") != 0) {
        std::cerr << "smtp_send_bench: cannot write the connection type to the registry\n";
        return 1;
    }

    nvxwin::VaultNetwork network;
    nvxwin::VaultSupportTicket ticket;
    nvxwin::VaultSystem system;  // not loaded: the subject's values do not change the timing
    network.LoadValues(false);
    ticket.LoadValues();

    nvxwin::INVXWSendMail mail;
    const auto start = std::chrono::steady_clock::now();
    const bool sent = mail.SendMail(network, ticket, system);
    const std::chrono::duration<double> took = std::chrono::steady_clock::now() - start;
    if (!sent) {
        std::fprintf(stderr, "smtp_send_bench: %s\n", mail.ErrorDescription().c_str());
        return 1;
    }
    std::printf("%.6f\n", took.count());
    return 0;
}

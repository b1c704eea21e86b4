#pragma once
// Network-configuration helper called once at start-up. Nothing depends on what it gathers;
// it is kept so start-up makes the same calls, and its answer is there for diagnostics.
#include <cstdint>
#include <string>

namespace nvx::lancfg {

// Gathers the system description (kernel, release, machine, distribution). `mode` 2 is the
// only mode the program uses; other modes do the same.
void Run(std::int32_t mode);

// The description that Run gathered: "Linux 6.1.0 x86_64; Debian GNU/Linux 12 (bookworm)".
// Throws std::runtime_error when Run has not gathered one.
std::string GetOSInfo();

}  // namespace nvx::lancfg

#pragma once
// Fault switches for tests of the layer's users.
namespace nvx::winsock::testing {

// Makes the next WSAStartup calls fail with `error` (0 turns the fault off).
void SetStartupFault(int error);

}  // namespace nvx::winsock::testing

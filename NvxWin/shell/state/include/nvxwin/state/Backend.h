#pragma once
// The privileged operations as the windows ask for them: the service's client, or the in-process
// backend when the program runs as root without a system bus. Start-up sets it once; a test sets
// its own.
#include <memory>

#include "nvxwin/usecases/Backend.h"

namespace nvxwin {

// The backend set at start-up. Throws std::logic_error when none is set: a fault of the start-up,
// which the window's command shows (never a pretended success).
usecases::Backend& TheBackend();
void SetBackend(std::shared_ptr<usecases::Backend> backend);  // empty: none (the end of a run)

// What the last web check or download of this run found ("web", "web_size"), for the
// information windows: the Vault keeps no version of the web. Empty before the first.
usecases::Fields WebVersions(usecases::UpdateKind kind);
void RememberWebVersions(usecases::UpdateKind kind, const usecases::Fields& fields);
void ForgetWebVersions();

}  // namespace nvxwin

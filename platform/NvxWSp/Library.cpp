/*
 * Keeps the process-wide bound Library in a function-local static, starting with the real
 * routines. Callers get shared ownership, so when SetBoundLibrary swaps the library, a caller's
 * existing copy stays alive.
 */
#include "nvx/wsp/Library.h"

namespace nvx::wsp {
namespace {

struct Binding {
    std::shared_ptr<Library> library = std::make_shared<Library>();
};

Binding& State() {
    static Binding binding;
    return binding;
}

}  // namespace

std::shared_ptr<Library> BoundLibrary() {
    return State().library;
}
void SetBoundLibrary(std::shared_ptr<Library> library) {
    State().library = std::move(library);
}
void ResetBoundLibrary() {
    State().library = std::make_shared<Library>();
}

}  // namespace nvx::wsp

/*
 * Holds, for the whole run, the one backend that privileged calls go to and, for each update kind,
 * the web version fields last found. Both live in function-local statics, so they exist on first
 * use. SetBackend replaces or clears the backend, TheBackend throws while none is set, and
 * RememberWebVersions keeps only the "web" and "web_size" entries.
 */
#include "nvxwin/state/Backend.h"

#include <stdexcept>

namespace nvxwin {
namespace {

std::shared_ptr<usecases::Backend>& Current() {
    static std::shared_ptr<usecases::Backend> backend;
    return backend;
}

usecases::Fields& Found(usecases::UpdateKind kind) {
    static usecases::Fields bios, package;
    // Any kind other than BIOS shares the package map.
    return kind == usecases::UpdateKind::BIOS ? bios : package;
}

}  // namespace

usecases::Backend& TheBackend() {
    if (!Current())
        throw std::logic_error("The program has no backend for its privileged work.");
    return *Current();
}

void SetBackend(std::shared_ptr<usecases::Backend> backend) {
    Current() = std::move(backend);
}

usecases::Fields WebVersions(usecases::UpdateKind kind) {
    return Found(kind);
}

void RememberWebVersions(usecases::UpdateKind kind, const usecases::Fields& fields) {
    usecases::Fields& found = Found(kind);
    found.clear();
    for (const char* key : {"web", "web_size"})
        if (const auto value = fields.find(key); value != fields.end())
            found[key] = value->second;
}

void ForgetWebVersions() {
    Found(usecases::UpdateKind::BIOS).clear();
    Found(usecases::UpdateKind::Package).clear();
}

}  // namespace nvxwin

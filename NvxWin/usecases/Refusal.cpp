/*
 * Turns a RefusalKind into the name the service sends, and a name back into a kind, using one
 * table of six pairs for both ways. An unknown kind or name falls back to Failed.
 */
#include <array>
#include <utility>

#include "nvxwin/usecases/Backend.h"

namespace nvxwin::usecases {
namespace {

constexpr std::array<std::pair<RefusalKind, const char*>, 6> kNames = {{
    {RefusalKind::InvalidArgument, "InvalidArgument"},
    {RefusalKind::NotAuthorized, "NotAuthorized"},
    {RefusalKind::Changed, "Changed"},
    {RefusalKind::NoTicket, "NoTicket"},
    {RefusalKind::NoPartition, "NoPartition"},
    {RefusalKind::Failed, "Failed"},
}};

}  // namespace

const char* RefusalName(RefusalKind kind) {
    for (const auto& [k, name] : kNames)
        if (k == kind)
            return name;
    // Also covers any kind the table does not list.
    return "Failed";
}

RefusalKind FromRefusalName(const std::string& name) {
    for (const auto& [kind, n] : kNames)
        if (name == n)
            return kind;
    return RefusalKind::Failed;
}

}  // namespace nvxwin::usecases

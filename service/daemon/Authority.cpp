#include "Authority.h"

#include <unistd.h>

#include <sdbus-c++/sdbus-c++.h>
#include <chrono>
#include <map>

#include "nvxwin/texts/Texts.h"
#include "nvxwin/usecases/Backend.h"

namespace nvxd {
namespace {

using nvxwin::usecases::Refusal;
using nvxwin::usecases::RefusalKind;

// A person typing a password takes a while; a polkit that does not answer must not hold the
// service for ever.
constexpr auto kInteractiveTimeout = std::chrono::minutes(5);
constexpr auto kQuietTimeout = std::chrono::seconds(25);
constexpr std::uint32_t kAllowUserInteraction = 1;

Refusal NotAuthorized(const std::string& why) {
    return Refusal(RefusalKind::NotAuthorized, nvxwin::LoadText(nvxwin::txt::kMsgMustBeAdministrator) + why);
}

// polkit's answer says no more than "not authorized"; its challenge flag and details tell why,
// and the user can act on that (start an agent, ask an administrator, type the password again).
std::string WhyRefused(const std::string& action, bool interactive, bool challenge,
                       const std::map<std::string, std::string>& details) {
    if (const auto dismissed = details.find("polkit.dismissed");
        dismissed != details.end() && dismissed->second == "true")
        return "the authentication was cancelled";
    if (challenge)
        return interactive ? "a password is needed, and no authentication agent answered for this session"
                           : "a password is needed, and the program did not let polkit ask for it";
    return "the action " + action +
           " was not authorized: no password given, a wrong one, or not for this user";
}

}  // namespace

Authority::Authority(sdbus::IConnection& connection)
    : bus_(sdbus::createProxy(connection, "org.freedesktop.DBus", "/org/freedesktop/DBus")),
      polkit_(sdbus::createProxy(connection, "org.freedesktop.PolicyKit1",
                                 "/org/freedesktop/PolicyKit1/Authority")) {
    bus_->finishRegistration();
    polkit_->finishRegistration();
}

Authority::~Authority() = default;

uid_t Authority::CallerUid(const std::string& sender) {
    std::uint32_t uid = 0;
    bus_->callMethod("GetConnectionUnixUser")
        .onInterface("org.freedesktop.DBus")
        .withArguments(sender)
        .storeResultsTo(uid);
    return static_cast<uid_t>(uid);
}

void Authority::Require(const std::string& sender, const std::string& action, bool interactive) {
    uid_t uid = 0;
    try {
        uid = CallerUid(sender);
    } catch (const sdbus::Error&) {
        throw NotAuthorized("");  // the caller has left the bus
    }
    if (uid == 0 || uid == ::geteuid())
        return;
    using Subject = sdbus::Struct<std::string, std::map<std::string, sdbus::Variant>>;
    const Subject subject{std::string("system-bus-name"),
                          std::map<std::string, sdbus::Variant>{{"name", sdbus::Variant(sender)}}};
    sdbus::Struct<bool, bool, std::map<std::string, std::string>> answer;
    try {
        polkit_->callMethod("CheckAuthorization")
            .onInterface("org.freedesktop.PolicyKit1.Authority")
            .withTimeout(interactive
                             ? std::chrono::duration_cast<std::chrono::microseconds>(kInteractiveTimeout)
                             : std::chrono::duration_cast<std::chrono::microseconds>(kQuietTimeout))
            .withArguments(subject, action, std::map<std::string, std::string>{},
                           interactive ? kAllowUserInteraction : 0u, std::string())
            .storeResultsTo(answer);
    } catch (const sdbus::Error& error) {
        // No polkit, or it failed: nobody said yes.
        throw NotAuthorized("\n(polkit: " + error.getMessage() + ")");
    }
    if (!std::get<0>(answer))
        throw NotAuthorized(
            "\n(polkit: " + WhyRefused(action, interactive, std::get<1>(answer), std::get<2>(answer)) + ")");
}

}  // namespace nvxd

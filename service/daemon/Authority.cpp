#include "Authority.h"

#include <unistd.h>

#include <sdbus-c++/sdbus-c++.h>
#include <chrono>
#include <map>

namespace nvxd {
namespace {

// A person typing a password takes a while; a polkit that does not answer must not hold the
// service for ever.
constexpr auto kInteractiveTimeout = std::chrono::minutes(5);
constexpr auto kQuietTimeout = std::chrono::seconds(25);
constexpr std::uint32_t kAllowUserInteraction = 1;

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

std::string CancellationId(std::uint64_t id) {
    return "nvxd-" + std::to_string(id);
}

}  // namespace

Authority::Authority(sdbus::IConnection& bus)
    : bus_(sdbus::createProxy(bus, "org.freedesktop.DBus", "/org/freedesktop/DBus")),
      polkit_(
          sdbus::createProxy(bus, "org.freedesktop.PolicyKit1", "/org/freedesktop/PolicyKit1/Authority")) {
    bus_->finishRegistration();
    polkit_->finishRegistration();
}

Authority::~Authority() = default;

void Authority::Check(const std::string& sender, const std::string& action, bool interactive,
                      std::function<void(Verdict)> decided) {
    const std::uint64_t id = next_++;
    open_[id] = Question{sender, std::move(decided)};
    bus_->callMethodAsync("GetConnectionUnixUser")
        .onInterface("org.freedesktop.DBus")
        .withArguments(sender)
        .uponReplyInvoke(
            [this, id, sender, action, interactive](const sdbus::Error* error, std::uint32_t uid) {
                if (error)
                    Decide(id, {});  // the caller has left the bus
                else if (uid == 0 || uid == ::geteuid())
                    Decide(id, {true, ""});
                else if (const auto question = open_.find(id);
                         question != open_.end() && !question->second.verdict)
                    AskPolkit(id, sender, action, interactive);  // unless the caller left meanwhile
            });
}

void Authority::AskPolkit(std::uint64_t id, const std::string& sender, const std::string& action,
                          bool interactive) {
    using Subject = sdbus::Struct<std::string, std::map<std::string, sdbus::Variant>>;
    using Answer = sdbus::Struct<bool, bool, std::map<std::string, std::string>>;
    const Subject subject{std::string("system-bus-name"),
                          std::map<std::string, sdbus::Variant>{{"name", sdbus::Variant(sender)}}};
    polkit_->callMethodAsync("CheckAuthorization")
        .onInterface("org.freedesktop.PolicyKit1.Authority")
        .withTimeout(interactive ? std::chrono::duration_cast<std::chrono::microseconds>(kInteractiveTimeout)
                                 : std::chrono::duration_cast<std::chrono::microseconds>(kQuietTimeout))
        .withArguments(subject, action, std::map<std::string, std::string>{},
                       interactive ? kAllowUserInteraction : 0u, CancellationId(id))
        .uponReplyInvoke([this, id, action, interactive](const sdbus::Error* error, Answer answer) {
            // A question the caller withdrew meanwhile is decided already: Decide lets it be.
            if (error)  // no polkit, or it failed: nobody said yes
                Decide(id, {false, "\n(polkit: " + error->getMessage() + ")"});
            else if (std::get<0>(answer))
                Decide(id, {true, ""});
            else
                Decide(id,
                       {false, "\n(polkit: " +
                                   WhyRefused(action, interactive, std::get<1>(answer), std::get<2>(answer)) +
                                   ")"});
        });
}

void Authority::Decide(std::uint64_t id, Verdict verdict) {
    const auto question = open_.find(id);
    if (question == open_.end() || question->second.verdict)
        return;
    question->second.verdict = std::move(verdict);
    Deliver(question->second.sender);
}

// `sender` is a copy: the questions that name it go as their verdicts are handed on.
void Authority::Deliver(std::string sender) {
    for (auto it = open_.begin(); it != open_.end();) {
        if (it->second.sender != sender) {
            ++it;
            continue;
        }
        if (!it->second.verdict)
            return;  // an earlier question is still open: the later ones wait for it
        auto decided = std::move(it->second.decided);
        Verdict verdict = std::move(*it->second.verdict);
        it = open_.erase(it);
        decided(std::move(verdict));
    }
}

void Authority::Forget(const std::string& sender) {
    for (auto& [id, question] : open_) {
        if (question.sender != sender)
            continue;
        // polkit's answer to the withdrawal is not needed; one without the method (an old or
        // stand-in polkit) just keeps asking until its own time-out, which nothing waits for.
        if (!question.verdict)
            polkit_->callMethodAsync("CancelCheckAuthorization")
                .onInterface("org.freedesktop.PolicyKit1.Authority")
                .withArguments(CancellationId(id))
                .uponReplyInvoke([](const sdbus::Error*) {});
        question.verdict = Verdict{false, "\n(the caller left the bus)"};
    }
    Deliver(sender);
}

}  // namespace nvxd

#pragma once
// Who may do what: the caller is known by its unique bus name, and the bus (never the caller)
// tells its uid. Root and the service's own uid are allowed without asking; everyone else is
// asked of polkit per action (CheckAuthorization with the "system-bus-name" subject), which may
// show the caller an authentication dialog when the caller said it can answer one.
//
// Nothing here waits: a person may take minutes over polkit's password window, and neither the
// worker nor any other caller may wait with them. The questions go out on the bus's connection
// and the answers come back on its loop's thread, the only thread that uses this class.
#include <sys/types.h>

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>

namespace sdbus {
class IConnection;
class IProxy;
}  // namespace sdbus

namespace nvxd {

// What was decided for one call: allowed, or the lines that say why not (after the rights
// message; empty when there is nothing to add).
struct Verdict {
    bool allowed = false;
    std::string why;
};

class Authority {
public:
    explicit Authority(sdbus::IConnection& bus);
    ~Authority();

    // Asks whether `sender` may do `action`; `decided` runs once, on the bus's thread, with the
    // verdict. One sender's verdicts come in the order it asked: its calls are worked in the order
    // they came, whichever polkit answers first.
    void Check(const std::string& sender, const std::string& action, bool interactive,
               std::function<void(Verdict)> decided);

    // `sender` has left the bus: its questions are withdrawn (polkit closes its window) and
    // decided at once as refused.
    void Forget(const std::string& sender);

private:
    struct Question {
        std::string sender;
        std::function<void(Verdict)> decided;
        std::optional<Verdict> verdict;  // decided, and waiting for the sender's earlier questions
    };
    void AskPolkit(std::uint64_t id, const std::string& sender, const std::string& action, bool interactive);
    // Gives a question its verdict; one decided already (withdrawn) or gone stays as it is.
    void Decide(std::uint64_t id, Verdict verdict);
    // Hands on `sender`'s verdicts up to its first question still open.
    void Deliver(std::string sender);

    std::unique_ptr<sdbus::IProxy> bus_;
    std::unique_ptr<sdbus::IProxy> polkit_;
    std::map<std::uint64_t, Question> open_;  // in the order asked: by the number polkit knows it by
    std::uint64_t next_ = 1;
};

}  // namespace nvxd

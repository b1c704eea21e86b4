#pragma once
// The previous-instance test (App.PrevInstance) for one user.
#include <string>

#include "nvx/files/UniqueFd.h"

namespace nvx::sys {

// Holds an exclusive lock on a per-user file named after the application for as long as the
// object lives. Locks vanish with the process, so a crash never blocks the next start.
class SingleInstance {
public:
    explicit SingleInstance(const std::string& applicationName);
    ~SingleInstance();
    SingleInstance(const SingleInstance&) = delete;
    SingleInstance& operator=(const SingleInstance&) = delete;

    // True when another live process of this user already holds the lock.
    bool PreviousInstance() const { return previous_; }

private:
    nvx::files::UniqueFd fd_;
    bool previous_ = false;
};

}  // namespace nvx::sys

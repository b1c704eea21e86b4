#pragma once
// The search-and-download engine program as a child process: commands go to its standard input,
// events come back on its standard output, one line each (nvx/synapse/Protocol.h).
#include <sys/types.h>

#include <chrono>
#include <functional>
#include <map>
#include <memory>
#include <string>

#include "nvx/files/UniqueFd.h"
#include "nvx/synapse/Protocol.h"

namespace nvxwin {

class SynapseEngine {
public:
    // Starts `program` with no arguments and this program's environment, with the variables of
    // `setEnvironment` set; an empty pointer and the reason in `error` when it cannot be started.
    // The engine runs in a process group of its own (a terminal's Ctrl-C is this program's to turn
    // into a cancel) and gets SIGTERM when the thread that started it ends: start it from the
    // program's main thread.
    static std::unique_ptr<SynapseEngine> Start(
        const std::string& program, std::string& error,
        const std::map<std::string, std::string>& setEnvironment = {});

    // Closes the engine's input, which ends it, and waits for it a few seconds before killing it.
    ~SynapseEngine();
    SynapseEngine(const SynapseEngine&) = delete;
    SynapseEngine& operator=(const SynapseEngine&) = delete;

    // False when the engine no longer reads its input.
    [[nodiscard]] bool Send(const nvx::synapse::Message& message);

    // Blocks at most `maxWait` until the engine writes something, then hands every whole message
    // that has arrived to `handler` (lines that are not valid messages are dropped). False once the
    // engine's output has ended, after the last messages were handed out.
    bool Poll(std::chrono::milliseconds maxWait,
              const std::function<void(const nvx::synapse::Message&)>& handler);

    pid_t ProcessId() const { return pid_; }

private:
    SynapseEngine(pid_t pid, nvx::files::UniqueFd input, nvx::files::UniqueFd output)
        : pid_(pid), input_(std::move(input)), output_(std::move(output)) {}

    pid_t pid_;
    nvx::files::UniqueFd input_;
    nvx::files::UniqueFd output_;
    bool ended_ = false;
    nvx::synapse::LineReader reader_;
};

}  // namespace nvxwin

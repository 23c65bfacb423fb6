#pragma once

#include <atomic>
#include <chrono>
#include <cstddef>
#include <memory>
#include <string>
#include <vector>

#include "error.h"

namespace tarnwick {

// Bounds on children that nobody waits for, so that a notifier that hangs cannot pile up
// processes and threads in a long-running daemon.
struct DetachedLimits {
    std::size_t max_running = 4;  // further launches are skipped while this many run
    std::chrono::milliseconds kill_after{60000};  // a child still running then is killed
};

// Starts short-lived children through PATH with no standard streams connected; each one is
// waited for by its own detached thread, so finished children never linger as zombies.
class DetachedLauncher {
public:
    explicit DetachedLauncher(DetachedLimits limits = {});

    // Starts `argv` and returns at once: true when it started, false when it could not be started
    // or too many earlier children still run; an error when no waiting thread could be created
    // (the child is then killed and reaped).
    Result<bool> launch(const std::vector<std::string>& argv);

    // Children started by this launcher that have not been reaped yet.
    std::size_t running() const;

private:
    DetachedLimits limits_;
    // Shared with the waiting threads, which may outlive the launcher.
    std::shared_ptr<std::atomic<std::size_t>> running_;
};

}  // namespace tarnwick

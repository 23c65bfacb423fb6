#pragma once

#include <cstdint>
#include <functional>

#include "error.h"
#include "model.h"

namespace tarnwick {

struct DaemonOptions {
    std::uint64_t interval_secs = 30;
    bool critical_only = false;
    std::uint64_t renotify_mins = 15;
};

using SnapshotSource = std::function<Result<Snapshot>()>;

// The watchdog loop: check, notify when the level calls for it, sleep; never returns.
[[noreturn]] void run_daemon(const DaemonOptions& options, const SnapshotSource& take,
                             const Thresholds& t, const EngineEnv& env);

}  // namespace tarnwick

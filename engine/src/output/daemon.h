#pragma once

#include <chrono>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>

#include "error.h"
#include "model.h"
#include "output/daemon_state.h"
#include "pellmark/pressure_watch.h"
#include "platform/notifier.h"

namespace tarnwick {

struct DaemonOptions {
    std::uint64_t interval_secs = 30;
    bool critical_only = false;
    std::uint64_t renotify_mins = 15;
};

using SnapshotSource = std::function<Result<Snapshot>()>;

// Time as the daemon loop sees it, so that tests can run checks without waiting.
class DaemonClock {
public:
    virtual ~DaemonClock() = default;
    // The current monotonic time.
    virtual DaemonState::TimePoint now() = 0;
    // Pauses for `secs` whole seconds (0 does not pause), or less when memory pressure rises:
    // true then.
    virtual bool sleep_secs(std::uint64_t secs) = 0;
};

// Everything one check works with besides its state.
struct DaemonContext {
    SnapshotSource take;
    std::function<Advice(const Snapshot&)> judge;
    Notifier& notifier;
    DaemonClock& clock;
    std::function<void(const std::string&)> log;  // receives whole lines for standard error
    // What the system ended for want of memory since the last check, as a notification; none:
    // not looked for.
    std::function<std::optional<Notification>(const Snapshot&)> ended = {};
};

// One check: take a snapshot, judge it, notify when the level calls for it and log the daemon
// line. A failed snapshot is logged and leaves the state as it was. Returns an error only when a
// notification could not be handed to its waiting thread, which ends the daemon.
std::optional<Error> daemon_check(DaemonState& state, const DaemonSettings& settings,
                                  DaemonContext& context);

// The line the daemon starts with: how it learns of memory pressure.
std::string pressure_watch_line(const procfs::PressureWatch& watch);

// The watchdog loop: check, notify when the level calls for it, sleep for the interval (0 checks
// back to back) or until memory pressure rises (the kernel's pressure trigger, where it has
// one), whichever comes first. Runs for ever; returns only with an error that must end the
// program.
Error run_daemon(const DaemonOptions& options, const SnapshotSource& take, const Thresholds& t,
                 const EngineEnv& env);

}  // namespace tarnwick

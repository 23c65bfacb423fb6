#pragma once

#include <chrono>
#include <cstdint>
#include <optional>

#include "model.h"

namespace tarnwick {

// The daemon's notification settings, from the command line.
struct DaemonSettings {
    bool critical_only = false;
    std::uint64_t renotify_secs = 15 * 60;
};

// Renotify minutes as seconds, saturating instead of wrapping for absurd values.
std::uint64_t renotify_secs_from_mins(std::uint64_t mins);

// What the daemon remembers between checks.
struct DaemonState {
    using TimePoint = std::chrono::steady_clock::time_point;
    Level last_level = Level::Ok;
    std::optional<TimePoint> last_notified;
};

// The outcome of one successful check: whether to notify, and the state for the next check.
struct DaemonStep {
    bool notify = false;
    DaemonState next;
};

// Decides one successful check at `now` whose judgement is `level`. Rising to a notifying level
// notifies at once; staying at one notifies again only after the renotify interval; falling below
// the threshold forgets the last notification, so the next rise notifies at once.
DaemonStep daemon_step(const DaemonState& state, const DaemonSettings& settings, Level level,
                       DaemonState::TimePoint now);

}  // namespace tarnwick

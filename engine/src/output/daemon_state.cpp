/*
 * Decides when the daemon notifies, without side effects: daemon_step reads the old state and
 * returns the next one, which the caller must store for the following check.
 */
#include "output/daemon_state.h"

namespace tarnwick {

std::uint64_t renotify_secs_from_mins(std::uint64_t mins) {
    constexpr std::uint64_t kSecsPerMin = 60;
    // Dividing first avoids the overflow that multiplying could cause; 15 minutes give 900.
    return mins > UINT64_MAX / kSecsPerMin ? UINT64_MAX : mins * kSecsPerMin;
}

namespace {

// Whole seconds from `from` to `to`; a clock that went backwards counts as none.
std::uint64_t whole_secs_between(DaemonState::TimePoint from, DaemonState::TimePoint to) {
    if (to <= from) return 0;
    // Truncates, so 899.9 s count as 899 and a 900 s interval is not yet over.
    return static_cast<std::uint64_t>(
        std::chrono::duration_cast<std::chrono::seconds>(to - from).count());
}

}  // namespace

DaemonStep daemon_step(const DaemonState& state, const DaemonSettings& settings, Level level,
                       DaemonState::TimePoint now) {
    const Level threshold = settings.critical_only ? Level::Critical : Level::Warn;
    const bool notifying_level = level >= threshold;
    bool notify = false;
    // A rise ignores the interval: Warn to Critical notifies even seconds after the last
    // notification.
    if (level > state.last_level) {
        notify = notifying_level;
    } else {
        notify = notifying_level &&
                 (!state.last_notified ||
                  whole_secs_between(*state.last_notified, now) >= settings.renotify_secs);
    }
    DaemonStep step{notify, state};
    if (notify) step.next.last_notified = now;
    step.next.last_level = level;
    if (!notifying_level) step.next.last_notified.reset();
    return step;
}

}  // namespace tarnwick

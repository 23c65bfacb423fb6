/*
 * Drives the daemon's decision to notify with made-up times, so no test has to sleep. A helper
 * passes levels and times through daemon_step, carries each returned state into the next call and
 * writes one letter per check, which lets a table compare whole sequences. A second test covers
 * the conversion from minutes to seconds at the edge of 64 bits.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "output/daemon_state.h"

namespace tarnwick {
namespace {

using std::chrono::milliseconds;

struct Check {
    Level level;
    long long at_ms;  // since the first check
};

// Runs the checks through the decision and writes "N" for a notifying check and "-" otherwise.
std::string notifications(const DaemonSettings& settings, const std::vector<Check>& checks) {
    const DaemonState::TimePoint start{std::chrono::hours(1000)};
    DaemonState state;
    std::string out;
    for (const Check& c : checks) {
        const DaemonStep step =
            daemon_step(state, settings, c.level, start + milliseconds(c.at_ms));
        out += step.notify ? 'N' : '-';
        // The level is remembered even when a check stays silent; without that, a later rise could
        // not be told from an unchanged level.
        EXPECT_EQ(step.next.last_level, c.level);
        state = step.next;
    }
    return out;
}

TEST(DaemonState, NotifiesOnRiseRenotifiesAfterIntervalAndClearsBelowThreshold) {
    constexpr Level O = Level::Ok, W = Level::Warn, C = Level::Critical;
    // One minute in milliseconds, the unit of at_ms. DaemonSettings counts in seconds, so 15 * 60
    // there equals 15 * kMin here.
    constexpr long long kMin = 60'000;
    const DaemonSettings usual{false, 15 * 60};
    const DaemonSettings critical_only{true, 15 * 60};
    struct Row {
        const char* name;
        DaemonSettings settings;
        std::vector<Check> checks;
        const char* expected;
    };
    // Each notification restarts the interval: after the one at 15 min, the check at 29 min is
    // only 14 min later and stays silent, while 30 min notifies. With critical_only a Warn acts
    // like Ok and clears the timer, so Critical at 2 min notifies again. In whole seconds 59,999
    // ms is 59, still below 60.
    const std::vector<Row> rows = {
        {"critical only: Warn, Critical, Critical within 15 min, Ok, Critical",
         critical_only,
         {{W, 0}, {C, 1 * kMin}, {C, 2 * kMin}, {O, 3 * kMin}, {C, 4 * kMin}},
         "-N--N"},
        {"critical only: Warn never notifies nor starts the timer",
         critical_only,
         {{W, 0}, {W, 20 * kMin}, {C, 21 * kMin}},
         "--N"},
        {"critical only: a fall to Warn clears the timer",
         critical_only,
         {{C, 0}, {W, 1 * kMin}, {C, 2 * kMin}},
         "N-N"},
        {"unchanged Warn renotifies once the interval has passed",
         usual,
         {{W, 0}, {W, 1 * kMin}, {W, 15 * kMin}, {W, 29 * kMin}, {W, 30 * kMin}},
         "N-N-N"},
        {"elapsed time counts in whole seconds",
         DaemonSettings{false, 60},
         {{W, 0}, {W, 59'999}, {W, 60'000}},
         "N-N"},
        {"a rise from Warn to Critical notifies at once", usual, {{W, 0}, {C, 10'000}}, "NN"},
        {"a fall from Critical to Warn waits for the interval",
         usual,
         {{C, 0}, {W, 1 * kMin}, {W, 14 * kMin}, {W, 15 * kMin}},
         "N--N"},
        {"a fall from Critical to Warn after the interval notifies",
         usual,
         {{C, 0}, {W, 15 * kMin}},
         "NN"},
        {"falling to Ok clears the timer, so the next rise notifies",
         usual,
         {{W, 0}, {O, 1'000}, {W, 2'000}},
         "N-N"},
        {"Ok never notifies", usual, {{O, 0}, {O, 100 * kMin}}, "--"},
        {"renotify 0 notifies at every notifying check",
         DaemonSettings{false, 0},
         {{W, 0}, {W, 0}, {C, 0}, {C, 0}, {O, 0}},
         "NNNN-"},
        {"a clock that stands still never renotifies", usual, {{C, 0}, {C, 0}, {C, 0}}, "N--"},
    };
    for (const Row& r : rows) EXPECT_EQ(notifications(r.settings, r.checks), r.expected) << r.name;
}

TEST(DaemonState, RenotifyMinutesSaturate) {
    EXPECT_EQ(renotify_secs_from_mins(0), 0u);
    EXPECT_EQ(renotify_secs_from_mins(15), 900u);
    // UINT64_MAX / 60 is the largest number of minutes whose seconds fit in 64 bits. One more
    // would wrap to a small interval, so the result stops at UINT64_MAX.
    EXPECT_EQ(renotify_secs_from_mins(UINT64_MAX / 60), (UINT64_MAX / 60) * 60);
    EXPECT_EQ(renotify_secs_from_mins(UINT64_MAX / 60 + 1), UINT64_MAX);
}

}  // namespace
}  // namespace tarnwick

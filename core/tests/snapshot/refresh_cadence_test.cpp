/*
 * Checks the choice between a full engine run and a cheaper system-only one. The choice depends on
 * the time since the last full run and on signs that somebody is looking or memory is in trouble.
 * A separate static rule decides when to escalate at once.
 */
#include <gtest/gtest.h>

#include "snapshot/refresh_cadence.h"
#include "tests/support/test_time.h"

namespace tarnwick {
namespace {

using testing::at;

TEST(RefreshCadence, SystemOnlyWhileCalmAndUnwatched) {
    struct Row {
        const char* name;
        CadenceInputs in;
        RefreshScope expected;
    };
    // Only the two times are set, in seconds, so every other field keeps its default, which has to
    // mean calm.
    const auto calm = [](double now, double lastFull) {
        CadenceInputs in;
        in.now = at(now);
        in.lastFullAt = at(lastFull);
        return in;
    };
    // The inputs are taken by value, so each row changes one condition on its own copy.
    const auto with = [](CadenceInputs in, auto change) {
        change(in);
        return in;
    };
    // The period is closed at its end: 59.9 seconds still gives systemOnly, while 160 - 100 = 60
    // gives full. With the clock set back the age is 50 - 100 = -50, which a plain "less than 60"
    // test would take for recent.
    const std::vector<Row> rows = {
        {"calm, last full 5 s ago", calm(105, 100), RefreshScope::systemOnly},
        {"calm, last full 59.9 s ago", calm(159.9, 100), RefreshScope::systemOnly},
        {"calm, last full 60 s ago", calm(160, 100), RefreshScope::full},
        {"calm, last full long ago", calm(4000, 100), RefreshScope::full},
        {"no full inventory yet", with(calm(0, 0), [](auto& in) { in.lastFullAt.reset(); }),
         RefreshScope::full},
        {"clock set back", calm(50, 100), RefreshScope::full},
        {"level warn", with(calm(105, 100), [](auto& in) { in.level = StallLevel::warn; }),
         RefreshScope::full},
        {"level critical", with(calm(105, 100), [](auto& in) { in.level = StallLevel::critical; }),
         RefreshScope::full},
        {"pressure trigger fired",
         with(calm(105, 100), [](auto& in) { in.pressureTriggered = true; }), RefreshScope::full},
        {"a window or the menu is open",
         with(calm(105, 100), [](auto& in) { in.somethingOpen = true; }), RefreshScope::full},
        {"a group is growing", with(calm(105, 100), [](auto& in) { in.growthWatching = true; }),
         RefreshScope::full},
    };
    const RefreshCadence cadence;
    for (const auto& row : rows) {
        EXPECT_EQ(cadence.next(row.in), row.expected) << row.name;
    }
    // The period is the cadence's own (tests of the application may shorten it).
    EXPECT_EQ(RefreshCadence(10).next(calm(110, 100)), RefreshScope::full);
    // The argument is a period in seconds, so an age of 9 is still within it.
    EXPECT_EQ(RefreshCadence(10).next(calm(109, 100)), RefreshScope::systemOnly);
}

// Either condition is enough alone, so a kill escalates even while the level is ok.
TEST(RefreshCadence, ALevelAboveOkOrAnOutOfMemoryKillEscalatesAtOnce) {
    EXPECT_FALSE(RefreshCadence::escalates(StallLevel::ok, false));
    EXPECT_TRUE(RefreshCadence::escalates(StallLevel::warn, false));
    EXPECT_TRUE(RefreshCadence::escalates(StallLevel::critical, false));
    EXPECT_TRUE(RefreshCadence::escalates(StallLevel::ok, true));
}

}  // namespace
}  // namespace tarnwick

/*
 * Feeds a StallLedger readings at chosen seconds and checks how incidents open, gather peaks and
 * actions, close, get pruned and are summed up. Most of the work hangs on ingest: it opens and
 * closes the incident, measures actions recorded earlier and drops old entries, so calls are made
 * in time order and the public fields are inspected between them. The retention and summary tests
 * write incidents and actions straight into those fields instead. Expected recoveries, medians and
 * freed amounts follow from the offsets and sizes chosen in each test.
 */
#include <gtest/gtest.h>

#include "ledger/stall_ledger.h"
#include "tests/support/test_time.h"

namespace tarnwick {
namespace {

using namespace std::chrono_literals;

using testing::at;
// The ledger keeps its times as plain numbers, so what is compared with start, end or okSince goes
// through here, while the ledger's methods take at(seconds).
double stored(double seconds) { return secondsSince2001(at(seconds)); }

// A freePct left out is nullopt, not 0: such a reading says nothing about free memory and must
// leave the incident's minimum as it was.
LedgerReading reading(double ramMB, double swapMB = 0, double swapPct = 0,
                      std::optional<double> freePct = {}) {
    return {ramMB, swapMB, swapPct, freePct};
}

constexpr double kDay = 86'400;

TEST(StallLedger, IncidentClosesAfterSixtySecondsOfOk) {
    StallLedger ledger;
    // The first ok run goes from 5 to 64, and the warn at 70 breaks it. The wait starts over at
    // 75, and 135 - 75 = 60 s is just enough to close.
    const std::vector<std::pair<double, StallLevel>> readings = {
        {0, StallLevel::warn},  {5, StallLevel::ok},
        {64, StallLevel::ok},  // 59 s of ok: still open
        {70, StallLevel::warn}, {75, StallLevel::ok},
        {135, StallLevel::ok},  // 60 s of ok: closed
    };
    for (const auto& [seconds, level] : readings) {
        ledger.ingest(level, reading(1000), at(seconds));
        // Looked at in the middle of the sequence: okSince is the start of the ok run, 5, not the
        // latest ok reading.
        if (seconds == 64) {
            ASSERT_TRUE(ledger.active);
            EXPECT_EQ(ledger.okSince, stored(5));
        }
    }
    ASSERT_EQ(ledger.incidents.size(), 1u);
    EXPECT_FALSE(ledger.active);
    EXPECT_FALSE(ledger.okSince);
    EXPECT_EQ(ledger.incidents[0].start, stored(0));
    // The incident ends when health returned, at 75, not at 135 when the wait was over. With no
    // actions taken, recovery runs from the start: 75 - 0.
    EXPECT_EQ(ledger.incidents[0].end, stored(75));
    EXPECT_EQ(ledger.incidents[0].recoverySeconds(), 75);
}

TEST(StallLedger, TracksPeaksAndBreaksTheHealthyRun) {
    StallLedger ledger;
    ledger.ingest(StallLevel::ok, reading(1000), at(0));
    EXPECT_FALSE(ledger.active);
    ledger.ingest(StallLevel::warn, reading(1000, 100, 40), at(1));
    ASSERT_TRUE(ledger.active);
    // No reading has carried a free percentage yet, so there is no minimum, rather than a minimum
    // of 0.
    EXPECT_EQ(ledger.active->minimumPressureFreePct, std::nullopt);
    ledger.ingest(StallLevel::critical, reading(1000, 100, 80, 20), at(2));
    ledger.ingest(StallLevel::warn, reading(1000, 100, 60, 30), at(3));
    ledger.ingest(StallLevel::warn, reading(1000, 100, 60),
                  at(4));  // no free percentage: minimum unchanged
    // Each extreme is kept on its own: the 80 outlasts the later 60s, and the lowest free
    // percentage, 20, outlasts the later 30.
    EXPECT_EQ(ledger.active->peakLevel, StallLevel::critical);
    EXPECT_EQ(ledger.active->peakSwapPct, 80);
    EXPECT_EQ(ledger.active->minimumPressureFreePct, 20);
    // Ok readings still raise the peaks.
    ledger.ingest(StallLevel::ok, reading(1000, 100, 90, 10), at(10));
    EXPECT_EQ(ledger.active->peakSwapPct, 90);
    EXPECT_EQ(ledger.active->minimumPressureFreePct, 10);
    EXPECT_EQ(ledger.active->peakLevel, StallLevel::critical);
    // A failed refresh breaks the healthy run: the wait starts again from the next ok.
    ledger.markUnknown();
    // The run begun at 10 no longer counts. At 71 only 31 s have passed since 40, so the incident
    // stays open; counted from 10 it would have been 61 s and closed. At 100 the full 60 s are
    // reached, and the end is 40.
    ledger.ingest(StallLevel::ok, reading(1000), at(40));
    ledger.ingest(StallLevel::ok, reading(1000), at(71));
    EXPECT_TRUE(ledger.active);
    ledger.ingest(StallLevel::ok, reading(1000), at(100));
    ASSERT_EQ(ledger.incidents.size(), 1u);
    EXPECT_EQ(ledger.incidents[0].end, stored(40));
}

TEST(StallLedger, RecordsAndMeasuresActions) {
    StallLedger ledger;
    ActionCause cause{ActionCause::Trigger::autopilot, std::nullopt, std::nullopt, "none", "none"};
    // Outside an incident: only in the ledger's own list.
    ledger.recordAction(at(0), "Quit Slack", "menu", {977}, 640, reading(9000, 1000), std::nullopt);
    ledger.ingest(StallLevel::warn, reading(9000, 1000), at(1));
    ASSERT_TRUE(ledger.active);
    EXPECT_TRUE(ledger.active->actions.empty());
    ASSERT_EQ(ledger.actions.size(), 1u);
    // Memory held is RAM plus swap: 9000 + 1000. This is the baseline that a later reading is
    // compared with.
    EXPECT_EQ(ledger.actions[0].heldAtActionMB, 10000);
    EXPECT_FALSE(ledger.actions[0].measuredFreedMB);  // 1 s old

    const auto& recorded =
        ledger.recordAction(at(20), "Close one-off browser profile x", "autopilot", {5, 6}, 800,
                            reading(9000, 1000), cause);
    EXPECT_EQ(recorded.cause, cause);
    ASSERT_EQ(ledger.active->actions.size(), 1u);
    // The action is kept twice, in the ledger's list and in the open incident. The copies are
    // separate, so a measurement has to reach both.
    EXPECT_EQ(ledger.active->actions[0], ledger.actions[1]);

    ledger.ingest(StallLevel::warn, reading(8500, 1000), at(29));  // 9 s after the second action
    // The first action is now 29 s old, and 10000 - (8500 + 1000) = 500 MB were freed since.
    EXPECT_EQ(ledger.actions[0].measuredFreedMB, 500);
    EXPECT_FALSE(ledger.actions[1].measuredFreedMB);
    EXPECT_FALSE(ledger.active->actions[0].measuredFreedMB);
    ledger.ingest(StallLevel::warn, reading(8000, 700), at(30));  // 10 s: measured, both copies
    EXPECT_EQ(ledger.actions[0].measuredFreedMB, 500);            // measured once, never again
    // Compared with this action's own baseline: 10000 - (8000 + 700) = 1300.
    EXPECT_EQ(ledger.actions[1].measuredFreedMB, 1300);
    EXPECT_EQ(ledger.active->actions[0].measuredFreedMB, 1300);

    // More memory held afterwards: nothing was freed, never a negative amount.
    ledger.recordAction(at(40), "Stop worker", "dashboard", {7}, 100, reading(8000, 700),
                        std::nullopt);
    ledger.ingest(StallLevel::warn, reading(9000, 900), at(60));
    // Held memory went from 8700 to 9900, a difference of -1200, which is recorded as 0. The 0
    // still marks the action as measured, unlike nullopt.
    EXPECT_EQ(ledger.actions[2].measuredFreedMB, 0);
    // The sum covers the incident's own actions, 1300 + 0. The 500 of the first action stays out,
    // because that one was taken before the incident opened.
    EXPECT_EQ(ledger.active->measuredFreedMB(), 1300);
    // Recovery counts from the first action of the incident.
    ledger.ingest(StallLevel::ok, reading(1), at(70));
    ledger.ingest(StallLevel::ok, reading(1), at(130));
    ASSERT_EQ(ledger.incidents.size(), 1u);
    // Health began at 70 and the incident's first action was at 20, so recovery is 50 s, not the
    // 69 s since the start at 1.
    EXPECT_EQ(ledger.incidents[0].recoverySeconds(), 50);
}

TEST(StallLedger, KeepsNinetyDays) {
    // Dates are set as stored numbers, so that they may lie far outside the clock's range.
    const double now = 200 * kDay;
    const double nowStored = stored(now);
    // Takes start and end as stored numbers already; passing them through stored() again would
    // shift them.
    const auto closed = [](double start, std::optional<double> end) {
        StallIncident i;
        i.id = Uuid::random();
        i.start = start;
        i.end = end;
        return i;
    };
    StallLedger ledger;
    ledger.incidents = {
        closed(nowStored - 100 * kDay, nowStored - 91 * kDay),  // ended 91 days ago: dropped
        closed(nowStored - 100 * kDay, nowStored - 89 * kDay),  // ended 89 days ago: kept
        closed(nowStored - 91 * kDay, std::nullopt),  // no end, started 91 days ago: dropped
        closed(nowStored - 90 * kDay, nowStored - 90 * kDay),  // exactly 90 days: kept
        closed(-1e300, 1e300),                                 // ends far in the future: kept
        closed(-1e300, -1e300),                                // far in the past: dropped
    };
    ledger.active = closed(-1e300, std::nullopt);  // the open incident is never pruned
    for (double when : {nowStored - 91 * kDay, nowStored - 89 * kDay, -1e300, 1e300}) {
        LedgerAction a;
        a.at = when;
        ledger.actions.push_back(a);
    }
    ledger.active->actions = ledger.actions;
    // Pruning happens as part of ingest. The warn level keeps the open incident open, so nothing
    // is added to the closed list that is counted next.
    ledger.ingest(StallLevel::warn, reading(1), at(now));
    ASSERT_EQ(ledger.incidents.size(), 3u);
    EXPECT_EQ(ledger.incidents[0].end, nowStored - 89 * kDay);
    EXPECT_EQ(ledger.incidents[1].end, nowStored - 90 * kDay);
    EXPECT_EQ(ledger.incidents[2].end, 1e300);
    ASSERT_EQ(ledger.actions.size(), 2u);
    EXPECT_EQ(ledger.actions[0].at, nowStored - 89 * kDay);
    EXPECT_EQ(ledger.actions[1].at, 1e300);
    // The ledger's own list went from four actions to two, but those inside the open incident are
    // left whole, however old.
    EXPECT_EQ(ledger.active->actions.size(), 4u);
}

TEST(StallLedger, Summary) {
    const auto incident = [](double start, std::optional<double> end,
                             std::vector<LedgerAction> actions = {}) {
        StallIncident i;
        i.id = Uuid::random();
        i.start = stored(start);
        if (end) i.end = stored(*end);
        i.actions = std::move(actions);
        return i;
    };
    // A nullopt for freed stands for an action not measured yet.
    const auto action = [](double when, std::optional<double> freed) {
        LedgerAction a;
        a.id = Uuid::random();
        a.at = stored(when);
        a.measuredFreedMB = freed;
        return a;
    };
    const double now = 30 * kDay;

    StallLedger empty;
    const auto none = empty.summary(at(now), 7);
    EXPECT_EQ(none.stallsCaught, 0);
    EXPECT_FALSE(none.medianRecoverySeconds);

    StallLedger ledger;
    const auto early = action(now - 8 * kDay + 10, 100);  // before the window
    const auto inside = action(now - 6 * kDay + 10, 200);
    const auto unmeasured = action(now - 6 * kDay + 20, std::nullopt);
    ledger.incidents = {
        incident(now - 20 * kDay, now - 20 * kDay + 5),          // outside the window
        incident(now - 8 * kDay, now - 8 * kDay + 50, {early}),  // before the cutoff; recovery 40 s
        incident(now - 6 * kDay, now - 6 * kDay + 40, {inside, unmeasured}),  // recovery 30 s
        incident(now - 5 * kDay, now - 5 * kDay + 90),                        // recovery 90 s
    };
    ledger.active = incident(now - 60, std::nullopt);
    const auto loose = action(now - 2 * kDay, 999);  // taken while all was ok
    ledger.actions = {early, inside, unmeasured, loose};

    auto s = ledger.summary(at(now), 7);
    EXPECT_EQ(s.stallsCaught, 3);
    // Counts actions of the incidents in the window, inside and unmeasured. The loose one is
    // recent enough but belongs to no incident, so neither it nor its 999 MB is counted.
    EXPECT_EQ(s.actionsTaken, 2);
    EXPECT_EQ(s.measuredFreedMB, 200);
    // An even count takes the mean of the middle two: (30 + 90) / 2. The open incident has no
    // recovery to add.
    EXPECT_EQ(s.medianRecoverySeconds, 60);
    ASSERT_EQ(s.latestIncidents.size(), 3u);
    EXPECT_EQ(s.latestIncidents[0], *ledger.active);  // the open incident is the newest
    EXPECT_EQ(s.latestIncidents[1].start, stored(now - 5 * kDay));
    // Unlike the counts, this list comes from all of the ledger's actions, so the loose one and
    // the one from before the window both appear.
    ASSERT_EQ(s.latestActions.size(), 4u);
    EXPECT_EQ(s.latestActions[0], loose);
    EXPECT_EQ(s.latestActions[3], early);

    // An odd count takes the middle value; the window reaches back further with more days.
    s = ledger.summary(at(now), 9);
    // Nine days bring in the incident of eight days ago with its action, so the recoveries are 30,
    // 40 and 90.
    EXPECT_EQ(s.stallsCaught, 4);
    EXPECT_EQ(s.medianRecoverySeconds, 40);
    EXPECT_EQ(s.actionsTaken, 3);
}

TEST(StallLedger, LatestListsAreCapped) {
    StallLedger ledger;
    for (int i = 0; i < 8; ++i) {
        StallIncident incident;
        incident.start = stored(i);
        incident.end = stored(i + 1);
        ledger.incidents.push_back(incident);
    }
    for (int i = 0; i < 60; ++i)
        ledger.recordAction(at(i), "a" + std::to_string(i), "menu", {}, 0, reading(0), {});
    ledger.recordAction(at(59), "same moment, recorded last", "menu", {}, 0, reading(0), {});
    const auto s = ledger.summary(at(100), 7);
    ASSERT_EQ(s.latestIncidents.size(), 5u);
    EXPECT_EQ(s.latestIncidents[0].start, stored(7));
    EXPECT_EQ(s.latestIncidents[4].start, stored(3));
    // Of 61 actions 50 are listed: the one recorded last, then a59 down to a11. Where two have the
    // same time, the later recorded comes first.
    ASSERT_EQ(s.latestActions.size(), 50u);
    EXPECT_EQ(s.latestActions[0].label, "same moment, recorded last");
    EXPECT_EQ(s.latestActions[1].label, "a59");
    EXPECT_EQ(s.latestActions[49].label, "a11");
}

}  // namespace
}  // namespace tarnwick

/*
 * Checks how averageByMinute folds a list of refreshes into one row per minute, with averages,
 * extremes and a limited number of groups. Each case builds its rows with refresh, passes them in
 * and compares the first minute and the number of minutes. Where a case has groups, sumOf confirms
 * that their averages still add up to the used memory.
 */
#include "history/history_minutes.h"

#include <gtest/gtest.h>

#include <numeric>

namespace tarnwick {
namespace {

constexpr std::int64_t kOther = 99;

// A single refresh is its own highest and lowest, so each extreme starts equal to its value. The
// cases write a group as id, MB and 0, and that last figure is overwritten here with the MB.
HistoryRow refresh(HistorySeconds at, double used, std::vector<HistoryRow::Group> groups,
                   StallLevel level = StallLevel::ok, std::optional<double> freePct = 40) {
    HistoryRow r;
    r.at = at;
    r.ramUsedMB = r.ramUsedMaxMB = used;
    r.ramTotalMB = 16000;
    r.swapUsedMB = r.swapUsedMaxMB = used / 10;
    r.swapTotalMB = 2000;
    r.pressureFreePct = r.pressureFreeMinPct = freePct;
    r.load1m = r.load1mMax = used / 1000;
    r.level = level;
    for (auto& g : groups) g.maxMB = g.mb;
    r.groups = std::move(groups);
    return r;
}

double sumOf(const HistoryRow& r) {
    return std::accumulate(r.groups.begin(), r.groups.end(), 0.0,
                           [](double s, const HistoryRow::Group& g) { return s + g.mb; });
}

TEST(HistoryMinutes, AveragesEachMinuteAndKeepsItsExtremes) {
    struct Case {
        const char* what;
        std::vector<HistoryRow> rows;
        std::size_t keep;
        std::vector<HistoryRow::Group> groups;  // of the first minute
        double used, usedMax;
        StallLevel level;
        std::optional<double> freePct, freeMin;
        std::size_t minutes;
    };
    // In the first case group 2 averages (0 + 1000) / 2 = 500; dividing by its one appearance
    // would break the total of 3500. In the second, groups 2 and 3 average 500 and 600 and join
    // the 400 of everything else, giving 1500. The peak is taken over the joined sum of each
    // refresh, 1000 + 500 and 1200 + 300, so it is 1500 and not the 2700 of separate peaks.
    const std::vector<Case> cases = {
        {"a group missing from a refresh counts as nothing there",
         {refresh(600, 3000, {{1, 2000, 0}, {kOther, 1000, 0}}),
          refresh(605, 4000, {{1, 2000, 0}, {2, 1000, 0}, {kOther, 1000, 0}})},
         16,
         {{1, 2000, 2000}, {2, 500, 1000}, {kOther, 1000, 1000}},
         3500,
         4000,
         StallLevel::ok,
         40,
         40,
         1},
        {"groups beyond the kept ones join everything else, with their peak",
         {refresh(600, 3000, {{1, 1500, 0}, {2, 1000, 0}, {kOther, 500, 0}}),
          refresh(630, 3000, {{1, 1500, 0}, {3, 1200, 0}, {kOther, 300, 0}})},
         1,
         {{1, 1500, 1500}, {kOther, 1500, 1500}},
         3000,
         3000,
         StallLevel::ok,
         40,
         40,
         1},
        {"the worst level and the lowest free percentage; absent figures stay out",
         {refresh(600, 3000, {}, StallLevel::warn, 30),
          refresh(610, 3000, {}, StallLevel::critical, std::nullopt),
          refresh(620, 3000, {}, StallLevel::ok, 50)},
         16,
         {},
         3000,
         3000,
         StallLevel::critical,
         40,
         30,
         1},
        {"each minute by itself, named by its start; times before 1970 too",
         {refresh(-5, 1000, {}), refresh(59, 2000, {}), refresh(60, 3000, {})},
         16,
         {},
         1000,
         1000,
         StallLevel::ok,
         40,
         40,
         3},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const auto minutes = averageByMinute(c.rows, c.keep, kOther);
        ASSERT_EQ(minutes.size(), c.minutes);
        const HistoryRow& m = minutes[0];
        // Minutes are rounded down, not towards zero: -5 belongs to the minute starting at -60,
        // while 59 belongs to 0.
        EXPECT_EQ(m.at, c.rows[0].at < 0 ? -60 : 600);
        EXPECT_EQ(m.spanSeconds, 60);
        EXPECT_EQ(m.groups, c.groups);
        EXPECT_DOUBLE_EQ(m.ramUsedMB, c.used);
        EXPECT_DOUBLE_EQ(m.ramUsedMaxMB, c.usedMax);
        EXPECT_EQ(m.level, c.level);
        // A refresh without a figure is left out of the divisor too: 30, nothing and 50 average
        // 40.
        EXPECT_EQ(m.pressureFreePct, c.freePct);
        EXPECT_EQ(m.pressureFreeMinPct, c.freeMin);
        // Cases without groups have used memory but nothing to add up, so the sum would not match.
        if (!c.groups.empty()) {
            EXPECT_DOUBLE_EQ(sumOf(m), c.used);  // still adds up
        }
    }
}

}  // namespace
}  // namespace tarnwick

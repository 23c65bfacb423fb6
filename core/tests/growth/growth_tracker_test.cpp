/*
 * Checks the tracker that finds groups whose memory keeps growing. Each record call adds one
 * sample per group and ages the groups it does not mention; growing then fits a line through each
 * remaining history and reports those that pass the limits on span, growth and fit. Histories live
 * in the tracker between calls, so the order and times of the recordings matter and the cases
 * start from a fresh tracker. The last part covers the text of a reading and the pause between
 * notifications.
 */
#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <optional>

#include "growth/growth_tracker.h"
#include "tests/support/test_time.h"

namespace tarnwick {
namespace {

using namespace std::chrono_literals;

using testing::at;

// The limits in order: a window of 1800 s, a span of at least 300 s, growth of at least 500 MB,
// and a fit of at least 0.6.
GrowthTracker appTracker() { return GrowthTracker(1800, 300, 500, 0.6); }

TEST(GrowthTracker, FitsOneGroup) {
    struct Row {
        const char* name;
        std::vector<std::pair<double, double>> samples;  // seconds from start, MB
        std::optional<GrowthReading> reading;            // read at the last sample's time
    };
    // Growth is the fitted slope times the span: 600 MB in 300 s is 2 MB/s, or 120 MB per minute.
    // Both limits are inclusive, so 300 s and 500 MB pass where 299 s and 499 MB do not. In the
    // window row, the sample at 0 is too old at 2100; the other three rise by 0.4 MB/s over 1100
    // s, which is 440 MB and too little.
    const std::vector<Row> rows = {
        {"steady 600 MB over 5 min",
         {{0, 100}, {150, 400}, {300, 700}},
         GrowthReading{"g", 600, 5, 120}},
        {"same growth over 299 s", {{0, 100}, {150, 400}, {299, 700}}, std::nullopt},
        {"499 MB over 10 min", {{0, 1000}, {600, 1499}}, std::nullopt},
        {"500 MB over 10 min", {{0, 1000}, {600, 1500}}, GrowthReading{"g", 500, 10, 50}},
        {"flat", {{0, 800}, {200, 800}, {400, 800}}, std::nullopt},
        {"falling", {{0, 1800}, {200, 1500}, {400, 1200}}, std::nullopt},
        {"noisy rise explaining too little",
         {{0, 4500},
          {60, 3590},
          {120, 4680},
          {180, 3770},
          {240, 4860},
          {300, 3950},
          {360, 5040},
          {420, 4130},
          {480, 5220}},
         std::nullopt},
        {"one sample", {{0, 1000}}, std::nullopt},
        {"older than the window does not count",
         {{0, 10}, {1000, 1000}, {2000, 1400}, {2100, 1440}},
         std::nullopt},
    };
    for (const auto& row : rows) {
        GrowthTracker tracker = appTracker();
        for (const auto& [seconds, mb] : row.samples) tracker.record({{"g", mb}}, at(seconds));
        const auto readings = tracker.growing(at(row.samples.back().first));
        if (!row.reading) {
            EXPECT_TRUE(readings.empty()) << row.name;
            continue;
        }
        // Stops the test before readings[0] could be read from an empty list.
        ASSERT_EQ(readings.size(), 1u) << row.name;
        EXPECT_EQ(readings[0].id, row.reading->id);
        EXPECT_NEAR(readings[0].deltaMB, row.reading->deltaMB, 1e-6) << row.name;
        EXPECT_NEAR(readings[0].minutes, row.reading->minutes, 1e-9) << row.name;
        EXPECT_NEAR(readings[0].mbPerMinute, row.reading->mbPerMinute, 1e-6) << row.name;
    }
}

TEST(GrowthTracker, NoisyRiseIsBelowTheFitThreshold) {
    // Values swing by less than half, so no sample restarts the history. The same series passes
    // once the required fit is loose enough, so it is the R² test that holds it back above.
    GrowthTracker loose(1800, 300, 500, 0.0);
    const std::vector<std::pair<double, double>> samples = {{0, 4500},   {60, 3590},  {120, 4680},
                                                            {180, 3770}, {240, 4860}, {300, 3950},
                                                            {360, 5040}, {420, 4130}, {480, 5220}};
    for (const auto& [seconds, mb] : samples) loose.record({{"g", mb}}, at(seconds));
    const auto readings = loose.growing(at(480));
    ASSERT_EQ(readings.size(), 1u);
    // The fitted slope is 90 MB per minute over 8 minutes, hence 720 MB. The line explains about
    // 0.18 of the variance, well under the 0.6 of the normal tracker.
    EXPECT_NEAR(readings[0].deltaMB, 720, 1e-6);
}

TEST(GrowthTracker, HistoriesRestartMissAndAge) {
    GrowthTracker tracker = appTracker();
    tracker.record({{"g", 2000}}, at(0));
    // 900 is less than half of 2000, which counts as a restart: the old sample is discarded and
    // the new one begins the history.
    tracker.record({{"g", 900}}, at(5));
    ASSERT_EQ(tracker.histories().at("g").samples.size(), 1u);
    EXPECT_EQ(tracker.histories().at("g").samples[0].value, 900);
    // Exactly half is no restart.
    tracker.record({{"g", 450}}, at(10));
    EXPECT_EQ(tracker.histories().at("g").samples.size(), 2u);

    // Growing steadily, then missing once: no reading until recorded again.
    GrowthTracker t2 = appTracker();
    for (int i = 0; i <= 6; ++i) t2.record({{"g", 100.0 + 100 * i}}, at(60 * i));
    ASSERT_EQ(t2.growing(at(360)).size(), 1u);
    // A recording without "g" still counts as a miss for it. The group is then held back from the
    // readings, but its samples are kept for when it returns.
    t2.record({{"other", 5}}, at(365));
    EXPECT_TRUE(t2.growing(at(365)).empty());
    EXPECT_EQ(t2.histories().at("g").misses, 1);
    t2.record({{"g", 800}}, at(420));
    EXPECT_EQ(t2.growing(at(420)).size(), 1u);

    // Forgotten once absent from the recordings for a minute (twelve at the five-second
    // refresh), not before.
    for (int i = 1; i <= 11; ++i) t2.record({}, at(420 + i));
    EXPECT_TRUE(t2.histories().contains("g"));
    t2.record({}, at(500));
    EXPECT_FALSE(t2.histories().contains("g"));

    // Samples older than the window are dropped when recording.
    GrowthTracker t3 = appTracker();
    t3.record({{"g", 1}}, at(0));
    // A sample exactly as old as the window stays. Half a second later the one from 0 is dropped,
    // so the count remains two although a third was recorded.
    t3.record({{"g", 1}}, at(1800));
    EXPECT_EQ(t3.histories().at("g").samples.size(), 2u);
    t3.record({{"g", 1}}, at(1800.5));
    EXPECT_EQ(t3.histories().at("g").samples.size(), 2u);
}

// The tray records the consumers every 5 s while someone looks or memory is tight, and every 60 s
// while all is calm: the same real growth must give the same verdict at either cadence.
TEST(GrowthTracker, SameVerdictsAtFiveAndSixtySecondCadences) {
    struct Row {
        const char* name;
        double until;                                     // seconds of recordings, from 0
        std::function<std::optional<double>(double)> mb;  // none: the group is absent then
        std::optional<double> mbPerMinute;                // none: not reported at `until`
        double fitFrom = 0;                               // where the reported span starts
    };
    // The halving row falls from about 4300 to 1000 at 300 s, so its span starts there and is
    // exactly 5 minutes at the end. In the two-minute absence the group is forgotten and begins
    // again at 420, which leaves 180 s, too short to report. During the 30 s absence the
    // five-second cadence misses some samples, while at sixty seconds no recording falls inside
    // the gap.
    const std::vector<Row> rows = {
        {"2 MB/s for 6 min", 360, [](double t) { return 100 + 2 * t; }, 120},
        {"1.5 MB/s for 10 min", 600, [](double t) { return 3000 + 1.5 * t; }, 90},
        {"1 MB/s for 6 min: 360 MB, below 500", 360, [](double t) { return 100 + t; },
         std::nullopt},
        {"2 MB/s for 4 min: span below 5 min", 240, [](double t) { return 100 + 2 * t; },
         std::nullopt},
        {"flat", 900, [](double) { return 800.0; }, std::nullopt},
        {"halved at 5 min, then growing 2 MB/s from there", 600,
         [](double t) { return t < 300 ? 4000 + t : 1000 + 2 * (t - 300); }, 120, 300},
        {"away for two minutes starts over", 600,
         [](double t) -> std::optional<double> {
             if (t > 300 && t < 420) return std::nullopt;
             return 100 + 2 * t;
         },
         std::nullopt},
        {"away for 30 s is no restart", 480,
         [](double t) -> std::optional<double> {
             if (t > 300 && t < 330) return std::nullopt;
             return 100 + 2 * t;
         },
         120},
    };
    for (const double cadence : {5.0, 60.0}) {
        for (const auto& row : rows) {
            GrowthTracker tracker = appTracker();
            // Times and steps are whole numbers, which doubles add without error, so the last
            // recording lands exactly on until.
            for (double t = 0; t <= row.until; t += cadence) {
                std::map<std::string, double> values;
                // An absent group is left out of the map rather than stored as zero, which would
                // look like a drop and restart the history. The map is recorded even when empty,
                // so that the miss is noticed.
                if (auto mb = row.mb(t)) values["g"] = *mb;
                tracker.record(values, at(t));
            }
            const auto readings = tracker.growing(at(row.until));
            const std::string where = std::string(row.name) + " every " +
                                      std::to_string(static_cast<int>(cadence)) + " s";
            if (!row.mbPerMinute) {
                EXPECT_TRUE(readings.empty()) << where;
                continue;
            }
            ASSERT_EQ(readings.size(), 1u) << where;
            EXPECT_NEAR(readings[0].mbPerMinute, *row.mbPerMinute, 1e-6) << where;
            EXPECT_NEAR(readings[0].minutes, (row.until - row.fitFrom) / 60, 1e-9) << where;
        }
    }
}

TEST(GrowthTracker, FastestFirst) {
    GrowthTracker tracker = appTracker();
    // Both groups pass the limits, with 600 and 2500 MB in five minutes, so the order is what is
    // tested.
    for (int i = 0; i <= 5; ++i)
        tracker.record({{"slow", 100.0 + 120 * i}, {"fast", 100.0 + 500 * i}}, at(60 * i));
    const auto readings = tracker.growing(at(300));
    ASSERT_EQ(readings.size(), 2u);
    EXPECT_EQ(readings[0].id, "fast");
    EXPECT_EQ(readings[1].id, "slow");
}

TEST(GrowthTracker, Describe) {
    // Minutes round to the nearest whole number with halves going up, so 14.5 gives 15 and 0.2
    // gives 0. Sizes switch to GB at a raw 1024, which leaves 1023.6 as "1024 MB".
    const std::vector<std::pair<GrowthReading, std::string>> rows = {
        {{"g", 600, 5, 120}, "grew 600 MB in 5 min"},
        {{"g", 1536, 29.6, 1}, "grew 1.5 GB in 30 min"},
        {{"g", 1024, 14.5, 1}, "grew 1.0 GB in 15 min"},
        {{"g", 1023.6, 2.4, 1}, "grew 1024 MB in 2 min"},
        {{"g", 500.4, 0.2, 1}, "grew 500 MB in 0 min"},
    };
    for (const auto& [reading, text] : rows) EXPECT_EQ(GrowthTracker::describe(reading), text);
}

TEST(GrowthTracker, ShouldNotify) {
    // A group without an entry may notify at once, and a pause of exactly 1800 s is enough. An
    // entry in the future, as after a clock change, holds the notification back. For
    // WallTime::min() a plain subtraction from now can overflow the duration, so the comparison
    // must not depend on it.
    const WallTime now = at(10'000);
    const std::map<std::string, WallTime> last = {{"recent", now - 1799s},
                                                  {"due", now - 1800s},
                                                  {"future", now + 60s},
                                                  {"ancient", WallTime::min()}};
    const std::vector<std::pair<const char*, bool>> rows = {
        {"never", true}, {"recent", false}, {"due", true}, {"future", false}, {"ancient", true}};
    for (const auto& [id, expected] : rows)
        EXPECT_EQ(GrowthTracker::shouldNotify(id, now, last, 1800), expected) << id;
}

// Growth of exactly the threshold is growth, whatever the span: the fit's rounding of
// 500 * k / k must not drop it.
TEST(GrowthTracker, GrowthOfExactlyTheThresholdCountsForEverySpan) {
    // Failing spans are collected so that one message gives their number and the first of them,
    // instead of up to 301 separate failures.
    std::vector<int> missed;
    for (int span = 300; span <= 600; ++span) {
        GrowthTracker tracker = appTracker();
        tracker.record({{"g", 1000}}, at(0));
        tracker.record({{"g", 1500}}, at(span));
        if (tracker.growing(at(span)).empty()) missed.push_back(span);
    }
    EXPECT_TRUE(missed.empty()) << missed.size() << " of 301 spans missed, first "
                                << (missed.empty() ? 0 : missed.front()) << " s";
    GrowthTracker below = appTracker();
    below.record({{"g", 1000}}, at(0));
    // Sets the upper limit for the rounding allowance: growth of 499.99 MB must still be rejected,
    // so the allowance has to stay below 0.01 MB.
    below.record({{"g", 1499.99}}, at(400));
    EXPECT_TRUE(below.growing(at(400)).empty()) << "a hundredth of a MB short stays short";
}

}  // namespace
}  // namespace tarnwick

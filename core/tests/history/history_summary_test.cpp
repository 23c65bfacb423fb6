/*
 * Checks how recorded memory history becomes a paragraph of English and how a live snapshot
 * becomes one stored sample. Small builders turn moments, given as seconds before one fixed now,
 * into a range of points and events, and the clock passed in keeps expected times free of the
 * machine's time zone. The summary cases compare whole paragraphs, so a change in wording,
 * rounding or sentence order fails them. The sample test covers the step before that: which
 * consumers keep a group of their own and what goes into the remainder.
 */
#include "history/history_summary.h"

#include <gtest/gtest.h>

#include "history/history_sample.h"
#include "tests/support/consumer_fixture.h"

namespace tarnwick {
namespace {

constexpr HistorySeconds kSummaryNow = 1'780'000'000;  // 20:26:40 UTC

// The clock of these tests: UTC, days as "d<number>".
HistoryClock utcClock() {
    HistoryClock c;
    // Five characters and the terminator fit the buffer. For a stall 1400 s before now, t % 86400
    // is 72200, which gives 20:03.
    c.time = [](HistorySeconds t) {
        char text[8];
        std::snprintf(text, sizeof text, "%02d:%02d", static_cast<int>(t % 86400 / 3600),
                      static_cast<int>(t % 3600 / 60));
        return std::string(text);
    };
    // Now falls on d20601, so two days earlier is d20599. sameDay divides by the same 86400, so
    // both agree on where midnight lies.
    c.day = [](HistorySeconds t) { return "d" + std::to_string(t / 86400); };
    c.sameDay = [](HistorySeconds a, HistorySeconds b) { return a / 86400 == b / 86400; };
    return c;
}

// One recorded point, placed by its distance back from now. A group missing from the first moment
// counts as nothing there, as the node case shows.
struct Moment {
    HistorySeconds ago;
    float usedMB;
    std::vector<std::pair<std::string, float>> groups;
};

// Flattens the moments into the range's layout: the group values of all points share one array,
// and a point stores the index of its first value. Points keep the order given, so the cases list
// the oldest moment first.
HistoryRange momentsRange(const std::vector<Moment>& moments,
                          std::vector<HistoryEvent> events = {}) {
    HistoryRange r;
    for (const auto& m : moments) {
        HistoryPoint p;
        p.at = kSummaryNow - m.ago;
        p.ramUsedMB = m.usedMB;
        // Has to be taken before the loop below adds this point's values. In the rising case the
        // three points start at 0, 3 and 5.
        p.firstValue = static_cast<std::uint32_t>(r.values.size());
        for (const auto& [name, mb] : m.groups) {
            // Keys take the same form that the sample test below expects from historySampleOf,
            // such as "Google Chrome|" and "other".
            const std::string key = name == "Everything else" ? "other" : name + "|";
            r.values.push_back({r.groupIndex({key, name, ConsumerKind::app}), mb});
        }
        r.points.push_back(p);
    }
    r.events = std::move(events);
    return r;
}

// Without a length endAt stays unset, which the summary words as a stall still going. The key is
// built from ago, so stalls in one range need different values to have different keys.
HistoryEvent stall(HistorySeconds ago, std::optional<HistorySeconds> lasted) {
    HistoryEvent e;
    e.key = "stall" + std::to_string(ago);
    e.kind = HistoryEventKind::stall;
    e.at = kSummaryNow - ago;
    if (lasted) e.endAt = e.at + *lasted;
    e.label = "Warn";
    return e;
}

// The kind's number is part of the key, so events of different kinds at the same moment still
// differ.
HistoryEvent event(HistoryEventKind kind, HistorySeconds ago) {
    HistoryEvent e;
    e.key = std::to_string(static_cast<int>(kind)) + "-" + std::to_string(ago);
    e.kind = kind;
    e.at = kSummaryNow - ago;
    return e;
}

TEST(HistorySummary, SaysWhatThePictureShowsInOneParagraph) {
    // Sizes are divided by 1024: 9318 MB reads as 9.1 GB and 12698 MB as 12.4 GB. Google Chrome
    // gains 2150 MB, or 2.1 GB, which beats the remainder's 1130 MB.
    const std::vector<Moment> rising = {
        {3000, 9318, {{"Google Chrome", 3000}, {"Slack", 1200}, {"Everything else", 5118}}},
        {1500, 11000, {{"Google Chrome", 4000}, {"Slack", 1100}}},
        {0, 12698, {{"Google Chrome", 5150}, {"Slack", 1300}, {"Everything else", 6248}}}};
    struct Case {
        const char* what;
        HistoryRange range;
        HistorySpan span;
        std::string sentence;
    };
    // The stretch is measured back from now. Where Slack goes from 100 to 900 MB, the 100 MB row
    // is 7200 s old and outside the hour, so Slack counts as flat. The single point of the last
    // row is 90000 s old, past the day's 86400. The leak event in the month row gets no sentence.
    const std::vector<Case> cases = {
        {"the example: a rise, the group that grew most and one stall",
         momentsRange(rising, {stall(1400, 180)}), HistorySpan::hour,
         "Over the last hour memory use rose from 9.1 GB to 12.4 GB. Google Chrome grew most, by "
         "2.1 GB. "
         "One stall, 3 minutes, at 20:03."},
        {"a fall; nothing grew; no stall",
         momentsRange({{600, 12698, {{"Slack", 1300}}}, {0, 9318, {{"Slack", 1350}}}}),
         HistorySpan::hour,
         "Over the last hour memory use fell from 12.4 GB to 9.1 GB. Nothing grew by more than 100 "
         "MB. "
         "No stalls."},
        {"the same size to a tenth; a group that appeared grew from nothing",
         momentsRange({{80000, 9300, {}}, {0, 9330, {{"node", 900}}}}), HistorySpan::day,
         "Over the last 24 hours memory use stayed at about 9.1 GB. node grew most, by 900 MB. No "
         "stalls."},
        {"one row only", momentsRange({{10, 500, {}}}), HistorySpan::hour,
         "Over the last hour memory use was 500 MB. Nothing grew by more than 100 MB. No stalls."},
        {"rows outside the stretch are not told",
         momentsRange({{7200, 2000, {{"Slack", 100}}},
                       {60, 3000, {{"Slack", 900}}},
                       {0, 3000, {{"Slack", 900}}}}),
         HistorySpan::hour,
         "Over the last hour memory use stayed at about 2.9 GB. Nothing grew by more than 100 MB. "
         "No stalls."},
        {"several stalls: the longest, on another day; actions and kills counted",
         momentsRange(rising,
                      {stall(5 * 86400, 600), stall(2 * 86400, 3 * 3600), stall(3600, 60),
                       event(HistoryEventKind::action, 86400), event(HistoryEventKind::action, 60),
                       event(HistoryEventKind::oomKill, 120), event(HistoryEventKind::leak, 100)}),
         HistorySpan::month,
         "Over the last 30 days memory use rose from 9.1 GB to 12.4 GB. Google Chrome grew most, "
         "by 2.1 GB. "
         "3 stalls; the longest, 3 hours, on d20599 at 20:26. 2 actions were taken to free memory. "
         "One program was ended by the system for want of memory."},
        {"a stall that has not ended", momentsRange(rising, {stall(300, std::nullopt)}),
         HistorySpan::hour,
         "Over the last hour memory use rose from 9.1 GB to 12.4 GB. Google Chrome grew most, by "
         "2.1 GB. "
         "One stall, still going, since 20:21."},
        {"nothing recorded", momentsRange({{90000, 5000, {}}}), HistorySpan::day,
         "No memory history was recorded in the last 24 hours."},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(historySummary(c.range, c.span, kSummaryNow, utcClock()), c.sentence);
    }
}

TEST(HistorySummary, DurationsInWords) {
    // 150 s is 2.5 minutes and rounds up to 3. Minutes serve until 90 of them, hours until 48,
    // then days. A negative length reads like a very short one.
    const std::vector<std::pair<double, std::string>> cases = {
        {0, "under a minute"},   {59, "under a minute"}, {60, "1 minute"},  {150, "3 minutes"},
        {89 * 60, "89 minutes"}, {90 * 60, "1.5 hours"}, {7200, "2 hours"}, {47 * 3600, "47 hours"},
        {48 * 3600, "2 days"},   {-5, "under a minute"},
    };
    for (const auto& [seconds, words] : cases) EXPECT_EQ(durationWords(seconds), words) << seconds;
}

TEST(HistorySample, KeepsTheLargestGroupsAndFoldsTheRestSoTheyAddUpToTheUsedMemory) {
    using testing::consumer;
    EngineSnapshot s;
    s.ram_total_mb = 16384;
    s.ram_used_mb = 10000;
    s.compressed_mb = 1000;
    s.swap_used_mb = 300;
    s.pressure_free_pct = 38;
    s.load_1m = 2.5;
    s.advice.level = "Warn";
    s.consumers = std::vector<EngineConsumer>{
        consumer("Google Chrome", "browser", 4000, {1}), consumer("Slack", "app", 1000, {2}),
        consumer("claude", "agent_session", 600, {3}, std::nullopt, std::nullopt, 3),
        consumer("claude", "agent_session", 400, {4}, std::nullopt, std::nullopt, 4),
        consumer("node", "app", 300, {5})};
    // Samples are kept to the whole second, so the extra 900 ms drop off.
    const auto sample =
        historySampleOf(s, WallClock::from_time_t(kSummaryNow) + std::chrono::milliseconds(900), 2);
    EXPECT_EQ(sample.at, kSummaryNow);
    EXPECT_EQ(sample.level, StallLevel::warn);
    EXPECT_EQ(sample.compressedMB, 1000);
    EXPECT_EQ(sample.pressureFreePct, 38);
    // Compressed memory comes off first: 10000 - 1000 leaves 9000. The two claude entries merge
    // into one group of 1000, which wins second place in a tie with Slack. The remainder of 4000
    // holds Slack, node and 2700 MB that no consumer claims.
    const std::vector<HistoryGroupValue> expected = {
        {"Google Chrome|", "Google Chrome", ConsumerKind::browser, 4000},
        {"agent_sessions", "Claude Code", ConsumerKind::agentSession, 1000},
        {"other", "Everything else", ConsumerKind::other, 4000}};  // 9000 minus the two
    EXPECT_EQ(sample.groups, expected);

    // Groups that claim more than the memory are scaled down together, as on the memory bar.
    s.ram_used_mb = 4000;
    // With no compressed size nothing is taken off, so 6300 MB of claims must fit into 4000.
    // Chrome gets 4000 * 4000 / 6300, about 2540 MB, and the remainder takes the other 1460.
    s.compressed_mb.reset();
    const auto scaled = historySampleOf(s, WallClock::from_time_t(kSummaryNow), 1);
    ASSERT_EQ(scaled.groups.size(), 2u);
    EXPECT_DOUBLE_EQ(scaled.groups[0].mb, 4000 * 4000 / 6300.0);
    EXPECT_DOUBLE_EQ(scaled.groups[0].mb + scaled.groups[1].mb, 4000);
}

}  // namespace
}  // namespace tarnwick

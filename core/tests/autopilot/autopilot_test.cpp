/*
 * Checks how a stored autopilot mode is read, how engine advice becomes candidates keyed by their
 * pids, and which candidates are then asked about or closed. Data runs from the advice through
 * eligibleActions and candidates to decide, which weighs the mode and stall level against per-key
 * action times, per-key snoozes and one pause for everything. The pid key ties these steps
 * together, since the action and snooze maps are looked up by it.
 */
#include <gtest/gtest.h>

#include "autopilot/autopilot_mode.h"
#include "autopilot/autopilot_policy.h"

namespace tarnwick {
namespace {

using namespace std::chrono_literals;
using AutopilotPolicy::Candidate;
using AutopilotPolicy::Decision;

// A fixed instant lets the boundary rows below sit exactly on a limit, which a running clock would
// not allow.
const WallTime kNow = fromSecondsSince2001(700'000'000);

TEST(AutopilotMode, TextsAndMigration) {
    EXPECT_EQ(storedText(AutopilotMode::askFirst), "askFirst");
    EXPECT_EQ(title(AutopilotMode::askFirst), "Ask first");
    EXPECT_EQ(title(AutopilotMode::off), "Off");
    EXPECT_EQ(title(AutopilotMode::automatic), "Automatic");
    // Each listed mode must survive a round trip through its stored text, or a saved choice would
    // be lost on the next read.
    for (AutopilotMode mode : kAllAutopilotModes)
        EXPECT_EQ(parseAutopilotMode(storedText(mode)), mode);

    struct Row {
        // Empty when no mode was stored, which is a different case from an empty or unknown text,
        // though all three fall back on the legacy flag.
        std::optional<std::string_view> stored;
        bool legacy;
        AutopilotMode mode;
    };
    // A recognised text wins over the legacy flag. Otherwise true becomes automatic and false
    // becomes off. Matching is case sensitive, so "AskFirst" with the flag set gives automatic,
    // not askFirst.
    const std::vector<Row> rows = {
        {"askFirst", false, AutopilotMode::askFirst},
        {"askFirst", true, AutopilotMode::askFirst},
        {"off", true, AutopilotMode::off},
        {"automatic", false, AutopilotMode::automatic},
        {"AskFirst", true, AutopilotMode::automatic},
        {"Automatic", false, AutopilotMode::off},
        {"", true, AutopilotMode::automatic},
        {std::nullopt, false, AutopilotMode::off},
        {std::nullopt, true, AutopilotMode::automatic},
    };
    for (const auto& row : rows) {
        EXPECT_EQ(migrateAutopilotMode(row.stored, row.legacy), row.mode)
            << row.stored.value_or("(none)") << row.legacy;
    }
}

// The key sorts the pids, so the same set listed in another order finds the same action time and
// snooze.
TEST(AutopilotPolicy, PidSetKey) {
    EXPECT_EQ(AutopilotPolicy::pidSetKey({900, 812}), "812,900");
    EXPECT_EQ(AutopilotPolicy::pidSetKey({}), "");
    EXPECT_EQ(AutopilotPolicy::pidSetKey({5}), "5");
    // The sort is numeric, with 2 before 10, and repeats stay in the key, so {10, 10} and {10}
    // have different keys.
    EXPECT_EQ(AutopilotPolicy::pidSetKey({10, -3, 10, 2}), "-3,2,10,10");
    // The lowest int is written as a subtraction because 2147483648 does not fit an int. A sort
    // that compared by subtracting would overflow on this pair.
    EXPECT_EQ(AutopilotPolicy::pidSetKey({2147483647, -2147483647 - 1}), "-2147483648,2147483647");
}

TEST(AutopilotPolicy, CandidatesFromTheAdvice) {
    EngineAdvice advice;
    advice.actions.resize(4);
    advice.actions[0].pids = {900, 812};
    advice.actions[0].auto_safe = true;
    advice.actions[1].pids = {3};
    advice.actions[1].kind = "guide";
    advice.actions[2].pids = {};
    advice.actions[3].pids = {7};
    advice.actions[3].kind = "quit";
    // Action 1 drops out for its kind "guide" and action 2 for having no pids. Action 3 stays
    // although it is not marked auto_safe: that flag is only carried into the candidate, and
    // decide acts on it.
    const auto eligible = AutopilotPolicy::eligibleActions(advice);
    ASSERT_EQ(eligible.size(), 2u);
    EXPECT_EQ(AutopilotPolicy::candidates(eligible),
              (std::vector<Candidate>{{"812,900", true}, {"7", false}}));
}

TEST(AutopilotPolicy, Decide) {
    const std::vector<Candidate> one = {{"812,900", true}};
    using Map = std::map<std::string, WallTime>;
    struct Row {
        const char* name;
        AutopilotMode mode;
        StallLevel level;
        std::vector<Candidate> candidates;
        // When each key was last acted on; an entry holds back only its own key.
        Map last;
        // When each key's snooze ends.
        Map snoozed;
        // End of a pause that covers all keys; empty means no pause.
        std::optional<WallTime> paused;
        std::vector<Decision> expected;
    };
    // The mode picks ask or close, and any level above ok is enough. An action blocks its key for
    // 300 s: 299 s ago still blocks, 300 s ago does not, and a time in the future blocks as well.
    // Subtracting WallTime::min() from kNow would overflow, so that row needs a comparison that
    // avoids it. Snoozes and pauses are over at the very instant they name. In the last row "1" is
    // not safe and "2" was just acted on, which leaves both "3" entries, each with its own
    // decision.
    const std::vector<Row> rows = {
        {"ok level, ask first", AutopilotMode::askFirst, StallLevel::ok, one, {}, {}, {}, {}},
        {"ok level, automatic", AutopilotMode::automatic, StallLevel::ok, one, {}, {}, {}, {}},
        {"off at critical", AutopilotMode::off, StallLevel::critical, one, {}, {}, {}, {}},
        {"ask at warn",
         AutopilotMode::askFirst,
         StallLevel::warn,
         one,
         {},
         {},
         {},
         {Decision::ask("812,900")}},
        {"close at critical",
         AutopilotMode::automatic,
         StallLevel::critical,
         one,
         {},
         {},
         {},
         {Decision::close("812,900")}},
        {"acted 4 min 59 s ago",
         AutopilotMode::askFirst,
         StallLevel::warn,
         one,
         {{"812,900", kNow - 299s}},
         {},
         {},
         {}},
        {"acted 5 min ago",
         AutopilotMode::askFirst,
         StallLevel::warn,
         one,
         {{"812,900", kNow - 300s}},
         {},
         {},
         {Decision::ask("812,900")}},
        {"acted in the future",
         AutopilotMode::askFirst,
         StallLevel::warn,
         one,
         {{"812,900", kNow + 3600s}},
         {},
         {},
         {}},
        {"acted long ago",
         AutopilotMode::askFirst,
         StallLevel::warn,
         one,
         {{"812,900", WallTime::min()}},
         {},
         {},
         {Decision::ask("812,900")}},
        {"other key acted",
         AutopilotMode::askFirst,
         StallLevel::warn,
         one,
         {{"812", kNow}},
         {},
         {},
         {Decision::ask("812,900")}},
        {"snoozed until later",
         AutopilotMode::automatic,
         StallLevel::warn,
         one,
         {},
         {{"812,900", kNow + 1s}},
         {},
         {}},
        {"snooze ends now",
         AutopilotMode::automatic,
         StallLevel::warn,
         one,
         {},
         {{"812,900", kNow}},
         {},
         {Decision::close("812,900")}},
        {"paused until later",
         AutopilotMode::automatic,
         StallLevel::critical,
         one,
         {},
         {},
         kNow + 1s,
         {}},
        {"pause a second ago",
         AutopilotMode::automatic,
         StallLevel::critical,
         one,
         {},
         {},
         kNow - 1s,
         {Decision::close("812,900")}},
        {"pause ends now",
         AutopilotMode::automatic,
         StallLevel::critical,
         one,
         {},
         {},
         kNow,
         {Decision::close("812,900")}},
        {"not safe",
         AutopilotMode::automatic,
         StallLevel::critical,
         {{"1", false}},
         {},
         {},
         {},
         {}},
        {"empty key", AutopilotMode::automatic, StallLevel::critical, {{"", true}}, {}, {}, {}, {}},
        {"order kept, repeats decided each",
         AutopilotMode::askFirst,
         StallLevel::warn,
         {{"3", true}, {"1", false}, {"2", true}, {"3", true}},
         {{"2", kNow}},
         {},
         {},
         {Decision::ask("3"), Decision::ask("3")}},
    };
    for (const auto& row : rows) {
        EXPECT_EQ(AutopilotPolicy::decide(row.mode, row.level, row.candidates, row.last,
                                          row.snoozed, row.paused, kNow),
                  row.expected)
            << row.name;
    }
}

}  // namespace
}  // namespace tarnwick

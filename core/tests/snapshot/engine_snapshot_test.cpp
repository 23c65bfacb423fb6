/*
 * Checks the small rules attached to the snapshot's data types: how a consumer gets its identity,
 * when an agent session counts as busy, when an action ends processes, how errors read, and the
 * fallback thresholds. The last test merges two snapshots, taking the figures from a light run and
 * the inventory from an earlier full one. The tests build their values directly, with no JSON
 * involved.
 */
#include <gtest/gtest.h>

#include "snapshot/engine_error.h"
#include "snapshot/engine_snapshot.h"
#include "tests/support/consumer_fixture.h"

namespace tarnwick {
namespace {

// Builds rows as (name, kind, pids, profile, root pid, detail).
EngineConsumer consumer(std::string name, std::string kind, std::vector<std::int32_t> pids,
                        std::optional<std::string> profile = std::nullopt,
                        std::optional<std::int32_t> rootPid = std::nullopt,
                        std::optional<std::string> detail = std::nullopt) {
    // The shared helper takes detail before the root pid, the reverse of this wrapper, so the last
    // two arguments swap places here.
    return testing::consumer(std::move(name), std::move(kind), 0, std::move(pids),
                             std::move(profile), std::move(detail), rootPid);
}

// An agent session is identified by its name and root pid, then by its first pid if there is no
// root, then by 0. With pids 812 and 900 the id ends in 812, but a root pid of 700 replaces that.
// Other kinds use the profile and ignore pids, so Slack with root 977 is just "Slack|", and an
// absent profile gives the same id as an empty one.
TEST(EngineConsumer, IdAcrossSnapshots) {
    const std::vector<std::pair<EngineConsumer, std::string>> rows = {
        {consumer("claude", "agent_session", {812, 900}), "claude|812"},
        {consumer("claude", "agent_session", {812, 900}, std::nullopt, 700), "claude|700"},
        {consumer("claude", "agent_session", {}), "claude|0"},
        {consumer("claude", "agent_session", {-5}), "claude|-5"},
        // A profile does not enter an agent session's identity.
        {consumer("claude", "agent_session", {3}, "Work", 9), "claude|9"},
        {consumer("Chrome", "browser", {1, 2}, "Default"), "Chrome|Default"},
        {consumer("Chrome", "browser", {1, 2}), "Chrome|"},
        {consumer("Slack", "app", {977}, std::nullopt, 977), "Slack|"},
        {consumer("Chrome", "one_off_profile", {4}, ""), "Chrome|"},
    };
    for (const auto& [c, id] : rows) EXPECT_EQ(c.id(), id) << c.name;
}

TEST(EngineConsumer, BusyAgentSession) {
    const std::vector<std::tuple<std::string, std::optional<std::string>, bool>> rows = {
        {"agent_session", "claude \u00B7 busy \u00B7 ~/src", true},
        {"agent_session", "claude \u00B7 busy", true},
        {"agent_session", " \u00B7 busy", true},
        {"agent_session", "busy", false},
        {"agent_session", "claude \u00B7 idle", false},
        {"agent_session", "claude \u00B7 busy now", false},
        {"agent_session", "claude \u00B7 Busy", false},
        {"agent_session", "claude - busy", false},
        {"agent_session", "claude \u00B7 \u00B7 busy", false},
        {"agent_session", std::nullopt, false},
        {"agent", "claude \u00B7 busy", false},
    };
    for (const auto& [kind, detail, busy] : rows) {
        EXPECT_EQ(
            consumer("claude", kind, {1}, std::nullopt, std::nullopt, detail).isBusyAgentSession(),
            busy)
            << kind << " " << detail.value_or("(none)");
    }
}

TEST(EngineAction, EndsProcessesOnlyWithPidsAndNotAsGuide) {
    // A new action has no kind, and the first expectation relies on that: pids alone are enough
    // unless the kind is guide.
    EngineAction a;
    a.pids = {4};
    EXPECT_TRUE(a.endsProcesses());
    a.kind = "quit";
    EXPECT_TRUE(a.endsProcesses());
    a.kind = "guide";
    EXPECT_FALSE(a.endsProcesses());
    a.kind = std::nullopt;
    a.pids.clear();
    EXPECT_FALSE(a.endsProcesses());
}

// An empty message also drops the colon, so the text never ends in a dangling separator. The text
// for notFound is fixed and names the three places an engine can come from.
TEST(EngineError, Descriptions) {
    EXPECT_EQ(EngineError::executionFailed("boom").description(), "Engine failed to run: boom");
    EXPECT_EQ(EngineError::executionFailed("").description(), "Engine failed to run");
    // A time-out reads as a failed run in the store's text (the tray says more, by its kind).
    EXPECT_EQ(EngineError::timedOut("no answer within 30 seconds").description(),
              "Engine failed to run: no answer within 30 seconds");
    EXPECT_EQ(EngineError::decodeFailed("advice is missing").description(),
              "Engine returned unparseable JSON: advice is missing");
    EXPECT_EQ(EngineError::notFound().description(),
              "Expected an embedded engine, a path from TARNWICK_ENGINE, or tarnwick on PATH.");
}

TEST(EngineThresholds, FallbackScale) {
    // Swap, load and compressor figures get worse as they rise, but free memory gets worse as it
    // falls. That is why its warning value of 35 lies above its critical value of 15.
    const auto t = EngineThresholds::fallback();
    EXPECT_EQ(std::vector<double>({t.swap_warn_pct, t.swap_crit_pct, t.load_warn_per_core,
                                   t.load_crit_per_core, t.pressure_warn_free_pct,
                                   t.pressure_crit_free_pct, t.compressor_warn_mb}),
              std::vector<double>({75, 85, 4, 10, 35, 15, 4096}));
}

}  // namespace
}  // namespace tarnwick

namespace tarnwick {
namespace {

// A system-only snapshot shown with the last full one's consumers: every figure from the new
// run, every consumer, action and start time from the full one.
TEST(EngineSnapshot, SystemOnlyTakesTheInventoryOfTheLastFullOne) {
    // The two snapshots differ in their figures, headline and lists, so each expectation below
    // shows which side a value came from.
    EngineSnapshot full;
    full.ram_used_mb = 9000;
    full.swap_pct = 10;
    full.pressure_free_pct = 40;
    // The values are level, headline, reasons, actions and breakdown, in that order.
    full.advice = {"Ok", "Memory healthy, swap 10%", {}, {EngineAction{}}, {{"cc1plus: 1.2 GB"}}};
    full.advice.actions[0].label = "Quit cc1plus";
    full.advice.actions[0].pids = {41};
    full.consumers = {consumer("cc1plus", "app", {41})};
    full.process_starts = StartTimes{{41, 7000}};

    EngineSnapshot light;
    light.ram_used_mb = 9500;
    light.swap_pct = 12.5;
    light.pressure_free_pct = 37;
    light.load_1m = 1.5;
    // No actions and no breakdown here, so the merged ones can only come from the full snapshot.
    light.advice = {"Ok", "Memory healthy, swap 13%", {"a reason"}, {}, std::nullopt};
    light.inventory = false;

    const EngineSnapshot merged = withInventoryOf(light, full);
    // The light snapshot says false, but the merged one carries an inventory again and must say
    // so.
    EXPECT_TRUE(merged.inventory);
    EXPECT_EQ(merged.ram_used_mb, 9500);
    EXPECT_EQ(merged.swap_pct, 12.5);
    EXPECT_EQ(merged.pressure_free_pct, 37);
    EXPECT_EQ(merged.load_1m, 1.5);
    EXPECT_EQ(merged.advice.level, "Ok");
    EXPECT_EQ(merged.advice.headline, "Memory healthy, swap 13%");
    EXPECT_EQ(merged.advice.reasons, std::vector<std::string>{"a reason"});
    EXPECT_EQ(merged.consumers, full.consumers);
    EXPECT_EQ(merged.advice.actions, full.advice.actions);
    EXPECT_EQ(merged.advice.breakdown, full.advice.breakdown);
    // Start times are looked up by pid. Pid 41 belongs to the consumer and the action taken over,
    // so its start time of 7000 has to come along with them.
    EXPECT_EQ(merged.startTimesOf({41}), (StartTimes{{41, 7000}}));
}

}  // namespace
}  // namespace tarnwick

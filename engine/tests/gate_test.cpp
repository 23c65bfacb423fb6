/*
 * Checks how a snapshot and its advice become a gate status of 0, 1 or 2 and a line of text. The
 * table drives gate_status directly, while the second test goes through run_gate with an injected
 * source, so sampling errors are covered too.
 */
#include <gtest/gtest.h>

#include "output/gate.h"

namespace tarnwick {
namespace {

TEST(Gate, StatusTable) {
    struct Row {
        const char* what;
        Level level;
        double swap_pct;
        double load;
        std::optional<std::uint8_t> free_pct;
        int status;
    };
    // Status 2 needs both the Critical level and an extreme figure. With 8 cores a load of 24 is 3
    // per core, so that Critical row stays at 1, while 80 is 10 per core and gives 2. A Warn row
    // stays at 1 however bad its figures are.
    const Row rows[] = {
        {"ok", Level::Ok, 0.0, 1.0, 80, 0},
        {"warn", Level::Warn, 50.0, 1.0, 30, 1},
        {"critical, swap 90, load 3 per core, 20% free", Level::Critical, 90.0, 24.0, 20, 1},
        {"critical with 12% free", Level::Critical, 10.0, 1.0, 12, 2},
        {"critical with swap at 95", Level::Critical, 95.0, 1.0, 30, 2},
        {"critical with load 10 per core", Level::Critical, 0.0, 80.0, {}, 2},
        {"warn with load 10 per core", Level::Warn, 0.0, 80.0, {}, 1},
        {"warn with 12% free stays warn", Level::Warn, 0.0, 1.0, 12, 1},
        {"warn with swap at 99 is still 1", Level::Warn, 99.0, 1.0, {}, 1},
    };
    const Thresholds t;
    for (const auto& r : rows) {
        Snapshot s;
        s.swap_pct = r.swap_pct;
        s.load_1m = r.load;
        s.ncpu = 8;
        s.pressure_free_pct = r.free_pct;
        Advice a;
        a.level = r.level;
        EXPECT_EQ(gate_status(s, a, t), r.status) << r.what;
    }
}

TEST(Gate, LineAndRun) {
    EXPECT_EQ(gate_line(Level::Warn, 1, "Swap 80% full, memory getting tight"),
              "tarnwick Warn (gate 1): Swap 80% full, memory getting tight\n");

    const Thresholds t;
    const EngineEnv env;
    const SnapshotSource failing = [] {
        return Result<Snapshot>(Error{"probe broke", {"no /proc"}});
    };
    const auto failed = run_gate(failing, t, env);
    ASSERT_FALSE(failed.ok());
    // The source's error passes through with no context added, unlike in the one-shot runs.
    EXPECT_EQ(failed.error().chain(), "probe broke: no /proc");

    const SnapshotSource critical = [] {
        Snapshot s;
        s.pressure_free_pct = 12;
        s.ncpu = 4;
        return Result<Snapshot>(s);
    };
    const auto verdict = run_gate(critical, t, env);
    ASSERT_TRUE(verdict.ok());
    EXPECT_EQ(verdict.value().status, 2);
    EXPECT_EQ(verdict.value().line,
              "tarnwick Critical (gate 2): Memory pressure critical (12% free), system will freeze "
              "soon\n");
}

}  // namespace
}  // namespace tarnwick

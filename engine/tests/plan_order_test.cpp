/*
 * Fixes the order of the planner's actions and how many are kept. action_priority ranks an action
 * by its label, kind and auto_safe flag, with lower numbers first. The first test checks that
 * ranking on hand-made actions; the others run whole snapshots through plan and check the sorted
 * and shortened list.
 */
#include <gtest/gtest.h>

#include "plan_helpers.h"

namespace tarnwick {
namespace {

using testing::labels;
using testing::plan;
using testing::Proc;
using testing::snapshot_of;

TEST(ActionPriority, FirstRuleThatHolds) {
    struct Row {
        const char* label;
        ActionKind kind;
        bool auto_safe;
        int priority;
    };
    // Rule order matters where a label fits several rules. "Quit Slack" is 0 when auto_safe and 6
    // when not, while "Quit duplicate" gets 4 and "Quit ... completely" gets 8 although both start
    // with Quit. The match on "tabs" ignores case, and a label no other rule fits ends at 8.
    const Row rows[] = {
        {"Quit Slack (~200 MB)", ActionKind::Quit, true, 0},
        {"Close one-off browser profile x (2 procs, ~1 GB)", ActionKind::Quit, false, 1},
        {"Close detached server (parent exited, 1 proc, ~200 MB)", ActionKind::Quit, false, 2},
        {"Close heavy Google Chrome tabs (45 open, ~2.0 GB)", ActionKind::Guide, false, 3},
        {"Close TABS somewhere", ActionKind::Guide, false, 3},
        {"Review small node workers (3 groups, ~110 MB)", ActionKind::Guide, false, 7},
        {"Quit duplicate Foo versions (1, 2: 2 processes, 10 MB)", ActionKind::Quit, false, 4},
        {"Stop server (1 proc, ~150 MB)", ActionKind::Quit, false, 5},
        {"Stop stuck cargo build (running 2h0m, 0.8% CPU)", ActionKind::Quit, false, 5},
        {"Quit Slack (~200 MB)", ActionKind::Quit, false, 6},
        {"Quit Google Chrome completely (~1.5 GB)", ActionKind::Quit, false, 8},
        {"End something", ActionKind::Quit, false, 8},
    };
    for (const auto& r : rows) {
        AdviceAction a;
        a.label = r.label;
        a.kind = r.kind;
        a.auto_safe = r.auto_safe;
        EXPECT_EQ(action_priority(a), r.priority) << r.label;
    }
}

TEST(PlanOrder, AutoSafeFirstThenPriorityThenReclaim) {
    // The one-off browser is the largest at 900 MB, but its parent 700 still runs, so it is not
    // auto_safe and follows both leftovers. Among equals the larger goes first: python3 with 400
    // MB before node with 120, and Zoom with 600 before Slack with 500.
    const auto s = snapshot_of({
        Proc(1, "chrome", 900).ppid(700).cmd("chrome --user-data-dir=/tmp/big-run --headless"),
        Proc(10, "zsh", 2).ppid(1).cmd("zsh -c source ~/.claude/shell-snapshots/a.sh"),
        Proc(11, "node", 120).ppid(10).cmd("node a.js"),
        Proc(20, "bash", 2).ppid(1).cmd("bash -c source ~/.claude/shell-snapshots/b.sh"),
        Proc(21, "python3", 400).ppid(20).cmd("python3 b.py"),
        Proc(30, "Slack", 500),
        Proc(31, "Zoom", 600),
    });
    const auto actions = plan(s, Level::Warn);
    EXPECT_EQ(labels(actions), (std::vector<std::string>{
                                   "Close leftover from a closed Claude session: python3",
                                   "Close leftover from a closed Claude session: node",
                                   "Close one-off browser profile big-run (1 proc, ~900 MB)",
                                   "Quit Zoom (~600 MB)",
                                   "Quit Slack (~500 MB)",
                               }));
}

TEST(PlanOrder, CapOfTwelveWithStuckJobsInFront) {
    std::vector<ProcInfo> procs;
    for (int i = 0; i < 15; ++i) procs.push_back(Proc(100 + i, "App" + std::to_string(i), 200 + i));
    // 60 s of CPU over 7200 s is 0.83%, printed as 0.8%.
    procs.push_back(Proc(500, "cargo", 10).run(7200).cpu(60).cmd("cargo build"));
    const auto actions = plan(snapshot_of(procs), Level::Critical);
    // Twelve ordinary actions plus the stuck job, which does not use up a place. The apps weigh
    // 200 to 214 MB, so App14 down to App3 stay and the three smallest are dropped.
    ASSERT_EQ(actions.size(), 13u);
    EXPECT_EQ(actions[0].label, "Stop stuck cargo build (running 2h0m, 0.8% CPU)");
    EXPECT_EQ(actions[1].label, "Quit App14 (~214 MB)");
    EXPECT_EQ(actions[12].label, "Quit App3 (~203 MB)");
}

TEST(PlanOrder, EmptySnapshot) {
    for (const auto level : {Level::Ok, Level::Warn, Level::Critical}) {
        EXPECT_TRUE(plan(snapshot_of({}), level).empty());
    }
}

}  // namespace
}  // namespace tarnwick

/*
 * Feeds hand-built process lists to plan() and checks the labels, pids, sizes and details of the
 * actions that come back. Trees whose parent has exited are claimed first, and their processes are
 * not offered again as runtime workers. Applications are then checked by name and size, and node
 * and python workers by script. Parent links, flags, command lines and megabytes decide the
 * outcome, so changing one number in a table can move a process to another action.
 */
#include <gtest/gtest.h>

#include "plan_helpers.h"

namespace tarnwick {
namespace {

using testing::labels;
using testing::plan;
using testing::Proc;
using testing::snapshot_of;

// Names launchd, so it matches only when the environment's platform is macOS; the Linux wording
// says systemd.
const char* k_detached_detail =
    "The program that started it has exited, so launchd adopted it. Nothing is waiting on it "
    "unless you started "
    "it on purpose with nohup or as a daemon.";

TEST(PlanDetached, RuntimeTreesAndAgentShellLeftovers) {
    // Two trees hang from pid 1: 20 with 21, 22 and 23, and 10 with 11 and 12. The shell at 20 is
    // no runtime, but its command line sources a snapshot from .claude, which marks its tree as a
    // session leftover.
    const auto s = snapshot_of({
        Proc(10, "node", 150).ppid(1).cmd("node /srv/api/server.js"),
        Proc(11, "node", 50).ppid(10).cmd("node /srv/api/worker.js"),
        Proc(12, "esbuild", 30).ppid(11),
        Proc(13, "helperd", 20).ppid(10).service(),  // a service below it stays out
        Proc(20, "zsh", 2)
            .ppid(1)
            .cmd("/bin/zsh -c source /home/me/.claude/shell-snapshots/snap.sh && npm test"),
        Proc(21, "node", 90).ppid(20).cmd("node test.js"), Proc(22, "vitest", 60).ppid(21),
        Proc(23, "node", 10).ppid(21),
        Proc(30, "python3", 500).ppid(1).service().cmd("python3 daemon.py"),  // a real service
        Proc(40, "python3", 400).ppid(900).cmd("python3 busy.py"),            // parent still there
        Proc(50, "firefox", 300).ppid(1),                                     // not a runtime
    });
    EngineEnv mac = testing::quiet_env();
    mac.platform = Platform::macOS;
    const auto actions = plan(s, Level::Warn, {}, &mac);
    // A lower bound, because 40 and 50 are large and may bring actions of their own.
    ASSERT_GE(actions.size(), 2u);
    // The label names node once and leaves out the shell, although pid 20 is among those to stop
    // and its 2 MB are in the 162.
    EXPECT_EQ(actions[0].label, "Close leftover from a closed Claude session: node, vitest");
    EXPECT_TRUE(actions[0].auto_safe);
    EXPECT_EQ(actions[0].pids, (std::vector<std::int32_t>{20, 21, 22, 23}));
    EXPECT_EQ(actions[0].reclaim_mb, 162u);
    EXPECT_EQ(actions[0].detail, std::optional<std::string>(k_detached_detail));

    // 150 + 50 + 30 MB; the service at 13 is a child of 10 but adds neither its size nor its pid.
    EXPECT_EQ(actions[1].label, "Close detached server (parent exited, 3 procs, ~230 MB)");
    EXPECT_FALSE(actions[1].auto_safe);
    EXPECT_EQ(actions[1].kind, ActionKind::Quit);
    EXPECT_EQ(actions[1].pids, (std::vector<std::int32_t>{10, 11, 12}));
    EXPECT_EQ(actions[1].detail, std::optional<std::string>(k_detached_detail));

    // The claimed node workers are not offered again by the runtime pass; the others are.
    for (const auto& a : actions)
        EXPECT_EQ(a.label.find("Stop server"), std::string::npos) << a.label;
}

TEST(PlanDetached, SmallTreesAreClaimedButNotOffered) {
    // The tree at 10 totals 60 MB, too little for an offer, but it stays claimed: had 10 and 11
    // reached the runtime pass, the label would read 3 procs and 210 MB.
    const auto s = snapshot_of({
        Proc(10, "node", 40).ppid(1).cmd("node server.js"),
        Proc(11, "node", 20).ppid(10).cmd("node server.js"),
        Proc(20, "node", 150).ppid(900).cmd("node server.js"),
        Proc(900, "zsh", 1),
    });
    EXPECT_EQ(labels(plan(s, Level::Warn)),
              (std::vector<std::string>{"Stop server (1 proc, ~150 MB)"}));
}

TEST(PlanDetached, AdoptedByTheUserManagerAndCycles) {
    // The adopted flag makes 10 the root of a detached tree although its parent is 700, not 1. Pid
    // 13 is its own parent, and the walk down from it must count it once: 30 + 80 = 110 MB in 2
    // procs.
    const auto s = snapshot_of({
        Proc(10, "node", 120).ppid(700).adopted().cmd("node a.js"),  // systemd --user took it in
        Proc(11, "node", 30).ppid(12).cmd("node b.js"),
        Proc(12, "node", 30).ppid(11).cmd("node c.js"),  // 11 and 12: a cycle nobody reaches
        Proc(13, "node", 30).ppid(13).adopted().cmd("node d.js"),  // its own parent
        Proc(14, "node", 80).ppid(13).cmd("node e.js"),
    });
    const auto actions = plan(s, Level::Critical);
    EXPECT_EQ(labels(actions),
              (std::vector<std::string>{"Close detached a (parent exited, 1 proc, ~120 MB)",
                                        "Close detached d (parent exited, 2 procs, ~110 MB)"}));
}

TEST(PlanApps, DuplicateVersionsAndOtherApplications) {
    struct Row {
        std::vector<ProcInfo> procs;
        std::vector<std::string> labels;
    };
    // The size limit depends on the name. Slack is offered at 100 MB and not at 99, while a name
    // that looks like a daemon, such as mysyncd, stays out at 150 and appears at 300. Duplicates
    // need no such size: 6 + 4 = 10 MB is enough.
    const Row rows[] = {
        {{Proc(1, "Foo-1.2", 6), Proc(2, "Foo-1.10", 4)},
         {"Quit duplicate Foo versions (1.10, 1.2: 2 processes, 10 MB)"}},
        {{Proc(1, "mysyncd", 150)}, {}},
        {{Proc(1, "mysyncd", 300)}, {"Quit mysyncd (~300 MB)"}},
        {{Proc(1, "Discord", 150)}, {"Quit Discord (~150 MB)"}},
        {{Proc(1, "Slack", 99)}, {}},
        {{Proc(1, "Slack", 100), Proc(2, "Slack Helper", 50)},
         {"Quit Slack (2 processes, ~150 MB)"}},
        {{Proc(1, "synchelper", 299)}, {}},
        {{Proc(1, "Sync Helper", 299)},
         {"Quit Sync (~299 MB)"}},  // the helper suffix is cut from the name
        {{Proc(1, "update-service", 299)}, {}},
        {{Proc(1, "Music Agent", 300)}, {"Quit Music Agent (~300 MB)"}},
        {{Proc(1, "xd", 150)}, {"Quit xd (~150 MB)"}},  // too short to look like a daemon
        {{Proc(1, "claude", 900)}, {"Quit claude (~900 MB)"}},
        {{Proc(1, "node-18", 300).cmd("node a.js"), Proc(2, "node-20", 300).cmd("node b.js")},
         {"Stop a (1 proc, ~300 MB)",
          "Stop b (1 proc, ~300 MB)"}},  // runtimes are never duplicates
    };
    // The whole label list is compared, so an empty one means that the plan holds no action. A
    // failure is named after the first process, so a row needs at least one.
    for (const auto& r : rows)
        EXPECT_EQ(labels(plan(snapshot_of(r.procs), Level::Warn)), r.labels) << r.procs[0].name;

    const auto agent = plan(snapshot_of({Proc(1, "claude", 900)}), Level::Warn);
    EXPECT_EQ(agent[0].detail,
              std::optional<std::string>(
                  "This looks like an AI coding tool you may be using right now."));
    const auto dup =
        plan(snapshot_of({Proc(1, "Foo-1.2", 6), Proc(2, "Foo-1.10", 4)}), Level::Warn);
    EXPECT_EQ(dup[0].detail,
              std::optional<std::string>("Two installs of the same app are running at once."));
    EXPECT_EQ(dup[0].pids, (std::vector<std::int32_t>{1, 2}));
    EXPECT_FALSE(plan(snapshot_of({Proc(1, "Slack", 200)}), Level::Warn)[0].detail.has_value());
}

TEST(PlanRuntimes, WorkersByScript) {
    // Workers are grouped by what they run: 1 and 2 share server.js and add up to 400 MB. Labels
    // drop the npx flag and the scope, and for python3 -m they take the module name.
    const auto s = snapshot_of({
        Proc(1, "node", 300).cmd("node server.js"),
        Proc(2, "node", 100).cmd("node server.js"),
        Proc(3, "node", 100).cmd("vite dev"),
        Proc(4, "node", 40).cmd("npx -y @scope/mcp-a"),
        Proc(5, "node", 40).cmd("npx -y @scope/mcp-b"),
        Proc(6, "node", 30).cmd("npx -y @scope/mcp-c"),
        Proc(7, "python3", 120).cmd("python3 -m http.server"),
    });
    // Groups of 100 MB and up get an action of their own here, largest first; the small ones, 40 +
    // 40 + 30 = 110 MB, are folded into one review.
    const auto actions = plan(s, Level::Warn);
    EXPECT_EQ(
        labels(actions),
        (std::vector<std::string>{
            "Stop server (2 procs, ~400 MB)", "Stop http.server (1 proc, ~120 MB)",
            "Stop vite dev (1 proc, ~100 MB)", "Review small node workers (3 groups, ~110 MB)"}));
    EXPECT_EQ(actions[0].pids, (std::vector<std::int32_t>{1, 2}));
    EXPECT_EQ(actions[0].detail,
              std::optional<std::string>(
                  "Node/runtime worker, not the whole node runtime. Safe to stop if you don't need "
                  "this service."));
    EXPECT_EQ(actions[3].detail,
              std::optional<std::string>(
                  "Includes: mcp-a, mcp-b, mcp-c. Stop unused MCP servers / dev servers from their "
                  "terminals."));
    EXPECT_EQ(actions[3].kind, ActionKind::Guide);
    EXPECT_TRUE(actions[3].pids.empty());

    // Two small entries, or three under 100 MB together: no review guide.
    EXPECT_TRUE(
        plan(snapshot_of({Proc(4, "node", 60).cmd("a.js"), Proc(5, "node", 60).cmd("b.js")}),
             Level::Warn)
            .empty());
    // Three groups are enough in number, but their 90 MB fall short where the 110 MB above did
    // not.
    EXPECT_TRUE(plan(snapshot_of({Proc(4, "node", 30).cmd("a.js"), Proc(5, "node", 30).cmd("b.js"),
                                  Proc(6, "node", 30).cmd("c.js")}),
                     Level::Warn)
                    .empty());
}

TEST(PlanRuntimes, ReviewListsFiveLabels) {
    std::vector<ProcInfo> procs;
    // Sizes run from 70 down to 64 MB, too small for actions of their own, and add up to 469.
    for (int i = 0; i < 7; ++i)
        procs.push_back(Proc(10 + i, "node", 70 - i).cmd("node w" + std::to_string(i) + ".js"));
    const auto actions = plan(snapshot_of(procs), Level::Warn);
    ASSERT_EQ(actions.size(), 1u);
    // The count and the size cover the seven groups, while the detail stops after five names.
    EXPECT_EQ(actions[0].label, "Review small node workers (7 groups, ~469 MB)");
    EXPECT_EQ(actions[0].detail,
              std::optional<std::string>(
                  "Includes: w0, w1, w2, w3, w4. Stop unused MCP servers / dev servers from their "
                  "terminals."));
}

}  // namespace
}  // namespace tarnwick

/*
 * Checks which idle developer-tool jobs plan() offers to stop, and what the action says about
 * them. A candidate is judged by its run time and by the CPU time of its tree, then its parent is
 * looked up to say who started it. Pids that belong to an agent session, known from JSON files in
 * the sessions folder, are kept out of both the candidates and their trees.
 */
#include <gtest/gtest.h>

#include "plan_helpers.h"
#include "testing/temp_folder.h"

namespace tarnwick {
namespace {

using testing::labels;
using testing::plan;
using testing::Proc;
using testing::quiet_env;
using testing::snapshot_of;

// Begins with a full stop because it is joined to "Started by: " and the parent's command line or
// name.
const char* k_tail =
    ". It has used almost no CPU since it started, so it is waiting on something that will not "
    "come. Stopping it "
    "ends only this job, not the program that started it.";

TEST(StuckJobs, CandidatesTreesAndThresholds) {
    struct Row {
        const char* what;
        std::vector<ProcInfo> procs;
        std::vector<std::string> labels;
    };
    // CPU use is the tree's CPU seconds over the root's run time: 10 + 100 over 7200 gives 1.5%.
    // The limit applies before rounding, so 143 over 7200 (1.99%) counts as under 2% though it
    // prints as 2.0%. Of two tools that are each other's parent, neither is the top of a tree, so
    // nothing is offered.
    const Row rows[] = {
        {"idle cargo build",
         {Proc(10, "cargo", 50).run(7200).cpu(60).cmd("cargo build")},
         {"Stop stuck cargo build (running 2h0m, 0.8% CPU)"}},
        {"busy enough", {Proc(10, "cargo", 50).run(7200).cpu(150).cmd("cargo build")}, {}},
        {"just under 2 %",
         {Proc(10, "cargo", 50).run(7200).cpu(143).cmd("cargo build")},
         {"Stop stuck cargo build (running 2h0m, 2.0% CPU)"}},
        {"too young", {Proc(10, "cargo", 50).run(1799).cpu(0).cmd("cargo build")}, {}},
        {"rustc under cargo build counts with it",
         {Proc(10, "cargo", 50).run(7200).cpu(10).cmd("cargo build"),
          Proc(11, "rustc", 500).ppid(10).run(7000).cpu(100).cmd("rustc --crate-name x")},
         {"Stop stuck cargo build (running 2h0m, 1.5% CPU)"}},
        {"rustc under cargo run is the candidate",
         {Proc(10, "cargo", 50).run(7200).cpu(0).cmd("cargo run"),
          Proc(11, "rustc", 500).ppid(10).run(3600).cpu(0).cmd("rustc --crate-name x")},
         {"Stop stuck rustc (running 1h0m, 0.0% CPU)"}},
        {"a tool that names itself as its parent",
         {Proc(10, "npm", 50).ppid(10).run(4000).cpu(0).cmd("npm install")},
         {"Stop stuck npm install (running 1h6m, 0.0% CPU)"}},
        {"two tools whose parents are each other",
         {Proc(10, "npm", 50).ppid(11).run(4000).cpu(0).cmd("npm install"),
          Proc(11, "pnpm", 50).ppid(10).run(4000).cpu(0).cmd("pnpm install")},
         {}},
        {"no dev tool", {Proc(10, "make", 50).run(7200).cpu(0).cmd("make -j2")}, {}},
    };
    for (const auto& r : rows) {
        // A stuck job is offered even at Level::Ok, so the outcome must be the same at both
        // levels.
        for (const auto level : {Level::Ok, Level::Warn}) {
            auto got = labels(plan(snapshot_of(r.procs), level));
            // Large processes may bring other actions too, which are not the subject here.
            std::erase_if(got, [](const std::string& l) { return !l.starts_with("Stop stuck"); });
            EXPECT_EQ(got, r.labels) << r.what;
        }
    }
}

TEST(StuckJobs, ActionFieldsAndWhoStartedIt) {
    // 117 characters, so that the cut to 80 shows in the detail.
    const std::string long_cmd = "/usr/bin/bash -c " + std::string(100, 'x');
    const auto s = snapshot_of({
        Proc(5, "bash", 1).cmd(long_cmd),
        Proc(10, "cargo", 50).ppid(5).run(7200).cpu(0).cmd("cargo build"),
        Proc(11, "rustc", 300).ppid(10).run(7000).cmd("rustc a"),
        Proc(20, "npm", 40).ppid(6).run(7200).cmd("npm ci"),
        Proc(6, "sh", 1),
        Proc(30, "bun", 20).ppid(4242).run(7200).cmd("bun test"),
    });
    const auto actions = plan(s, Level::Ok);
    ASSERT_EQ(actions.size(), 3u);
    EXPECT_EQ(actions[0].pids, (std::vector<std::int32_t>{10, 11}));
    EXPECT_EQ(actions[0].reclaim_mb, 350u);
    EXPECT_EQ(actions[0].kind, ActionKind::Quit);
    EXPECT_FALSE(actions[0].auto_safe);
    EXPECT_EQ(actions[0].detail, "Started by: " + long_cmd.substr(0, 80) + k_tail);
    EXPECT_EQ(actions[1].detail,
              std::string("Started by: sh") + k_tail);  // no command line: the name
    EXPECT_EQ(actions[2].detail,
              std::string("Started by: unknown") + k_tail);  // parent not running
}

TEST(StuckJobs, SessionProcessesAreLeftOut) {
    testing::TempFolder dir;
    dir.write("10.json", R"({"name":"agent"})");
    auto env = quiet_env();
    env.sessions_folder = dir.path().string();
    // Both 10 and 11 run long and idle enough to be offered; the session file named after pid 10
    // is what keeps them out.
    const auto s = snapshot_of({
        Proc(10, "npm", 50).run(7200).cmd("npm install"),  // the session itself
        Proc(11, "cargo", 60).ppid(10).run(7200).cmd("cargo build"),
        Proc(20, "cargo", 70).run(7200).cmd("cargo test"),
        Proc(21, "claude", 80).ppid(20),
    });
    // env holds just the folder's path, so this file counts as long as it is written before plan()
    // runs.
    dir.write("21.json", R"({"name":"nested agent"})");
    const auto actions = plan(s, Level::Ok, {}, &env);
    // 11 is inside the session 10 and so a session pid: no candidate; 21 leaves 20's tree.
    ASSERT_EQ(actions.size(), 1u);
    EXPECT_EQ(actions[0].label, "Stop stuck cargo test (running 2h0m, 0.0% CPU)");
    EXPECT_EQ(actions[0].pids, (std::vector<std::int32_t>{20}));
}

}  // namespace
}  // namespace tarnwick

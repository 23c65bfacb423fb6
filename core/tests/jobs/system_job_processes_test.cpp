// The job list and the stop of an agent against the live system: real helper processes stand in
// for a job's tree, and the real command runner finds no launchctl or codesign on Linux.
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>

#include "jobs/background_actions.h"
#include "jobs/background_join.h"
#include "jobs/background_scanner.h"
#include "testing/helper_processes.h"
#include "testing/temp_folder.h"
#include "tests/support/fake_process_table.h"

namespace tarnwick {
namespace {

using testing::HelperProcesses;

// Lets tests compare which processes ended without fixing the order in which they did. The list is
// taken by value, so the caller's copy keeps its order.
std::vector<Pid> sorted(std::vector<Pid> pids) {
    std::sort(pids.begin(), pids.end());
    return pids;
}

TEST(SystemJobProcesses, ReadsARealTreeAndRemovesIt) {
    HelperProcesses helpers;
    // DEPTH 2 gives a chain of three processes: the root, its child and its grandchild.
    // Breadth-first order therefore puts them at tree[0], tree[1] and tree[2].
    const Pid root = helpers.start({{"DEPTH", "2"}}, 3);
    SystemJobProcesses processes(ProcessTools::system(), ::getpid());

    const auto tree = breadthFirstTree(root, childMapFromParents(processes.parents()));
    ASSERT_EQ(tree.size(), 3u);
    EXPECT_EQ(tree.front(), root);
    const auto rows = processes.rows(tree);
    ASSERT_EQ(rows.size(), 3u);
    for (const auto& row : rows) EXPECT_GT(row.rssMB, 0) << row.pid;
    EXPECT_TRUE(ProcessTree::isAlive(processes.states(), root));

    // A kept process is spared, and so is everything below it.
    const Pid middle = tree[1];
    EXPECT_EQ(processes.removeTree(root, {middle}), std::vector<Pid>{root});
    EXPECT_TRUE(HelperProcesses::isRunning(middle));
    EXPECT_TRUE(HelperProcesses::isRunning(tree[2]));

    // With the root gone, the two spared processes are no longer reachable from it, so the second
    // removal has to start at the middle one.
    EXPECT_EQ(sorted(processes.removeTree(middle, {})), sorted({middle, tree[2]}));
    for (Pid pid : tree) EXPECT_FALSE(HelperProcesses::isRunning(pid)) << pid;
}

TEST(SystemJobProcesses, StopsARunningAgentsTree) {
    HelperProcesses helpers;
    // One level with a fan-out of two: a root and two children, three processes in all.
    const Pid root = helpers.start({{"DEPTH", "1"}, {"FANOUT", "2"}}, 3);
    auto tools = ProcessTools::system();
    SystemJobProcesses processes(tools, ::getpid());
    BackgroundJob job;
    job.definition.label = "com.example.helper";
    job.definition.scope = JobScope::user;
    job.loaded = true;
    job.state.pid = root;
    // The job is filled in by hand instead of scanned, and its tree has to be read while the
    // helpers are still running.
    job.tree = breadthFirstTree(root, childMapFromParents(processes.parents()));
    ASSERT_EQ(job.tree.size(), 3u);

    // Called without the wish to disable, so the result must not report it. The absence of
    // launchctl must not surface as an error either, since the processes did end.
    auto result = BackgroundActions::stop(job, false, {}, ::getuid(), *tools.commands, processes);
    EXPECT_EQ(sorted(result.ended), sorted(job.tree));
    EXPECT_FALSE(result.disabled);
    EXPECT_FALSE(result.error);
    for (Pid pid : job.tree) EXPECT_FALSE(HelperProcesses::isRunning(pid)) << pid;
}

// Process 101 carries a label with a semicolon and 102 one that reads like an option. Both
// processes must still end, but neither label may reach launchctl; only the plain one of process
// 100 is booted out.
TEST(SystemJobProcesses, BootsOutOnlySafeLabelsFoundInTheTree) {
    testing::FakeProcessTable table;
    table.add(100, 1);
    table.add(101, 100);
    table.add(102, 100);
    table.addServiceJob(100, "com.example.job");
    table.addServiceJob(101, "com.example.x;reboot");
    table.addServiceJob(102, "-help");
    SystemJobProcesses processes(table.tools(), 4000);
    EXPECT_EQ(sorted(processes.removeTree(100, {})), (std::vector<Pid>{100, 101, 102}));
    std::vector<FakeCommandRunner::CommandLine> bootouts;
    // Picks out the bootout calls alone, so the test does not depend on what other commands the
    // removal runs. The size check comes first because a call may have no argument.
    for (const auto& call : table.runner.calls()) {
        if (call.size() > 1 && call[1] == "bootout") bootouts.push_back(call);
    }
    EXPECT_EQ(bootouts, (std::vector<FakeCommandRunner::CommandLine>{
                            {"/bin/launchctl", "bootout", "gui/501/com.example.job"}}));
}

// The plist alone must be enough to list a job: nothing is loaded and the test never creates
// /opt/a. RunAtLoad shows up as the trigger "At login", and the origin falls back to the program's
// file name with "unsigned".
TEST(BackgroundScanner, OnLinuxListsThePlistsWithNothingLoaded) {
    testing::TempFolder folder;
    folder.write(
        "agents/a.plist",
        "<?xml version=\"1.0\"?><plist "
        "version=\"1.0\"><dict><key>Label</key><string>com.example.a</string>"
        "<key>Program</key><string>/opt/a</string><key>RunAtLoad</key><true/></dict></plist>");
    auto tools = ProcessTools::system();
    SystemJobProcesses processes(tools, ::getpid());
    BackgroundScanner scanner(
        *tools.commands, processes, "/home/nobody", ::getuid(),
        std::vector<BackgroundScanner::Directory>{{JobScope::user, folder / "agents"}});
    auto jobs = scanner.scan();
    ASSERT_EQ(jobs.size(), 1u);
    EXPECT_EQ(jobs[0].definition.label, "com.example.a");
    EXPECT_FALSE(jobs[0].loaded);
    EXPECT_FALSE(jobs[0].running());
    EXPECT_EQ(jobs[0].definition.triggers(), std::vector<std::string>{"At login"});
    EXPECT_EQ(jobs[0].origin.summary(), "a, unsigned");
}

}  // namespace
}  // namespace tarnwick

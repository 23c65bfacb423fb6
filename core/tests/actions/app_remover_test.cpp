/*
 * Checks the removal of an app with its process tree, first the plan alone and then the whole run.
 * The plan is a pure function of the requested pids, a parent map, the launchd jobs and the
 * protected pids. The run takes its processes, signals, commands and clock from a fake table, so
 * nothing real is signalled and waiting costs no time. Its results separate what ended, what was
 * skipped and which jobs were booted out.
 */
#include <gtest/gtest.h>

#include <algorithm>

#include "actions/app_remover.h"
#include "tests/support/fake_process_table.h"

namespace tarnwick {
namespace {

TEST(AppRemover, Plans) {
    struct Row {
        const char* name;
        std::vector<Pid> pids;
        ParentMap parents;
        LaunchdJobMap jobs;
        // Pids that must not be signalled. The walk stops at such a pid, so its descendants are
        // left out too.
        PidSet protectedSet;
        AppRemover::Plan expected;
    };
    // The expected plan lists the pids to kill, the labels to boot out and the skipped pids. A
    // skipped pid hides its subtree: with 71 protected, its child 72 appears in no list. Pids of 1
    // and below are dropped without being reported, since kill() with 0 or -1 would reach a whole
    // group or nearly every process. A process that is its own parent must not make the walk loop.
    const std::vector<Row> rows = {
        {"an Apple job is left alone",
         {50},
         {{50, 1}},
         {{50, "com.apple.Safari"}},
         {1},
         {{}, {}, {50}}},
        {"a child's own job is booted out",
         {50},
         {{50, 1}, {60, 50}},
         {{60, "org.example.agent"}},
         {1},
         {{50, 60}, {"org.example.agent"}, {}}},
        {"app instances are killed, not booted out",
         {50},
         {{50, 1}},
         {{50, "application.com.example.App.1"}},
         {1},
         {{50}, {}, {}}},
        {"the whole tree, in order",
         {70},
         {{70, 1}, {71, 70}, {72, 71}, {73, 70}},
         {},
         {1},
         {{70, 71, 72, 73}, {}, {}}},
        {"a protected child is skipped with its subtree",
         {70},
         {{70, 1}, {71, 70}, {72, 71}},
         {},
         {1, 71},
         {{70}, {}, {71}}},
        {"below an Apple job nothing is planned",
         {70},
         {{70, 1}, {71, 70}, {72, 71}},
         {{71, "com.apple.x"}},
         {1},
         {{70}, {}, {71}}},
        {"hostile pids: 0, 1, negatives, repeats",
         {0, 1, -1, INT32_MIN, 80, 80},
         {{80, 1}},
         {},
         {1},
         {{80}, {}, {}}},
        {"a table that claims init is a child",
         {90},
         {{90, 5}, {1, 90}, {0, 90}, {91, 90}},
         {},
         {},
         {{90, 91}, {}, {}}},
        {"self-parent entries are ignored",
         {95},
         {{95, 95}, {96, 95}},
         {},
         {1},
         {{95, 96}, {}, {}}},
        {"a requested protected pid", {5}, {{5, 1}}, {}, {1, 5}, {{}, {}, {5}}},
        {"duplicate labels are booted out once",
         {40},
         {{40, 1}, {41, 40}, {42, 40}},
         {{41, "a.b"}, {42, "a.b"}},
         {1},
         {{40, 41, 42}, {"a.b"}, {}}},
    };
    for (const auto& row : rows) {
        EXPECT_EQ(AppRemover::plan(row.pids, row.parents, row.jobs, row.protectedSet), row.expected)
            << row.name;
    }
}

class AppRemoverRemove : public ::testing::Test {
protected:
    // The application (500) runs under a terminal (400) that runs under 300; the app to remove
    // is 700 with helpers 701 and 702 (a launchd agent) and 703 below 701.
    void SetUp() override {
        table.add(300, 1);
        table.add(400, 300);
        table.add(500, 400);
        table.add(700, 1);
        table.add(701, 700);
        table.add(702, 700);
        table.add(703, 701);
        table.addServiceJob(702, "org.example.helper");
        // Killed processes remain as zombies, so the tests also show that a zombie counts as ended
        // and not as a survivor.
        table.deadBecomeZombies = true;
    }
    testing::FakeProcessTable table;
};

TEST_F(AppRemoverRemove, FreezesThenKillsAndReturnsAfterOnePoll) {
    auto result =
        AppRemover::remove(table.tools(), {700}, FakeSignalSender::listed({700}), {}, 500);
    // The lists are expected in ascending pid order: 703 comes after 702 although its parent is
    // 701.
    EXPECT_EQ(result.ended, (std::vector<Pid>{700, 701, 702, 703}));
    EXPECT_EQ(result.bootedOut, (std::vector<std::string>{"org.example.helper"}));
    EXPECT_TRUE(result.skipped.empty());
    // Every member is stopped before the first one is killed.
    EXPECT_EQ(table.signals.pidsSent(ProcessSignal::stop), (std::vector<Pid>{700, 701, 702, 703}));
    // Indexes 0 to 3 are the four stops, so index 4 is the first kill. Freezing the tree first
    // keeps its members from starting new processes while others are being killed.
    EXPECT_EQ(table.signals.sent()[4].signal, ProcessSignal::kill);
    // The processes are gone at the first look after the kill, so one wait of 0.05 seconds is
    // enough.
    EXPECT_EQ(table.clock.sleeps(), (std::vector<double>{0.05}));
    auto calls = table.runner.calls();
    // launchctl addresses a user's agent as gui, user id and label, joined by slashes.
    EXPECT_NE(std::find(calls.begin(), calls.end(),
                        FakeCommandRunner::CommandLine{"/bin/launchctl", "bootout",
                                                       "gui/501/org.example.helper"}),
              calls.end());
}

TEST_F(AppRemoverRemove, ASurvivorIsReportedAfterTwoSeconds) {
    table.unkillable.insert(703);
    auto result =
        AppRemover::remove(table.tools(), {700}, FakeSignalSender::listed({700}), {}, 500);
    EXPECT_EQ(result.ended, (std::vector<Pid>{700, 701, 702}));
    EXPECT_EQ(result.skipped, (std::vector<Pid>{703}));
    // Waiting goes on in steps of 0.05 seconds until about 2 seconds have passed. The tolerance
    // allows for one step more or less plus rounding.
    EXPECT_NEAR(table.clock.sleptSeconds(), 2.0, 0.051);
}

TEST_F(AppRemoverRemove, NeverSignalsInitSelfAncestorsOrKeptPids) {
    table.add(704, 700);
    // The request names the application itself (500), its ancestors 300 and 400, and 704, which is
    // in the set of pids to keep. 704 is given twice but must be reported once.
    auto result =
        AppRemover::remove(table.tools(), {0, 1, -1, 300, 400, 500, 700, 704, 704},
                           FakeSignalSender::listed({300, 400, 500, 700, 704}), {704}, 500);
    // Checks what was sent and not just the result, so a signal to a wrong pid fails the test even
    // if the lists look right.
    for (const auto& sent : table.signals.sent()) {
        EXPECT_TRUE(sent.pid >= 700 && sent.pid != 704)
            << sent.pid << " got " << signalName(sent.signal);
    }
    // 0, 1 and -1 are missing here because they are dropped as invalid rather than skipped.
    EXPECT_EQ(result.skipped, (std::vector<Pid>{300, 400, 500, 704}));
    EXPECT_TRUE(table.alive(704));
}

TEST_F(AppRemoverRemove, UnreachablePidsAreSkippedAndNothingEndedStillReturns) {
    // EPERM stands for a process the user may not signal. Unlike a protected pid it does not
    // shield its subtree, so 703 below it is still ended.
    table.signals.failFor(701, EPERM);
    auto result =
        AppRemover::remove(table.tools(), {701}, FakeSignalSender::listed({701}), {}, 500);
    EXPECT_EQ(result.ended, (std::vector<Pid>{703})) << "below 701, and reachable";
    EXPECT_EQ(result.skipped, (std::vector<Pid>{701}));

    testing::FakeProcessTable empty;  // ps cannot run: nothing to plan but the request itself
    auto lone =
        AppRemover::remove(empty.tools(), {4242}, FakeSignalSender::listed({4242}), {}, 500);
    EXPECT_TRUE(lone.ended.empty()) << "4242 does not exist";
    EXPECT_EQ(lone.skipped, (std::vector<Pid>{4242}));
}

// A child that ends while the plan is made, its pid taken by an unrelated process: the kill
// names the child as the listing found it, so the newcomer gets nothing.
TEST_F(AppRemoverRemove, ADescendantIsTheProcessTheListingFound) {
    table.afterListing = [&] {
        table.afterListing = nullptr;
        // A new start time under the same pid marks a different process, which is how the remover
        // can tell that 703 was taken over after the listing.
        table.signals.setStartTime(703, 99);  // 703 is someone else's now
    };
    auto result =
        AppRemover::remove(table.tools(), {700}, FakeSignalSender::listed({700}), {}, 500);
    const auto stopped = table.signals.pidsSent(ProcessSignal::stop);
    const auto killed = table.signals.pidsSent(ProcessSignal::kill);
    EXPECT_EQ(std::count(stopped.begin(), stopped.end(), 703), 0);
    EXPECT_EQ(std::count(killed.begin(), killed.end(), 703), 0);
    EXPECT_TRUE(table.alive(703)) << "the newcomer runs on";
    EXPECT_EQ(result.ended, (std::vector<Pid>{700, 701, 702}));
    // The child counts as skipped, not ended, because the pid no longer belongs to the process the
    // plan meant.
    EXPECT_EQ(result.skipped, (std::vector<Pid>{703}));
}

// Where booting a job out does not end it (systemd), the remover leaves the service manager's
// processes alone with everything below them, and boots nothing out.
TEST_F(AppRemoverRemove, OnSystemdLeavesServiceProcessesAlone) {
    table.services.bootoutEnds = false;
    // Puts a process below the service process 702, to show that the branch is left alone as a
    // whole.
    table.add(704, 702);
    auto result =
        AppRemover::remove(table.tools(), {700}, FakeSignalSender::listed({700}), {}, 500);
    EXPECT_EQ(result.ended, (std::vector<Pid>{700, 701, 703}));
    // Only the top of the branch is reported; 704 below it is in neither list.
    EXPECT_EQ(result.skipped, (std::vector<Pid>{702}));
    EXPECT_TRUE(result.bootedOut.empty());
    EXPECT_TRUE(table.alive(702));
    EXPECT_TRUE(table.alive(704));
    EXPECT_TRUE(table.runner.calls().empty()) << "no launchctl";

    // Naming the service process directly makes no difference: it is refused just as when it is
    // found below the app.
    auto refused =
        AppRemover::remove(table.tools(), {702}, FakeSignalSender::listed({702}), {}, 500);
    EXPECT_TRUE(refused.ended.empty());
    EXPECT_EQ(refused.skipped, (std::vector<Pid>{702}));
    // The stops are still those of the first removal, so the refused one froze nothing, not even
    // for a moment.
    EXPECT_EQ(table.signals.pidsSent(ProcessSignal::stop), (std::vector<Pid>{700, 701, 703}));
}

}  // namespace
}  // namespace tarnwick

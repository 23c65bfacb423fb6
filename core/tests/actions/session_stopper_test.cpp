/*
 * Checks in which order a session's processes are ended and which pids may be signalled at all.
 * The ordering function is fed parent maps directly, while the stop tests run the full sequence
 * against a fake process table that records signals and sleeps. Any special behaviour, such as
 * ignoring TERM or an unreadable table, has to be set on that table before stop is called, because
 * the outcome and the records are read straight afterwards.
 */
#include <gtest/gtest.h>

#include <algorithm>

#include "actions/session_stopper.h"
#include "tests/support/fake_process_table.h"

namespace tarnwick {
namespace {

// Depth is the number of parent steps up to the root. In the first row 103 has depth 2 through
// 101, while 101 and 102 have depth 1 and go in ascending order, which gives 103, 101, 102, 100.
TEST(SessionStopper, TerminationOrder) {
    struct Row {
        const char* name;
        PidSet candidates;
        Pid root;
        // Maps a child to its parent, so {103, 101} makes 101 the parent of 103. A candidate may
        // have no entry, or a parent that is not a candidate.
        ParentMap parents;
        std::vector<Pid> expected;
    };
    // A pid has a depth only when its whole chain to the root runs through candidates. In the
    // third row 102 is missing from the candidates, so 103 follows 101 although the map would link
    // it onward. In the cycle row 201 and 202 name each other, so a walk up the parents must be
    // bounded to end.
    const std::vector<Row> rows = {
        {"deepest first, root last",
         {100, 101, 102, 103},
         100,
         {{101, 100}, {102, 100}, {103, 101}},
         {103, 101, 102, 100}},
        {"a re-parented pid goes after the connected ones, before the root",
         {100, 101, 150, 103},
         100,
         {{101, 100}, {103, 101}, {150, 1}},
         {103, 101, 150, 100}},
        {"a chain through a non-candidate has no depth",
         {100, 101, 103},
         100,
         {{101, 100}, {103, 102}, {102, 101}},
         {101, 103, 100}},
        {"pids without a parent entry, ascending", {100, 9, 8}, 100, {}, {8, 9, 100}},
        {"a cycle below the root has no depth",
         {100, 201, 202},
         100,
         {{201, 202}, {202, 201}},
         {201, 202, 100}},
        {"root alone", {100}, 100, {{100, 1}}, {100}},
    };
    for (const auto& row : rows) {
        EXPECT_EQ(SessionStopper::terminationOrder(row.candidates, row.root, row.parents),
                  row.expected)
            << row.name;
    }
}

// The sort has to come first, since std::unique drops only neighbouring repeats. The result has
// the ascending, repeat-free form in which refused pids are compared.
std::vector<Pid> sortedUnique(std::vector<Pid> pids) {
    std::sort(pids.begin(), pids.end());
    pids.erase(std::unique(pids.begin(), pids.end()), pids.end());
    return pids;
}

class SessionStopperStop : public ::testing::Test {
protected:
    // The application 500 runs under the editor 400; a session rooted at 100 runs in a terminal 90.
    void SetUp() override {
        // The arguments are pid, then parent. The session is 100 with children 101 and 102, and
        // 103 below 101, so 103 is its only pid at depth 2.
        table.add(400, 1);
        table.add(500, 400);
        table.add(90, 1);
        table.add(100, 90);
        table.add(101, 100);
        table.add(102, 100);
        table.add(103, 101);
    }
    testing::FakeProcessTable table;
};

TEST_F(SessionStopperStop, TermsDeepestFirstAndReturnsAtOnceWhenAllExit) {
    auto ended = SessionStopper::stop(table.tools(), {100, 101, 102, 103}, 100, 500,
                                      FakeSignalSender::listed({100, 101, 102, 103}))
                     .ended;
    EXPECT_EQ(ended, (std::vector<Pid>{103, 101, 102, 100}));
    EXPECT_EQ(table.signals.pidsSent(ProcessSignal::terminate),
              (std::vector<Pid>{103, 101, 102, 100}));
    EXPECT_TRUE(table.signals.pidsSent(ProcessSignal::kill).empty());
    // No sleep at all means the exit check comes before the first wait, so a session that obeys
    // TERM costs no delay.
    EXPECT_TRUE(table.clock.sleeps().empty());
}

TEST_F(SessionStopperStop, KillsWhatIgnoresTermAfterThreeSeconds) {
    table.ignoresTerm.insert(102);
    // With zombies left in the table, the single KILL to 102 also shows that a zombie counts as
    // gone; otherwise 100, 101 and 103 would be killed too.
    table.deadBecomeZombies = true;
    auto ended = SessionStopper::stop(table.tools(), {100, 101, 102, 103}, 100, 500,
                                      FakeSignalSender::listed({100, 101, 102, 103}))
                     .ended;
    // 102 dies last, yet it keeps its place: the list follows the termination order, not the order
    // of death.
    EXPECT_EQ(ended, (std::vector<Pid>{103, 101, 102, 100}));
    EXPECT_EQ(table.signals.pidsSent(ProcessSignal::kill), (std::vector<Pid>{102}));
    EXPECT_NEAR(table.clock.sleptSeconds(), 3.0, 0.051);
}

TEST_F(SessionStopperStop, AProcessThatCannotBeEndedIsNotReported) {
    table.unkillable.insert(103);
    auto ended = SessionStopper::stop(table.tools(), {100, 101, 102, 103}, 100, 500,
                                      FakeSignalSender::listed({100, 101, 102, 103}))
                     .ended;
    // One survivor does not hold up the rest: 101, 102 and the root are still ended and reported.
    EXPECT_EQ(ended, (std::vector<Pid>{101, 102, 100}));
}

TEST_F(SessionStopperStop, LeavesProtectedRootsAlone) {
    // The job stays registered for all rows. No row may send a signal, so they can share one
    // table, and the check after the loop covers them together.
    table.addServiceJob(100, "org.example.agent");
    struct Row {
        const char* name;
        std::vector<Pid> pids;
        Pid root;
        // Pids that must survive; a root found here is refused like any other protected root.
        PidSet kept;
    };
    const std::vector<Row> rows = {
        {"root not in the list", {101, 102, 103}, 100, {}},
        {"root is the application's ancestor", {400, 500, 101}, 400, {}},
        {"root is the application", {500}, 500, {}},
        {"root is a launchd job", {100, 101}, 100, {}},
        {"root is kept", {101, 103}, 101, {101}},
        {"root is 1", {1, 101}, 1, {}},
        {"root is 0", {0, 101}, 0, {}},
        {"root is negative", {-1, 101}, -1, {}},
    };
    for (const auto& row : rows) {
        const auto outcome = SessionStopper::stop(table.tools(), row.pids, row.root, 500,
                                                  FakeSignalSender::listed(row.pids), row.kept);
        EXPECT_TRUE(outcome.ended.empty()) << row.name;
        // A refused root refuses the whole session; a root outside it refuses nothing more.
        if (std::find(row.pids.begin(), row.pids.end(), row.root) != row.pids.end()) {
            // For the pids {400, 500, 101} with root 400 this expects {101, 400, 500}: even 101,
            // which could be ended under another root, is refused along with its root.
            EXPECT_EQ(outcome.refused, sortedUnique(row.pids)) << row.name;
        }
    }
    EXPECT_TRUE(table.signals.sent().empty());
}

TEST_F(SessionStopperStop, HostilePidListsSignalOnlyTheSession) {
    // Passed to kill(2), 0 or a negative pid addresses process groups, and -1 every process the
    // caller may signal, so these values must be dropped before anything is sent.
    const auto outcome = SessionStopper::stop(
        table.tools(), {0, 1, -1, INT32_MIN, 400, 500, 90, 101, 101, 103, 101, 102}, 101, 500,
        FakeSignalSender::listed({400, 500, 90, 101, 103, 102}), {102});
    // 103 is a child of the root 101 and goes first, 90 has no chain to 101 and follows, and the
    // root comes last, reported once although it is listed three times.
    EXPECT_EQ(outcome.ended, (std::vector<Pid>{103, 90, 101}))
        << "90 is outside the session's chain but was listed";
    // 102 is refused because it is kept, 400 because it is the application's parent, and 500
    // because it is the application.
    EXPECT_EQ(outcome.refused, (std::vector<Pid>{INT32_MIN, -1, 0, 1, 102, 400, 500}));
    for (const auto& sent : table.signals.sent()) {
        EXPECT_TRUE(sent.pid == 103 || sent.pid == 90 || sent.pid == 101) << sent.pid;
    }
    EXPECT_TRUE(table.alive(102)) << "kept";
}

TEST(SessionStopperWithoutATable, CountsEverySignalledPidAsGone) {
    // No process table at all: only pid 1 and the application are known to be protected, and
    // with no states to read every signalled pid counts as gone at once.
    testing::FakeProcessTable table;
    table.add(7, 1);
    table.add(8, 7);
    table.add(500, 1);
    table.readable = false;
    // The order {8, 7} needs no parent data, because the root goes last in any case. 500 is
    // refused by its own pid, which the caller passes in.
    EXPECT_EQ(SessionStopper::stop(table.tools(), {7, 8, 500}, 7, 500,
                                   FakeSignalSender::listed({7, 8, 500})),
              (SessionStopper::Outcome{{8, 7}, {500}}));
    EXPECT_TRUE(table.signals.pidsSent(ProcessSignal::kill).empty());
    EXPECT_TRUE(table.clock.sleeps().empty());
}

}  // namespace
}  // namespace tarnwick

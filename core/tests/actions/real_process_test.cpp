// Ending real process trees made of pellmark-test-helper. Each test bounds its own time and
// leaves no process behind (HelperProcesses kills and reaps everything it started).
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>

#include "actions/app_remover.h"
#include "actions/session_stopper.h"
#include "testing/helper_processes.h"

namespace tarnwick {
namespace {

using Clock = std::chrono::steady_clock;

double secondsSince(Clock::time_point start) {
    return std::chrono::duration<double>(Clock::now() - start).count();
}

// The real sender, but after each SIGTERM it waits until the member has written its record, so
// the record file shows the order in which the signals went out rather than the order in which
// two CPUs happened to schedule the members.
class SerialisingSender : public SignalSender {
public:
    SerialisingSender(const testing::HelperProcesses& helpers)
        : real_(makeSignalSender()), helpers_(helpers) {}

protected:
    std::optional<StartTime> readStartTime(Pid pid) override { return real_->startTime(pid); }
    int deliver(Pid pid, StartTime listedStart, ProcessSignal signal) override {
        int error = real_->send(pid, listedStart, signal);
        if (error == 0 && signal == ProcessSignal::terminate) helpers_.waitForTermRecord(pid, 2.0);
        return error;
    }

private:
    std::unique_ptr<SignalSender> real_;
    const testing::HelperProcesses& helpers_;
};

// Depth of each member below `root`, from the ready lines.
std::map<Pid, int> depths(const std::vector<std::pair<Pid, Pid>>& members, Pid root) {
    std::map<Pid, Pid> parent(members.begin(), members.end());
    std::map<Pid, int> depth;
    for (const auto& [pid, ppid] : members) {
        int d = 0;
        for (Pid p = pid; p != root && parent.contains(p); p = parent[p]) ++d;
        depth[pid] = d;
    }
    return depth;
}

TEST(RealProcesses, SessionStopperTermsDeepestFirstThenTheRoot) {
    testing::HelperProcesses helpers;
    // A session of depth 3 below its root, two children each: 15 processes.
    Pid root = helpers.start({{"DEPTH", "3"}, {"FANOUT", "2"}}, 15);
    auto members = helpers.members();
    std::vector<Pid> pids;
    for (const auto& [pid, ppid] : members) pids.push_back(pid);

    auto tools = ProcessTools::system();
    tools.signals = std::make_shared<SerialisingSender>(helpers);
    auto start = Clock::now();
    auto ended =
        SessionStopper::stop(tools, pids, root, ::getpid(), tools.signals->startTimes(pids)).ended;
    const double seconds = secondsSince(start);

    auto order = helpers.termOrder();
    auto depth = depths(members, root);
    std::vector<Pid> expected = pids;
    std::sort(expected.begin(), expected.end(), [&](Pid a, Pid b) {
        if (depth[a] != depth[b]) return depth[a] > depth[b];
        return a < b;
    });
    EXPECT_EQ(order, expected)
        << "members recorded SIGTERM deepest first, ascending pid within a level";
    EXPECT_EQ(order.back(), root);
    EXPECT_EQ(ended, expected);
    for (auto pid : pids) EXPECT_FALSE(testing::HelperProcesses::isRunning(pid)) << pid;
    EXPECT_LT(seconds, 2.5) << "all exited on SIGTERM: no three-second wait";
    std::cout << "[ timing   ] 15-process session stopped in " << seconds << " s\n";
}

TEST(RealProcesses, SessionStopperKillsAMemberThatIgnoresTermAfterThreeSeconds) {
    testing::HelperProcesses helpers;
    Pid root = helpers.start({{"DEPTH", "1"}}, 2);
    Pid stubborn = helpers.start({{"IGNORE_TERM", "1"}});
    std::vector<Pid> pids;
    for (const auto& [pid, ppid] : helpers.members()) pids.push_back(pid);

    auto start = Clock::now();
    auto tools = ProcessTools::system();
    auto ended =
        SessionStopper::stop(tools, pids, root, ::getpid(), tools.signals->startTimes(pids)).ended;
    const double seconds = secondsSince(start);

    std::sort(pids.begin(), pids.end());
    auto endedSorted = ended;
    std::sort(endedSorted.begin(), endedSorted.end());
    EXPECT_EQ(endedSorted, pids);
    EXPECT_EQ(ended.back(), root);
    EXPECT_FALSE(testing::HelperProcesses::isRunning(stubborn));
    auto recorded = helpers.termOrder();
    EXPECT_EQ(std::count(recorded.begin(), recorded.end(), stubborn), 0) << "it never took SIGTERM";
    EXPECT_GE(seconds, 2.9) << "the stopper waits its three seconds";
    EXPECT_LT(seconds, 5.0) << "and not much more";
    std::cout << "[ timing   ] session with a SIGTERM-ignoring member stopped in " << seconds
              << " s\n";
}

TEST(RealProcesses, AppRemoverFreezesThenKillsARespawningTree) {
    testing::HelperProcesses helpers;
    // Every member replaces a child that dies: 7 processes.
    Pid root = helpers.start({{"DEPTH", "2"}, {"FANOUT", "2"}, {"RESPAWN", "1"}}, 7);
    auto members = helpers.members();

    // The tree really respawns: a leaf killed on its own is replaced.
    auto depth = depths(members, root);
    std::vector<Pid> leaves;
    for (const auto& [pid, d] : depth) {
        if (d == 2) leaves.push_back(pid);
    }
    ASSERT_EQ(leaves.size(), 4u);
    auto sender = makeSignalSender();
    ASSERT_EQ(sender->send(leaves[0], sender->startTimes({leaves[0]}), ProcessSignal::kill), 0);
    ASSERT_TRUE(helpers.waitForMembers(8, 5.0)) << "the parent forked a replacement";

    // One leaf belongs to a kept profile: it must survive the removal.
    const Pid kept = leaves[1];
    auto start = Clock::now();
    auto tools = ProcessTools::system();
    auto result =
        AppRemover::remove(tools, {root}, tools.signals->startTimes({root}), {kept}, ::getpid());
    const double seconds = secondsSince(start);

    EXPECT_EQ(helpers.members().size(), 8u) << "nothing respawned during the removal";

    std::vector<Pid> shouldEnd;
    for (const auto& [pid, ppid] : helpers.members()) {
        if (pid != leaves[0] && pid != kept) shouldEnd.push_back(pid);
    }
    std::sort(shouldEnd.begin(), shouldEnd.end());
    EXPECT_EQ(result.ended, shouldEnd);
    // Nothing can respawn afterwards either: every process that could fork a replacement is gone.
    for (Pid pid : shouldEnd) {
        EXPECT_FALSE(testing::HelperProcesses::isRunning(pid)) << pid << " still runs";
    }
    EXPECT_EQ(result.skipped, (std::vector<Pid>{kept}));
    for (auto pid : shouldEnd) EXPECT_FALSE(testing::HelperProcesses::isRunning(pid)) << pid;
    EXPECT_TRUE(testing::HelperProcesses::isRunning(kept));
    EXPECT_LT(seconds, 2.0) << "all died at once: no two-second wait";
    std::cout << "[ timing   ] respawning tree removed in " << seconds << " s\n";
}

}  // namespace
}  // namespace tarnwick

// A pid that is listed, ends, and is taken by an unrelated process: nothing that ends processes
// may signal the newcomer. The reuse is forced through /proc/sys/kernel/ns_last_pid (root only);
// the tests skip where that cannot be written.
#include <gtest/gtest.h>
#include <signal.h>
#include <unistd.h>

#include <functional>
#include <string>

#include "actions/app_remover.h"
#include "actions/process_ender.h"
#include "actions/session_stopper.h"
#include "testing/helper_processes.h"
#include "testing/pid_reuse.h"

namespace tarnwick {
namespace {

// Each row wraps one ending path behind the same signature, so a single loop can hand it a pid
// together with the start time of that pid's former owner. A new path that ends processes needs a
// row here to be covered.
TEST(PidReuse, NoEndingPathSignalsTheProcessThatTookAListedPid) {
    struct Row {
        const char* name;
        std::map<std::string, std::string> settings;
        // Has to agree with settings: a DEPTH of 1 means a root and one child, hence 2.
        std::size_t members;
        // Runs the path on the reused pid; returns what it reported as ended.
        std::function<std::vector<Pid>(Pid, const StartTimes&)> end;
    };
    const std::vector<Row> rows = {
        {"an engine action, force quit",
         {},
         1,
         [](Pid pid, const StartTimes& listed) {
             auto signals = makeSignalSender();
             auto outcome = ProcessEnder::signalAction(*signals, {pid}, true, {}, listed);
             // A pid with a new owner is reported as gone, the same as one that simply ended. The
             // expectation is non-fatal, so the signalled list is still returned and checked by
             // the loop.
             EXPECT_EQ(outcome.gone, (std::vector<Pid>{pid}));
             return outcome.signalled;
         }},
        {"a process picked in the dashboard",
         {},
         1,
         [](Pid pid, const StartTimes& listed) {
             auto signals = makeSignalSender();
             auto outcome = ProcessEnder::endEach(*signals, {pid}, "x", true, {}, listed);
             EXPECT_EQ(outcome.gone, (std::vector<Pid>{pid}));
             EXPECT_FALSE(outcome.failure);
             return outcome.ended;
         }},
        {"the session stopper",
         {},
         1,
         [](Pid pid, const StartTimes& listed) {
             // The reused pid serves as both the only listed member and the session root, so
             // neither role may get it signalled.
             return SessionStopper::stop(ProcessTools::system(), {pid}, pid, ::getpid(), listed)
                 .ended;
         }},
        {"the app remover, on a two-process tree",
         {{"DEPTH", "1"}},
         2,
         [](Pid pid, const StartTimes& listed) {
             // Only the root is listed. Its child is there to show that the remover does not work
             // its way down from a pid that changed hands.
             auto result =
                 AppRemover::remove(ProcessTools::system(), {pid}, listed, {}, ::getpid());
             EXPECT_EQ(result.gone, (std::vector<Pid>{pid}));
             return result.ended;
         }},
    };
    for (const auto& row : rows) {
        // Both sets live inside the loop, so the helpers of one row are cleaned up before the next
        // row forces its own reuse.
        testing::HelperProcesses first;
        testing::HelperProcesses second;
        auto signals = makeSignalSender();
        auto reused = testing::reusePid(first, second, row.settings, row.members,
                                        [&](Pid pid) { return signals->startTime(pid); });
        // Skipping returns from the whole test, so the remaining rows are not run either.
        if (!reused) GTEST_SKIP() << "pid reuse cannot be forced here (needs root)";

        // The map joins the current pid to the old start time; that mismatch is the only sign that
        // the process is a different one.
        EXPECT_TRUE(row.end(reused->pid, {{reused->pid, reused->listedStart}}).empty()) << row.name;
        for (const auto& [member, parent] : second.members()) {
            if (!testing::HelperProcesses::isRunning(member)) continue;  // strays from retries
            EXPECT_TRUE(second.settled(member, 5))
                << row.name << ": " << member << " was stopped or killed";
        }
        // Checked on its own because the loop above passes over members that are not running, and
        // would therefore miss a killed root.
        EXPECT_TRUE(testing::HelperProcesses::isRunning(reused->pid)) << row.name;
        EXPECT_TRUE(second.termOrder().empty()) << row.name << ": no SIGTERM reached it";
    }
}

}  // namespace
}  // namespace tarnwick

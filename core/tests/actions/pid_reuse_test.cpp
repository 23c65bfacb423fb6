// A pid that is listed, ends, and is taken by an unrelated process: nothing that ends processes
// may signal the newcomer. The reuse is forced through /proc/sys/kernel/ns_last_pid (root only);
// the tests skip where that cannot be written.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <fstream>
#include <functional>
#include <string>
#include <thread>

#include "actions/app_remover.h"
#include "actions/process_ender.h"
#include "actions/session_stopper.h"
#include "testing/helper_processes.h"

namespace tarnwick {
namespace {

bool setLastPid(Pid pid) {
    std::ofstream out("/proc/sys/kernel/ns_last_pid");
    if (!out) return false;
    out << pid;
    out.flush();
    return static_cast<bool>(out);
}

char stateOf(Pid pid) {
    std::ifstream in("/proc/" + std::to_string(pid) + "/stat");
    std::string stat((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    auto close = stat.rfind(')');
    return close == std::string::npos || close + 2 >= stat.size() ? '?' : stat[close + 2];
}

// A helper listed (pid and start time recorded), then killed and reaped, and a new helper
// started on the same pid with `settings`. nullopt when the pid could not be forced.
struct Reused {
    Pid pid;
    StartTimes listed;
};
std::optional<Reused> reusedPid(testing::HelperProcesses& first, testing::HelperProcesses& second,
                                const std::map<std::string, std::string>& settings,
                                std::size_t members) {
    auto signals = makeSignalSender();
    const Pid pid = first.start({});
    const StartTimes listed = signals->startTimes({pid});
    if (!listed.contains(pid)) return std::nullopt;
    ::kill(pid, SIGKILL);
    int status = 0;
    ::waitpid(pid, &status, 0);
    // The start time counts clock ticks: let one pass, so that the newcomer differs from the
    // listed process even when both started in the same hundredth of a second.
    std::this_thread::sleep_for(std::chrono::milliseconds(30));
    for (int attempt = 0; attempt < 40; ++attempt) {
        if (!setLastPid(pid - 1)) return std::nullopt;
        if (second.start(settings, members) == pid) return Reused{pid, listed};
        // Another process on the machine took the pid first; the stray helper is reaped later.
    }
    return std::nullopt;
}

TEST(PidReuse, NoEndingPathSignalsTheProcessThatTookAListedPid) {
    struct Row {
        const char* name;
        std::map<std::string, std::string> settings;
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
             return SessionStopper::stop(ProcessTools::system(), {pid}, pid, ::getpid(), listed);
         }},
        {"the app remover, on a two-process tree",
         {{"DEPTH", "1"}},
         2,
         [](Pid pid, const StartTimes& listed) {
             auto result =
                 AppRemover::remove(ProcessTools::system(), {pid}, listed, {}, ::getpid());
             EXPECT_EQ(result.gone, (std::vector<Pid>{pid}));
             return result.ended;
         }},
    };
    for (const auto& row : rows) {
        testing::HelperProcesses first;
        testing::HelperProcesses second;
        auto reused = reusedPid(first, second, row.settings, row.members);
        if (!reused) GTEST_SKIP() << "pid reuse cannot be forced here (needs root)";

        EXPECT_TRUE(row.end(reused->pid, reused->listed).empty()) << row.name;
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
        for (const auto& [member, parent] : second.members()) {
            if (!testing::HelperProcesses::isRunning(member)) continue;  // strays from retries
            EXPECT_EQ(stateOf(member), 'S')
                << row.name << ": " << member << " was neither stopped nor killed";
        }
        EXPECT_TRUE(testing::HelperProcesses::isRunning(reused->pid)) << row.name;
        EXPECT_TRUE(second.termOrder().empty()) << row.name << ": no SIGTERM reached it";
    }
}

}  // namespace
}  // namespace tarnwick

/*
 * Starts real child processes to check that notifications are sent, capped, ended and reaped. Fake
 * tools on PATH record what they were given in a file, and the tests poll for that file because a
 * launch returns before its child has finished. The launcher's running count, the remaining
 * children and the thread count are polled in the same way.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "fake_tool_dir.h"
#include "platform/detached_launcher.h"
#include "platform/notifier.h"
#include "testing/eventually.h"
#include "testing/helper_processes.h"

namespace tarnwick {
namespace {

using namespace testing;
using std::chrono::milliseconds;

// Takes no launcher, so it covers the whole test process: a child left by an earlier test would
// fail a later one.
bool no_children_left() { return child_states().empty(); }

// A fake notify-send that writes its arguments, one a line, and where its streams lead.
std::string recording_notify_send(const std::filesystem::path& record) {
    // The record is written under a .tmp name and renamed last, so a test that sees it exist can
    // read it whole. The streams are read through /proc/$$, the script's own shell, because
    // readlink runs in a command substitution whose own stdout is a pipe.
    return "out=" + record.string() + "\n" +
           "for a in \"$@\"; do printf '%s\\n' \"$a\" >> \"$out.tmp\"; done\n"
           "for fd in 0 1 2; do printf 'fd%s %s\\n' $fd \"$(readlink /proc/$$/fd/$fd)\" >> "
           "\"$out.tmp\"; done\n"
           "mv \"$out.tmp\" \"$out\"\n";
}

TEST(LinuxNotifier, RunsNotifySendThroughPathWithTitleBodyAndUrgency) {
    struct Row {
        Notification n;
        std::string expected;
    };
    // The "--" ends option parsing, so the body "-u low" arrives as text instead of being read as
    // an urgency option.
    const std::vector<Row> rows = {
        {{Level::Critical, "\xF0\x9F\x9A\xA8 Memory Critical", "Swap is full · Quit 'Chrome'"},
         "--urgency=critical\n--\n\xF0\x9F\x9A\xA8 Memory Critical\nSwap is full · Quit "
         "'Chrome'\n"},
        {{Level::Warn, "\xE2\x9A\xA0\xEF\xB8\x8F Memory Warning", "-u low"},
         "--urgency=normal\n--\n\xE2\x9A\xA0\xEF\xB8\x8F Memory Warning\n-u low\n"},
    };
    for (const Row& r : rows) {
        // A new folder for each row, so that the previous row's record cannot satisfy the wait
        // below.
        FakeToolDir tools;
        const auto record = tools.file("record");
        tools.add_script("notify-send", recording_notify_send(record));
        auto notifier = make_notifier();
        Result<bool> started = notifier->notify(r.n);
        ASSERT_TRUE(started.ok());
        EXPECT_TRUE(started.value());
        ASSERT_TRUE(eventually([&] { return std::filesystem::exists(record); }));
        EXPECT_EQ(read_file(record), r.expected + "fd0 /dev/null\nfd1 /dev/null\nfd2 /dev/null\n");
        EXPECT_TRUE(eventually(no_children_left)) << "the finished notifier was not reaped";
    }
}

TEST(LinuxNotifier, MissingNotifySendIsNotAnError) {
    testing::TempFolder empty;
    // PATH leads only to an empty folder here, so the tool cannot be found. The result is a
    // success holding false, which a caller can tell apart from an error.
    ScopedEnv path("PATH", empty.path().string());
    auto notifier = make_notifier();
    Result<bool> started = notifier->notify({Level::Warn, "t", "b"});
    ASSERT_TRUE(started.ok());
    EXPECT_FALSE(started.value());
}

TEST(DetachedLauncher, ReapsChildrenThatExitAtOnceWithoutLeakingThreads) {
    // Taken before the launcher exists, so any threads it starts must be gone again while it is
    // still alive.
    const int threads_before = thread_count();
    // The cap of 1000 lies above the 300 launches, so a refused launch cannot be blamed on it.
    DetachedLauncher launcher(DetachedLimits{1000, milliseconds(10'000)});
    int started = 0;
    for (int i = 0; i < 300; ++i) {
        Result<bool> r = launcher.launch({"true"});
        ASSERT_TRUE(r.ok());
        started += r.value() ? 1 : 0;
    }
    EXPECT_EQ(started, 300);
    EXPECT_TRUE(eventually([&] { return launcher.running() == 0; }));
    EXPECT_TRUE(eventually(no_children_left));
    EXPECT_TRUE(eventually([&] { return thread_count() <= threads_before; }));
}

TEST(DetachedLauncher, HungChildrenAreCappedThenKilledAndReaped) {
    FakeToolDir tools;
    // With exec the sleep replaces the shell, so the launched process is itself the one that
    // hangs.
    tools.add_script("hang", "exec sleep 1000\n");
    DetachedLauncher launcher(DetachedLimits{2, milliseconds(300)});
    EXPECT_TRUE(launcher.launch({"hang"}).value());
    EXPECT_TRUE(launcher.launch({"hang"}).value());
    // Two still run: a third is skipped rather than piling up.
    EXPECT_FALSE(launcher.launch({"hang"}).value());
    EXPECT_EQ(launcher.running(), 2u);
    EXPECT_TRUE(eventually([&] { return launcher.running() == 0; }));
    EXPECT_TRUE(eventually(no_children_left));
    // With the hung ones gone, launching works again.
    EXPECT_TRUE(launcher.launch({"true"}).value());
    EXPECT_TRUE(eventually([&] { return launcher.running() == 0; }));
}

// A hung notifier is ended with everything it started, not only its own process.
TEST(DetachedLauncher, AHungChildIsEndedWithItsProcessGroup) {
    FakeToolDir tools;
    const auto record = tools.file("helper.pid");
    // The helper's pid is published by rename, like the record above. The wait keeps the script
    // alive, so script and helper are both running when the 300 ms limit is reached.
    tools.add_script("hang", "sleep 1000 &\necho $! > " + record.string() + ".tmp\nmv " +
                                 record.string() + ".tmp " + record.string() + "\nwait\n");
    DetachedLauncher launcher(DetachedLimits{1, milliseconds(300)});
    ASSERT_TRUE(launcher.launch({"hang"}).value());
    ASSERT_TRUE(eventually([&] { return std::filesystem::exists(record); }));
    std::ifstream in(record);
    int helper = 0;
    in >> helper;
    // A failed read leaves 0, and the check on the helper below would then say nothing about it.
    ASSERT_GT(helper, 1);
    // The running count covers the launched script, not the sleep it started, so the helper is
    // checked separately by pid.
    EXPECT_TRUE(eventually([&] { return launcher.running() == 0; }));
    EXPECT_TRUE(eventually([&] { return !HelperProcesses::isRunning(helper); }))
        << "what the notifier started still runs";
}

}  // namespace
}  // namespace tarnwick

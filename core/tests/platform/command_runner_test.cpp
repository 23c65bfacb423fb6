#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>

#include "platform/command_runner.h"
#include "testing/eventually.h"
#include "testing/helper_processes.h"
#include "testing/temp_folder.h"

namespace tarnwick {
namespace {

TEST(CommandRunner, RunsToolsByAbsolutePathOnly) {
    auto runner = makeCommandRunner();
    testing::TempFolder folder;
    const auto marker = (folder.path() / "marker").string();

    struct Row {
        const char* name;
        std::string path;
        std::vector<std::string> arguments;
        CommandResult expected;
    };
    const std::vector<Row> rows = {
        {"arguments reach the tool as they are, no shell",
         "/bin/echo",
         {"$(touch " + marker + ")", "a b", "*"},
         {true, 0, "$(touch " + marker + ") a b *\n", ""}},
        {"standard error apart",
         "/bin/sh",
         {"-c", "echo out; echo err >&2; exit 3"},
         {true, 3, "out\n", "err\n"}},
        {"standard input is empty", "/bin/cat", {}, {true, 0, "", ""}},
        {"a missing tool is not started", "/bin/launchctl", {"list"}, {false, -1, "", ""}},
        {"a relative path is not searched", "echo", {"x"}, {false, -1, "", ""}},
        {"an empty path", "", {}, {false, -1, "", ""}},
        {"killed by a signal", "/bin/sh", {"-c", "kill -KILL $$"}, {true, -1, "", ""}},
    };
    for (const auto& row : rows) {
        auto result = runner->run(row.path, row.arguments);
        EXPECT_EQ(result.started, row.expected.started) << row.name;
        EXPECT_EQ(result.exitStatus, row.expected.exitStatus) << row.name;
        EXPECT_EQ(result.output, row.expected.output) << row.name;
        EXPECT_EQ(result.errorOutput, row.expected.errorOutput) << row.name;
    }
    EXPECT_FALSE(std::filesystem::exists(marker));
}

TEST(CommandRunner, ReadsLargeOutputOnBothStreamsWhole) {
    // More than a pipe holds on each stream: reading one to its end first would deadlock.
    auto result = makeCommandRunner()->run(
        "/bin/sh",
        {"-c",
         "head -c 300000 /dev/zero >&2; head -c 300000 /dev/zero; head -c 1000 /dev/zero >&2"});
    EXPECT_EQ(result.exitStatus, 0);
    EXPECT_EQ(result.output.size(), 300000u);
    EXPECT_EQ(result.errorOutput.size(), 301000u);
}

// A tool past its limits is killed with everything it started, and the caller is told which
// limit it met: a hung systemctl or an abandoned password dialog never holds a worker for ever,
// and a tool that prints without end never fills the application's memory.
TEST(CommandRunner, AToolPastItsLimitsIsKilledWithWhatItStarted) {
    struct Row {
        const char* name;
        std::string script;  // prints the pid of a process it started, first
        bool timedOut;
        bool truncated;
    };
    const std::vector<Row> rows = {
        {"it never ends", "sleep 600 & echo $!; wait", true, false},
        {"it closes its output and keeps running", "sleep 600 & echo $!; exec >&- 2>&-; wait", true,
         false},
        {"it prints without end", "sleep 600 & echo $!; exec yes", false, true},
    };
    CommandLimits limits;
    limits.timeout = std::chrono::milliseconds(300);
    limits.maxOutputBytes = 1u << 20;
    auto runner = makeCommandRunner(limits);
    for (const auto& row : rows) {
        const auto result = runner->run("/bin/sh", {"-c", row.script});
        EXPECT_TRUE(result.started) << row.name;
        EXPECT_EQ(result.exitStatus, -1) << row.name;
        EXPECT_EQ(result.timedOut, row.timedOut) << row.name;
        EXPECT_EQ(result.truncated, row.truncated) << row.name;
        EXPECT_LE(result.output.size(), limits.maxOutputBytes) << row.name;
        const int started = std::atoi(result.output.c_str());
        ASSERT_GT(started, 1) << row.name;
        EXPECT_TRUE(testing::eventually([&] {
            return !testing::HelperProcesses::isRunning(started);
        })) << row.name
            << ": what the tool started is still running";
    }
}

}  // namespace
}  // namespace tarnwick

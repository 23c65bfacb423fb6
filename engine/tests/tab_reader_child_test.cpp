#include <gtest/gtest.h>

#include <signal.h>

#include <string>

#include "collect/timed_child.h"
#include "fake_tool_dir.h"
#include "testing/eventually.h"

namespace tarnwick {
namespace {

using namespace testing;
using std::chrono::milliseconds;
using End = ChildOutcome::End;

// Kills the processes whose pids a fake tool wrote to a file, whatever the test's outcome.
class KillListed {
public:
    explicit KillListed(std::filesystem::path file) : file_(std::move(file)) {}
    ~KillListed() {
        std::istringstream pids(read_file(file_));
        long pid = 0;
        while (pids >> pid) {
            if (pid > 1) ::kill(static_cast<pid_t>(pid), SIGKILL);
        }
    }
    KillListed(const KillListed&) = delete;
    KillListed& operator=(const KillListed&) = delete;

private:
    std::filesystem::path file_;
};

TEST(TimedChild, EndsAndOutputs) {
    FakeToolDir tools;
    tools.add_script("canned", "printf 'hello\\nworld'\n");
    tools.add_script("failing", "printf partial\nexit 3\n");
    tools.add_script("reads-stdin", "cat\necho end\n");
    tools.add_script("noisy", "echo to-stderr >&2\necho to-stdout\n");
    tools.add_script("big", "head -c 1048576 /dev/zero | tr '\\0' 'a'\n");
    tools.add_script("self-kill", "echo before\nkill -9 $$\n");
    struct Row {
        const char* tool;
        End end;
        int exit_status;
        std::string output;
    };
    const Row rows[] = {
        {"canned", End::Exited, 0, "hello\nworld"},
        {"failing", End::Exited, 3, "partial"},
        {"reads-stdin", End::Exited, 0, "end\n"},  // standard input is empty, not inherited
        {"noisy", End::Exited, 0, "to-stdout\n"},
        {"big", End::Exited, 0, std::string(1 << 20, 'a')},  // more than a pipe holds
        {"self-kill", End::Signalled, -1, "before\n"},
        {"no-such-tool", End::NotStarted, -1, ""},
    };
    for (const Row& r : rows) {
        const ChildOutcome out =
            run_timed_child({r.tool}, ChildLimits{milliseconds(5), milliseconds(10'000)});
        EXPECT_EQ(out.end, r.end) << r.tool;
        EXPECT_EQ(out.exit_status, r.exit_status) << r.tool;
        EXPECT_EQ(out.output, r.output) << r.tool;
    }
    EXPECT_TRUE(eventually([] { return child_states().empty(); }));
}

TEST(TimedChild, PassesArgumentsUntouched) {
    FakeToolDir tools;
    tools.add_script("echo-args", "for a in \"$@\"; do printf '[%s]' \"$a\"; done\n");
    const ChildOutcome out =
        run_timed_child({"echo-args", "-e", "two words", "\"q\" $HOME *"}, ChildLimits{});
    EXPECT_EQ(out.end, End::Exited);
    EXPECT_EQ(out.output, "[-e][two words][\"q\" $HOME *]");
}

TEST(TimedChild, ChildThatNeverEndsIsKilledAndReapedAtTheDeadline) {
    FakeToolDir tools;
    tools.add_script("hang", "printf started\nexec sleep 1000\n");
    const auto before = std::chrono::steady_clock::now();
    const ChildOutcome out =
        run_timed_child({"hang"}, ChildLimits{milliseconds(40), milliseconds(300)});
    EXPECT_EQ(out.end, End::TimedOut);
    EXPECT_GE(std::chrono::steady_clock::now() - before, milliseconds(300));
    EXPECT_TRUE(child_states().empty()) << "the killed child must be reaped before returning";
}

TEST(TimedChild, OutputHeldOpenByAGrandchildCountsAsATimeOut) {
    FakeToolDir tools;
    const auto pids = tools.file("pids");
    KillListed cleanup(pids);
    tools.add_script("leaves-a-child",
                     "sleep 1000 &\necho $! > " + pids.string() + "\necho done\n");
    const ChildOutcome out =
        run_timed_child({"leaves-a-child"}, ChildLimits{milliseconds(10), milliseconds(300)});
    EXPECT_EQ(out.end, End::TimedOut);
    EXPECT_TRUE(child_states().empty());
}

}  // namespace
}  // namespace tarnwick

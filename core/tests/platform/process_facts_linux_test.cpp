/*
 * Checks how facts about a process are read from a proc tree and how signals are kept to the
 * intended process. Parsing is tried on raw bytes, then on a made-up tree whose values are known,
 * then on a live helper through makeProcessFacts. The signal tests use a fake for pids that must
 * never be signalled and a real helper for delivery, where the start time has to match as well as
 * the pid.
 */
#include <gtest/gtest.h>
#include <unistd.h>

#include <fstream>

#include "platform/fake/fake_signal_sender.h"
#include "platform/linux/process_facts_linux.h"
#include "testing/helper_processes.h"
#include "testing/temp_folder.h"

namespace tarnwick {
namespace {

TEST(LinuxProcessFacts, CmdlineParsing) {
    using Args = std::vector<std::string>;
    struct CmdRow {
        const char* name;
        std::string bytes;
        std::optional<Args> expected;
    };
    // Lengths are given because a std::string made from a bare literal stops at the first NUL. The
    // 27 is 17 + 3 + 7 bytes, each argument with its own NUL.
    const std::vector<CmdRow> cmdRows = {
        {"plain", std::string("/usr/bin/python3\0-u\0job.py\0", 27),
         Args{"/usr/bin/python3", "-u", "job.py"}},
        {"empty argument kept", std::string("a\0\0b\0", 5), Args{"a", "", "b"}},
        {"rewritten title without final NUL", "node server --port 1", Args{"node server --port 1"}},
        {"invalid bytes replaced", std::string("x\xff\0", 3), Args{"x\xEF\xBF\xBD"}},
        {"kernel thread or zombie", "", std::nullopt},
    };
    for (const auto& row : cmdRows) EXPECT_EQ(parseCmdline(row.bytes), row.expected) << row.name;
    // The status footprint is read by the shared reader (procfs/tests/proc_status_test.cpp).
}

TEST(LinuxProcessFacts, ReadsAFixtureTree) {
    testing::TempFolder proc;
    auto dir = proc.path() / "42";
    std::filesystem::create_directories(dir);
    // The targets need not exist: what is expected back is the text of the link.
    std::filesystem::create_symlink("/opt/Tool/bin/tool", dir / "exe");
    std::filesystem::create_symlink("/home/x/project", dir / "cwd");
    std::ofstream(dir / "cmdline") << std::string("tool\0--flag\0", 12);
    std::ofstream(dir / "status") << "RssAnon:\t 2048 kB\nVmSwap:\t 1024 kB\n";

    LinuxProcessFacts facts(proc.path());
    EXPECT_EQ(facts.executablePath(42), "/opt/Tool/bin/tool");
    EXPECT_EQ(facts.workingDirectory(42), "/home/x/project");
    EXPECT_EQ(facts.arguments(42), (std::vector<std::string>{"tool", "--flag"}));
    // RssAnon and VmSwap added up: 2048 + 1024 = 3072 kB, which is 3 MB.
    EXPECT_EQ(facts.footprintBytes(42), 3u * 1048576);
    EXPECT_EQ(facts.responsiblePid(42), 42);
    for (Pid missing : {43, 0, -1}) {
        EXPECT_EQ(facts.executablePath(missing), std::nullopt);
        EXPECT_EQ(facts.arguments(missing), std::nullopt);
        EXPECT_EQ(facts.workingDirectory(missing), std::nullopt);
        EXPECT_EQ(facts.footprintBytes(missing), std::nullopt);
    }
}

TEST(LinuxProcessFacts, ReadsALiveHelper) {
    testing::HelperProcesses helpers;
    Pid pid = helpers.start({{"ALLOC_MB", "24"}});
    auto facts = makeProcessFacts();
    // The kernel's exe link has symbolic links resolved, hence canonical here, while the arguments
    // keep the path just as it was passed.
    EXPECT_EQ(facts->executablePath(pid),
              std::filesystem::canonical(PELLMARK_TEST_HELPER).string());
    EXPECT_EQ(facts->arguments(pid), (std::vector<std::string>{PELLMARK_TEST_HELPER}));
    EXPECT_EQ(facts->workingDirectory(pid), std::filesystem::current_path().string());
    auto footprint = facts->footprintBytes(pid);
    ASSERT_TRUE(footprint);
    EXPECT_GE(*footprint, 24u * 1048576) << "the touched allocation is private memory";
    EXPECT_EQ(facts->currentUserId(), static_cast<std::uint32_t>(::getuid()));
}

TEST(SignalSender, NoImplementationSeesPidsBelowTwo) {
    FakeSignalSender signals;
    // To kill(), 0 means the caller's own process group, -1 everything it may signal and other
    // negatives a group, while 1 is init; none of them names a single ordinary process.
    for (Pid pid : {0, 1, -1, -42, INT32_MIN}) {
        for (auto signal : {ProcessSignal::terminate, ProcessSignal::kill, ProcessSignal::stop}) {
            EXPECT_EQ(signals.send(pid, FakeSignalSender::kDefaultStart, signal), EPERM);
            EXPECT_EQ(signals.startTime(pid), std::nullopt);
        }
    }
    EXPECT_TRUE(signals.sent().empty());
    EXPECT_EQ(signalName(ProcessSignal::stop), "SIGSTOP");
}

TEST(SignalSender, SignalsALiveHelper) {
    testing::HelperProcesses helpers;
    Pid pid = helpers.start({});
    auto signals = makeSignalSender();
    auto start = signals->startTime(pid);
    ASSERT_TRUE(start);
    // A pid can be reused, so pid and start time together identify the process. One unit off must
    // already be refused.
    EXPECT_EQ(signals->send(pid, *start + 1, ProcessSignal::terminate), ESRCH)
        << "another start time: another process, never signalled";
    EXPECT_EQ(signals->send(pid, StartTimes{}, ProcessSignal::terminate), ESRCH)
        << "a pid never listed is never signalled";
    EXPECT_EQ(signals->send(pid, *start, ProcessSignal::terminate), 0);
    EXPECT_TRUE(helpers.waitForTermRecord(pid, 5.0));
    // Three sends went to this pid, and only the last, with the right start time, may have reached
    // it. The wait above comes first so that the record exists.
    EXPECT_EQ(helpers.termOrder(), (std::vector<Pid>{pid})) << "one SIGTERM arrived, not three";
    EXPECT_EQ(signals->send(INT32_MAX, 1, ProcessSignal::terminate), ESRCH);
}

}  // namespace
}  // namespace tarnwick

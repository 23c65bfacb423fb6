/*
 * Exercises the process tree logic against fakes, so no command is run and no signal is sent.
 * Scripted command results pass through the ps table and the launchd services into parent, state
 * and job maps, and from those into the set of protected pids. That set then decides which end
 * requests reach the signal sender. The remaining tests cover memory footprints, the order in
 * which a tree is shown and the choice of the heaviest browser tabs.
 */
#include <gtest/gtest.h>

#include <cerrno>
#include <cmath>

#include "platform/fake/fake_command_runner.h"
#include "platform/fake/fake_process_facts.h"
#include "platform/fake/fake_signal_sender.h"
#include "process/launchd_services.h"
#include "process/process_tree.h"
#include "process/ps_process_table.h"

namespace tarnwick {
namespace {

// A command that started, exited with 0 and wrote nothing to its error output.
CommandResult ok(std::string output) { return CommandResult{true, 0, std::move(output), ""}; }

TEST(ProcessTree, RunNeedsStartExitZeroAndUtf8) {
    struct Row {
        const char* name;
        CommandResult result;
        std::optional<std::string> expected;
    };
    // Output is used only when the command ran to a clean end: the rows with exit codes 1 and -1
    // carry perfectly readable text and still give nothing. An invalid byte rejects the whole
    // output here.
    const std::vector<Row> rows = {
        {"clean output", ok("a\n"), "a\n"},
        {"not started", CommandResult{}, std::nullopt},
        {"non-zero exit", CommandResult{true, 1, "a\n", ""}, std::nullopt},
        {"killed", CommandResult{true, -1, "a\n", ""}, std::nullopt},
        {"invalid UTF-8", ok("a\xff\n"), std::nullopt},
    };
    for (const auto& row : rows) {
        FakeCommandRunner runner;
        runner.serveAny("/bin/tool", row.result);
        EXPECT_EQ(ProcessTree::run(runner, "/bin/tool", {}), row.expected) << row.name;
    }
}

// The macOS table and service processes: ps and launchctl through the command runner.
TEST(ProcessTree, PsAndLaunchctlCommandLinesAndEmptyResultsOnFailure) {
    auto runner = std::make_shared<FakeCommandRunner>();
    // The fake answers exact command lines, so these also pin down the arguments. The "=" after
    // each ps column suppresses the header, whereas launchctl prints one that the parser has to
    // skip.
    runner->serve({"/bin/ps", "-Ao", "pid=,ppid="}, ok("  10 1\n  11 10\n"));
    runner->serve({"/bin/ps", "-Ao", "pid=,stat="}, ok("  10 Ss\n"));
    runner->serve({"/bin/launchctl", "list"},
                  ok("PID\tStatus\tLabel\n10\t0\tcom.example.a\n11\t0\tapplication.x.1\n"));
    PsProcessTable table(runner);
    LaunchdServices services(runner);
    EXPECT_EQ(ProcessTree::processParents(table), (ParentMap{{10, 1}, {11, 10}}));
    EXPECT_EQ(table.listing().at(11), (ListedProcess{10, std::nullopt}))
        << "ps gives no start time with the parent";
    EXPECT_EQ(ProcessTree::processStates(table), (StateMap{{10, "Ss"}}));
    EXPECT_EQ(services.jobs(), (ServiceJobMap{{10, "com.example.a"}}))
        << "application instances are not the service manager's own";
    EXPECT_TRUE(services.bootoutEndsJobs());

    auto missing = std::make_shared<FakeCommandRunner>();  // no ps, no launchctl: all empty
    // The null members are not needed here: the protected set is built from the table and the
    // services alone. With both of them empty it still holds pid 1 and the caller's own pid.
    ProcessTools tools{missing,
                       nullptr,
                       nullptr,
                       nullptr,
                       std::make_shared<PsProcessTable>(missing),
                       std::make_shared<LaunchdServices>(missing)};
    EXPECT_TRUE(ProcessTree::processParents(*tools.table).empty());
    EXPECT_TRUE(tools.services->jobs().empty());
    EXPECT_EQ(ProcessTree::systemProtectedPids(tools, 4242), (PidSet{1, 4242}));
}

TEST(ProcessTree, ProtectedSets) {
    struct Row {
        const char* name;
        Pid self;
        ParentMap parents;
        PidSet launchd;
        PidSet expected;
    };
    // The walk climbs from self through the parents. A launchd job on the way is included but not
    // passed, so 300 is missing from the third result. It also ends at a missing entry, at parent
    // 0 and at a pid already visited, without which the cycle 500, 400, 500 would never finish.
    const std::vector<Row> rows = {
        {"self and ancestors up to 1", 500, {{500, 400}, {400, 1}}, {}, {1, 400, 500}},
        {"launchd jobs are added", 500, {{500, 400}, {400, 1}}, {77}, {1, 77, 400, 500}},
        {"walk stops at a launchd ancestor",
         500,
         {{500, 400}, {400, 300}, {300, 1}},
         {400},
         {1, 400, 500}},
        {"empty parent map: self only", 500, {}, {}, {1, 500}},
        {"missing parent entry", 500, {{400, 1}}, {}, {1, 500}},
        {"parent 0 ends the walk", 500, {{500, 0}}, {}, {1, 500}},
        {"a parent cycle ends", 500, {{500, 400}, {400, 500}}, {}, {1, 400, 500}},
        {"own parent is itself", 500, {{500, 500}}, {}, {1, 500}},
    };
    for (const auto& row : rows) {
        EXPECT_EQ(ProcessTree::protectedPids(row.self, row.parents, row.launchd), row.expected)
            << row.name;
    }
}

TEST(ProcessTree, EndRefusesLowAndProtectedPids) {
    struct Row {
        const char* name;
        Pid pid;
        bool force;
        int failure;  // what the system answers
        std::optional<int> expected;
        std::vector<FakeSignalSender::Sent> sent;
    };
    const PidSet protectedSet{1, 300};
    // For the refused pids nothing may be sent at all, since kill() gives 0 and negative numbers a
    // wider meaning: the caller's group, another group or, for -1, every process it may signal.
    // Refusals return EPERM like the system would. In the last row the signal is sent and the
    // system's own ESRCH comes back.
    const std::vector<Row> rows = {
        {"terminate", 42, false, 0, std::nullopt, {{42, ProcessSignal::terminate}}},
        {"force kills", 42, true, 0, std::nullopt, {{42, ProcessSignal::kill}}},
        {"pid 0", 0, true, 0, EPERM, {}},
        {"pid 1", 1, true, 0, EPERM, {}},
        {"negative pid (a process group)", -1, true, 0, EPERM, {}},
        {"lowest pid", INT32_MIN, true, 0, EPERM, {}},
        {"protected pid", 300, true, 0, EPERM, {}},
        {"gone", 43, false, ESRCH, ESRCH, {{43, ProcessSignal::terminate}}},
    };
    for (const auto& row : rows) {
        FakeSignalSender signals;
        if (row.failure) signals.failFor(row.pid, row.failure);
        EXPECT_EQ(ProcessTree::end(signals, row.pid, row.force, protectedSet,
                                   FakeSignalSender::listed({row.pid})),
                  row.expected)
            << row.name;
        EXPECT_EQ(signals.sent(), row.sent) << row.name;
    }
}

TEST(ProcessTree, FetchAsksOnlyForTheGivenPidsAndUsesFootprints) {
    auto runner = std::make_shared<FakeCommandRunner>();
    PsProcessTable table(runner);
    FakeProcessFacts facts;
    // Pids of zero or below are dropped first. If nothing is left no command may run, because
    // there would be no pid to put after -p.
    EXPECT_TRUE(ProcessTree::fetch(table, facts, {}).empty());
    EXPECT_TRUE(ProcessTree::fetch(table, facts, {0, -5}).empty());
    EXPECT_TRUE(runner->calls().empty()) << "nothing to ask, nothing started";

    // The pid list keeps the caller's order and its duplicates, so {20, -1, 10, 0, 20} must arrive
    // as "20,10,20"; any other text would not match the served command.
    runner->serve(
        {"/bin/ps", "-o", "pid=,ppid=,rss=,%cpu=,etime=,comm=", "-p", "20,10,20"},
        ok("   20    10  2048  1.5    00:10 /bin/a\xff\n   10     1  1024  0.0    00:20 /bin/b\n"));
    // ps reports 2048 KiB for this pid, which is 2.0 MB, so a result of 3.0 can only have come
    // from the footprint.
    facts.footprints[20] = 3 * 1048576;
    auto rows = ProcessTree::fetch(table, facts, {20, -1, 10, 0, 20});
    ASSERT_EQ(rows.size(), 2u);
    EXPECT_EQ(rows[0].rssMB, 3.0) << "footprint replaces rss";
    EXPECT_EQ(rows[0].name, "a\xEF\xBF\xBD") << "invalid bytes replaced, not fatal";
    EXPECT_EQ(rows[1].rssMB, 1.0) << "no footprint: rss stays";

    // The -ww option stops ps from cutting long argument lists to the display width, which could
    // lose the part that identifies the process.
    runner->serve({"/bin/ps", "-ww", "-o", "pid=,args=", "-p", "20"},
                  ok("20 /bin/a --type=renderer\n"));
    EXPECT_EQ(ProcessTree::arguments(table, {20}), (ArgumentMap{{20, "/bin/a --type=renderer"}}));
    EXPECT_TRUE(ProcessTree::arguments(table, {}).empty());

    auto failing = std::make_shared<FakeCommandRunner>();
    // The line is a well-formed row for pid 20, so only the exit code of 1 can make the result
    // empty.
    failing->serveAny("/bin/ps", CommandResult{true, 1, "20 10 1 1 00:01 x\n", ""});
    PsProcessTable failingTable(failing);
    EXPECT_TRUE(ProcessTree::fetch(failingTable, facts, {20}).empty());
}

TEST(ProcessTree, FootprintInMebibytes) {
    FakeProcessFacts facts;
    // 1572864 / 1048576 is 1.5. A pid without a footprint gives no value rather than zero, so
    // callers can fall back to another figure.
    facts.footprints[7] = 1572864;
    EXPECT_EQ(ProcessTree::footprintMB(facts, 7), 1.5);
    EXPECT_EQ(ProcessTree::footprintMB(facts, 8), std::nullopt);
}

// Builds a row in which only the pid, the parent and the size vary.
ProcessRow row(Pid pid, Pid ppid, double mb) {
    return ProcessRow{pid, ppid, mb, 0, "00:01", "/x", "x"};
}

// Reduces the ordered tree to pid and depth, which is enough to check both sequence and nesting.
std::vector<std::pair<Pid, int>> shape(const std::vector<TreeEntry>& entries) {
    std::vector<std::pair<Pid, int>> out;
    for (const auto& e : entries) out.push_back({e.row.pid, e.depth});
    return out;
}

TEST(ProcessTree, OrderedTree) {
    struct Row {
        const char* name;
        std::vector<ProcessRow> rows;
        std::vector<std::pair<Pid, int>> expected;
    };
    // In the first row 4 leads with 50, 2 comes before 3 because both weigh 5, and 5 follows its
    // parent 3 one level deeper. A cycle has no natural root, so its heaviest member, 11, becomes
    // one. Pid 12, its own parent, comes after the real root 13 although it is heavier. NaN needs
    // a fixed place because comparing with it directly would break the ordering a sort relies on.
    const std::vector<Row> rows = {
        {"heavier siblings first, pid breaks ties",
         {row(1, 0, 10), row(3, 1, 5), row(2, 1, 5), row(4, 1, 50), row(5, 3, 1)},
         {{1, 0}, {4, 1}, {2, 1}, {3, 1}, {5, 2}}},
        {"two roots by weight", {row(8, 100, 1), row(9, 100, 2)}, {{9, 0}, {8, 0}}},
        {"a two-process cycle", {row(10, 11, 1), row(11, 10, 2)}, {{11, 0}, {10, 1}}},
        {"own parent", {row(12, 12, 1), row(13, 1, 0)}, {{13, 0}, {12, 0}}},
        {"later duplicate replaces",
         {row(20, 0, 1), row(21, 20, 1), row(21, 0, 9)},
         {{21, 0}, {20, 0}}},
        {"NaN size sorts last", {row(30, 0, NAN), row(31, 0, 0)}, {{31, 0}, {30, 0}}},
        {"empty", {}, {}},
    };
    for (const auto& r : rows) {
        EXPECT_EQ(shape(ProcessTree::ordered(r.rows)), r.expected) << r.name;
    }

    // A long chain does not exhaust the stack.
    std::vector<ProcessRow> chain;
    // Makes 50000 rows, each the child of the one before. Pid 1 is not among them, so pid 2 is the
    // root at depth 0 and the last row sits at 49999.
    for (Pid pid = 2; pid < 50002; ++pid) chain.push_back(row(pid, pid - 1, 1));
    auto deep = ProcessTree::ordered(chain);
    ASSERT_EQ(deep.size(), chain.size());
    EXPECT_EQ(deep.back().depth, 49999);
}

TEST(ProcessTree, HeaviestTabs) {
    // The three heaviest rows must lose: 5 is a GPU process, 6 has no known arguments and 4 hosts
    // an extension. That leaves 2 and 3 at 300, in pid order, and then 1.
    const std::vector<ProcessRow> rows = {row(1, 0, 100), row(2, 0, 300), row(3, 0, 300),
                                          row(4, 0, 500), row(5, 0, 900), row(6, 0, 700)};
    const ArgumentMap args = {
        {1, "Chrome Helper --type=renderer"},
        {2, "Chrome Helper --type=renderer --lang=en"},
        {3, "Chrome Helper --type=renderer"},
        {4, "Chrome Helper --type=renderer --extension-process"},
        {5, "Chrome Helper --type=gpu-process"},
    };
    auto pids = [](const std::vector<ProcessRow>& r) {
        std::vector<Pid> out;
        for (const auto& x : r) out.push_back(x.pid);
        return out;
    };
    struct Row {
        const char* name;
        PidSet skip;
        std::size_t limit;
        std::vector<Pid> expected;
    };
    // Skipped pids are removed before the limit is applied, and a limit above the number of tabs
    // returns all of them.
    const std::vector<Row> table = {
        {"heaviest three, ties by pid", {}, 3, {2, 3, 1}},
        {"skip set", {2}, 3, {3, 1}},
        {"limit 0", {}, 0, {}},
        {"limit above count", {}, 10, {2, 3, 1}},
    };
    for (const auto& r : table) {
        EXPECT_EQ(pids(ProcessTree::heaviestTabs(rows, args, r.skip, r.limit)), r.expected)
            << r.name;
    }
}

}  // namespace
}  // namespace tarnwick

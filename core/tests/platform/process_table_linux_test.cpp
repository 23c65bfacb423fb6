// The process table and the service manager's processes read straight from /proc: a fixture
// tree, the live table with real helper processes (and never a ps started), and a helper moved
// into a real cgroup named like a service.
#include "platform/linux/process_table_linux.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>

#include "actions/app_remover.h"
#include "actions/process_ender.h"
#include "actions/session_stopper.h"
#include "platform/fake/fake_command_runner.h"
#include "process/process_tree.h"
#include "testing/helper_processes.h"
#include "testing/stat_text.h"
#include "testing/temp_folder.h"
#include "testing/unit_cgroup.h"

namespace tarnwick {
namespace {

using testing::HelperProcesses;

// A small /proc: pid 1, a service, a user's manager, an application, its zombie child, a kernel
// thread, a process that went away half-way, and entries that are no processes.
class ProcFixture : public ::testing::Test {
protected:
    // Lays out the fixture tree in the format the kernel uses. The expected values in the tests
    // below are stated in seconds and megabytes, so every tick and page count written here has to
    // be derived from them.
    void SetUp() override {
        // The machine's own tick rate and page size are used because the figures in a stat file
        // are raw ticks and pages; with fixed values the conversions would come out wrong on a
        // machine configured differently.
        hz = static_cast<std::uint64_t>(::sysconf(_SC_CLK_TCK));
        page = static_cast<std::uint64_t>(::sysconf(_SC_PAGESIZE));
        // Up 100 000 seconds; each process started `age` seconds ago.
        proc.write("uptime", "100000.00 5.00\n");
        // A cmdline file separates arguments with NUL bytes, so the string is built with an
        // explicit length: 10 + 1 + 6 + 1 = 18. Without the length the text would end at the first
        // NUL. Change the count whenever the text changes.
        add({.pid = 1, .comm = "systemd", .ppid = 0}, 100000, "0::/init.scope\n",
            std::string("/sbin/init\0splash\0", 18));
        // An age of 90061 s is one day, one hour, one minute and one second, so each field of the
        // elapsed column is exercised.
        add({.pid = 310, .comm = "cron", .ppid = 1}, 90061, "0::/system.slice/cron.service\n",
            std::string("/usr/sbin/cron\0-f\0", 18));
        add({.pid = 900, .comm = "systemd", .ppid = 1}, 3600,
            "0::/user.slice/user-1000.slice/user@1000.service/init.scope\n",
            std::string("/lib/systemd/systemd\0--user\0", 28));
        // 30 s of user time plus 15 s of system time over an age of 60 s gives 75 % CPU. The
        // resident size is 3 MiB expressed in pages, 768 of them at 4096 bytes. The space in the
        // name matters because stat is itself separated by spaces, and the final \xC3 is the first
        // half of a UTF-8 character that never completes.
        add({.pid = 4242,
             .comm = "Web Content",
             .ppid = 900,
             .utimeTicks = 30 * hz,
             .stimeTicks = 15 * hz,
             .rssPages = static_cast<std::int64_t>(3 * 1048576 / page)},
            60,
            "0::/user.slice/user-1000.slice/user@1000.service/app.slice/"
            "app-gnome-firefox-4242.scope\n",
            std::string("/usr/lib/firefox/firefox\0-contentproc\0caf\xC3\0", 43));
        // A zombie has no command line left to read but still belongs to its cgroup, so the file
        // is empty while the cgroup matches its parent's.
        add({.pid = 4250, .comm = "defunct", .state = 'Z', .ppid = 4242}, 5,
            "0::/user.slice/user-1000.slice/user@1000.service/app.slice/"
            "app-gnome-firefox-4242.scope\n",
            "");
        // The root cgroup names no unit, and a kernel thread has an empty command line.
        add({.pid = 2, .comm = "kthreadd", .ppid = 0}, 100000, "0::/\n", "");
        proc.write("777/cmdline", "went away\n");  // no stat: gone half-way
        proc.write("self/stat", "not a process folder\n");
    }

    // Writes the three files of one process. Start times count from boot, so an age of 60 s
    // becomes (100000 - 60) * hz, which is 9994000 ticks at 100 Hz. The age must not exceed the
    // uptime of 100000, or the unsigned subtraction wraps. The fields are taken by value because
    // the start is overwritten here.
    void add(testing::StatFields fields, std::uint64_t ageSeconds, const std::string& cgroup,
             const std::string& cmdline) {
        fields.startTicks = (100000 - ageSeconds) * hz;
        const std::string dir = std::to_string(fields.pid) + "/";
        proc.write(dir + "stat", testing::statText(fields));
        proc.write(dir + "cgroup", cgroup);
        proc.write(dir + "cmdline", cmdline);
    }

    testing::TempFolder proc;
    // Both defaults are replaced in SetUp before a test body runs.
    std::uint64_t hz = 100;
    std::uint64_t page = 4096;
};

// Pid 777 has no stat file and "self" is not a number, so neither may appear in the parent or
// state maps.
TEST_F(ProcFixture, ListsParentsStartTimesAndStatesInOnePass) {
    LinuxProcessTable table(proc.path().string());
    const auto listing = table.listing();
    EXPECT_EQ(ProcessTree::parentsOf(listing),
              (ParentMap{{1, 0}, {2, 0}, {310, 1}, {900, 1}, {4242, 900}, {4250, 4242}}));
    EXPECT_EQ(listing.at(4242).start, (100000 - 60) * hz);
    EXPECT_EQ(table.states(),
              (StateMap{{1, "S"}, {2, "S"}, {310, "S"}, {900, "S"}, {4242, "S"}, {4250, "Z"}}));
    EXPECT_FALSE(ProcessTree::isAlive(table.states(), 4250)) << "a zombie";

    // A root folder that does not exist gives empty maps, not an error.
    LinuxProcessTable missing((proc.path() / "nowhere").string());
    EXPECT_TRUE(missing.listing().empty());
    EXPECT_TRUE(missing.states().empty());
}

TEST_F(ProcFixture, RowsAsPsShowsThem) {
    LinuxProcessTable table(proc.path().string());
    struct Row {
        const char* name;
        Pid pid;
        double rssMB;
        double cpu;
        std::string elapsed;
        std::string command;
        bool ended = false;
    };
    // The elapsed text is uptime minus start: 100000 - 99940 = 60 s for pid 4242, shown as 01:00.
    // Hours and days appear only once they are needed.
    const std::vector<Row> rows = {
        {"minutes and seconds; 45 s of CPU in 60 s", 4242, 3.0, 75.0, "01:00", "Web Content"},
        {"hours", 900, 0, 0, "01:00:00", "systemd"},
        {"days", 310, 0, 0, "1-01:01:01", "cron"},
        {"a zombie: listed as ended", 4250, 0, 0, "00:05", "defunct", true},
    };
    for (const auto& row : rows) {
        const auto got = table.rows({row.pid});
        ASSERT_EQ(got.size(), 1u) << row.name;
        // The kernel's short name fills both the command and the name, spaces included. The parent
        // is taken from the listing, so the two ways of reading the table must agree.
        EXPECT_EQ(got[0], (ProcessRow{row.pid, table.listing().at(row.pid).parent, row.rssMB,
                                      row.cpu, row.elapsed, row.command, row.command, row.ended}))
            << row.name;
    }
    // Each readable pid once, in pid order; gone and impossible pids are left out.
    std::vector<Pid> order;
    for (const auto& r : table.rows({4242, 777, 0, -1, 310, 4242, 99999})) order.push_back(r.pid);
    EXPECT_EQ(order, (std::vector<Pid>{310, 4242}));
    EXPECT_TRUE(table.rows({}).empty());
}

TEST_F(ProcFixture, ArgumentsAsPsShowsThem) {
    LinuxProcessTable table(proc.path().string());
    // NUL separators become spaces and the last one is dropped, while the broken byte turns into
    // the replacement character. Pids 2 and 4250 have no command line, so their short name stands
    // in brackets.
    EXPECT_EQ(table.arguments({4242, 1, 2, 4250, 777, 0}),
              (ArgumentMap{{1, "/sbin/init splash"},
                           {2, "[kthreadd]"},
                           {4242, "/usr/lib/firefox/firefox -contentproc caf\xEF\xBF\xBD"},
                           {4250, "[defunct]"}}));
    struct Row {
        std::string cmdline;
        std::string comm;
        std::string text;
    };
    // The first row holds an empty argument between two NULs, which keeps its place and leaves two
    // spaces. A command line that is a single NUL counts as empty, just like no bytes at all.
    const std::vector<Row> rows = {
        {std::string("a\0\0b\0", 5), "x", "a  b"},
        {"rewritten title, no final NUL", "x", "rewritten title, no final NUL"},
        {std::string("\0", 1), "kworker/0:1", "[kworker/0:1]"},
        {"", "bad\xFF", "[bad\xEF\xBF\xBD]"},
    };
    for (const auto& row : rows) EXPECT_EQ(argumentsText(row.cmdline, row.comm), row.text);
}

TEST_F(ProcFixture, ServiceProcessesAreUnitsOfTheServiceManager) {
    CgroupServices services(proc.path().string());
    EXPECT_EQ(services.jobs(),
              (ServiceJobMap{{1, "init.scope"}, {310, "cron.service"}, {900, "init.scope"}}))
        << "not the application, its zombie, the kernel thread or the vanished entry";
    EXPECT_FALSE(services.bootoutEndsJobs());
    EXPECT_TRUE(CgroupServices((proc.path() / "nowhere").string()).jobs().empty());
}

// The live table: real helpers as they run, and the tools a Linux ProcessTools starts: none.
TEST(LinuxProcessTable, ReadsTheLiveTableAndStartsNoTool) {
    HelperProcesses helpers;
    // The helper is asked to start a child of its own; the loop below recognises that child by its
    // parent, since only the root's pid is returned.
    const Pid root = helpers.start({{"DEPTH", "1"}}, 2);
    Pid child = 0;
    for (const auto& [pid, parent] : helpers.members()) {
        if (parent == root) child = pid;
    }
    ASSERT_NE(child, 0);

    // The recording runner goes into the tools and into both factories, so a command started by
    // any of them would show up in its calls at the end.
    auto runner = std::make_shared<FakeCommandRunner>();
    ProcessTools tools = ProcessTools::system();
    tools.commands = runner;
    tools.table = makeProcessTable(runner);
    tools.services = makeServiceProcesses(runner);
    const Pid self = static_cast<Pid>(::getpid());

    const auto listing = tools.table->listing();
    ASSERT_TRUE(listing.contains(child));
    EXPECT_EQ(listing.at(child).parent, root);
    // Callers hand start times to the ending operations along with the pids, so the listing and
    // the signal sender must report the same value for the same process.
    EXPECT_EQ(listing.at(child).start, tools.signals->startTime(child))
        << "the start time comes with the parent";
    EXPECT_TRUE(ProcessTree::isAlive(ProcessTree::processStates(*tools.table), root));

    const auto rows = ProcessTree::fetch(*tools.table, *tools.facts, {root, child});
    ASSERT_EQ(rows.size(), 2u);
    EXPECT_EQ(rows[0].pid, root);
    EXPECT_EQ(rows[0].ppid, self);
    // Linux keeps at most 15 bytes of a process name, which cuts the helper's name after the "h".
    // The argument text checked below is not cut.
    EXPECT_EQ(rows[0].name, "pellmark-test-h") << "the kernel's short name, as ps shows it";
    EXPECT_GT(rows[0].rssMB, 0);
    const auto arguments = ProcessTree::arguments(*tools.table, {root});
    ASSERT_TRUE(arguments.contains(root));
    EXPECT_NE(arguments.at(root).find("pellmark-test-helper"), std::string::npos)
        << arguments.at(root);

    // Protection runs upwards from this process to its ancestors, so a helper it started stays
    // outside the set.
    const PidSet protectedSet = ProcessTree::systemProtectedPids(tools, self);
    EXPECT_TRUE(protectedSet.contains(1));
    EXPECT_TRUE(protectedSet.contains(self));
    EXPECT_FALSE(protectedSet.contains(root));

    // Only the root is given, yet its child must end too. The result is in pid order, and min and
    // max keep the expectation right whichever pid is lower.
    const auto removed =
        AppRemover::remove(tools, {root}, tools.signals->startTimes({root}), {}, self);
    EXPECT_EQ(removed.ended, (std::vector<Pid>{std::min(root, child), std::max(root, child)}));
    // The message calls front() on the list, which is sound only because gtest evaluates it after
    // the check has failed, when the list holds a call.
    EXPECT_TRUE(runner->calls().empty())
        << "no ps and no launchctl on Linux: " << runner->calls().front().front();
}

// A helper moved into a real cgroup named like a service is the service manager's: protected,
// and refused by every operation that ends processes. Its sibling in an application's scope is
// not.
TEST(LinuxServiceProcesses, AHelperInARealServiceCgroupIsProtected) {
    // Creating a cgroup needs rights that many machines do not grant, hence the skip. Both cgroups
    // are declared before the helpers, so the helpers are destroyed first; the kernel does not
    // remove a cgroup that still has processes in it.
    testing::UnitCgroup service("worker.service");
    if (!service.made()) GTEST_SKIP() << service.whyNot();
    testing::UnitCgroup app("app-pellmark-test-4242.scope");
    HelperProcesses helpers;
    const Pid inService = helpers.start({});
    const Pid inApp = helpers.start({});
    ASSERT_TRUE(service.add(inService));
    ASSERT_TRUE(app.add(inApp));

    auto tools = ProcessTools::system();
    const Pid self = static_cast<Pid>(::getpid());
    const auto jobs = tools.services->jobs();
    ASSERT_TRUE(jobs.contains(inService));
    EXPECT_EQ(jobs.at(inService), service.path().substr(1));
    EXPECT_FALSE(jobs.contains(inApp)) << "an application's scope is no service";
    const PidSet protectedSet = ProcessTree::systemProtectedPids(tools, self);
    EXPECT_TRUE(protectedSet.contains(inService));
    EXPECT_FALSE(protectedSet.contains(inApp));

    const auto listed = tools.signals->startTimes({inService});
    // Force is on, and the refusal must hold all the same, with the text a system EPERM would
    // give.
    const auto denied =
        ProcessEnder::endEach(*tools.signals, {inService}, "worker", true, protectedSet, listed);
    EXPECT_EQ(denied.denied, std::vector<Pid>{inService});
    EXPECT_EQ(denied.failure, ProcessEnder::refusalText(EPERM, "worker"));
    EXPECT_TRUE(ProcessEnder::signalAction(*tools.signals, {inService}, true, protectedSet, listed)
                    .signalled.empty());
    // Unlike the calls above, this one and the session stop receive no protected set, so they have
    // to work it out from the tools. Both report the pid as left alone instead of ended.
    const auto removed = AppRemover::remove(tools, {inService}, listed, {}, self);
    EXPECT_TRUE(removed.ended.empty());
    EXPECT_EQ(removed.skipped, std::vector<Pid>{inService});
    EXPECT_EQ(SessionStopper::stop(tools, {inService}, inService, self, listed),
              (SessionStopper::Outcome{{}, {inService}}));
    EXPECT_TRUE(helpers.settled(inService, 5)) << "the service's helper got no signal";
}

}  // namespace
}  // namespace tarnwick

// Processes of a unit by control group: parsers, a recorded process table, and real helper
// processes placed into cgroups named like units.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <fstream>

#include "jobs/cgroup_members.h"
#include "jobs/systemd_job_source.h"
#include "stand_in_tools.h"
#include "testing/helper_processes.h"
#include "testing/stat_text.h"
#include "testing/temp_folder.h"
#include "testing/unit_cgroup.h"

namespace tarnwick {
namespace {

using testing::HelperProcesses;
using testing::StandInTools;
using testing::TempFolder;
using testing::UnitCgroup;

// The cgroup lines themselves are read by the shared reader (procfs/tests/cgroup_lines_test.cpp).
TEST(CgroupMembers, GroupsARecordedProcessTableByUnit) {
    TempFolder proc;
    auto process = [&](int pid, const std::string& cgroup, char state) {
        const std::string dir = std::to_string(pid);
        proc.write(dir + "/cgroup", cgroup);
        proc.write(dir + "/stat", testing::statText({.pid = pid, .comm = "p", .state = state}));
    };
    process(300, "0::/system.slice/a.service\n", 'S');
    process(12, "0::/system.slice/a.service\n", 'Z');
    process(77, "1:name=systemd:/user.slice/b.service\n0::/\n", 'R');
    process(90, "0::/system.slice/other.service\n", 'S');
    proc.write("self/cgroup", "0::/system.slice/a.service\n");  // not a pid
    proc.write("15/stat", testing::statText({.pid = 15, .comm = "no cgroup file"}));

    const auto members = readCgroupMembers(
        proc.path().string(),
        {"/system.slice/a.service", "/user.slice/b.service", "/system.slice/empty.service"});
    EXPECT_EQ(members.size(), 2u);
    EXPECT_EQ(members.at("/system.slice/a.service"),
              (std::vector<CgroupProcess>{{12, 'Z'}, {300, 'S'}}));
    EXPECT_EQ(members.at("/user.slice/b.service"), (std::vector<CgroupProcess>{{77, 'R'}}));
    EXPECT_TRUE(readCgroupMembers(proc.path().string(), {}).empty());
    EXPECT_TRUE(readCgroupMembers((proc.path() / "missing").string(), {"/x"}).empty());
}

// A child that joins the cgroup and exits at once; it stays a zombie until reaped.
Pid zombieIn(const UnitCgroup& cgroup) {
    int ready[2];
    if (::pipe(ready) != 0) return -1;
    const Pid pid = ::fork();
    if (pid == 0) {
        ::close(ready[0]);
        cgroup.add(::getpid());
        ::_exit(0);
    }
    ::close(ready[1]);
    char byte;
    while (::read(ready[0], &byte, 1) > 0) {
    }
    ::close(ready[0]);
    // The child has exited once the pipe closed; wait until the kernel shows it as a zombie.
    for (int i = 0; i < 500; ++i) {
        if (readProcessState("/proc", pid) == 'Z') break;
        ::usleep(2000);
    }
    return pid;
}

TEST(CgroupMembers, FindsRealProcessesInAUnitsCgroupWithTheirMemoryAndZombies) {
    UnitCgroup cgroup("worker.service");
    // The stand-in systemctl below stops the unit through its name=systemd folder.
    if (!cgroup.in(testing::CgroupHierarchy::nameSystemd))
        GTEST_SKIP() << "the name=systemd cgroup hierarchy is not writable here: "
                     << cgroup.whyNot();
    HelperProcesses helpers;
    const Pid root = helpers.start({{"DEPTH", "1"}, {"ALLOC_MB", "24"}}, 2);
    for (const auto& [pid, parent] : helpers.members()) ASSERT_TRUE(cgroup.add(pid)) << pid;
    if (!cgroup.hybrid()) GTEST_SKIP() << "no unified hierarchy beside name=systemd here";
    const Pid zombie = zombieIn(cgroup);
    ASSERT_EQ(readProcessState("/proc", zombie), 'Z');

    TempFolder units;
    units.write("system/worker.service", "[Service]\nExecStart=/usr/bin/worker\n");
    StandInTools tools;
    const auto show = tools.writeAnswer(
        "show.txt",
        "Id=worker.service\nActiveState=active\nSubState=running\nMainPID=" + std::to_string(root) +
            "\nNRestarts=1\nUnitFileState=enabled\n"
            "ControlGroup=" +
            cgroup.path() + "\n");
    // Stopping ends every process in the unit's cgroup and waits until they are gone, as the
    // service manager does.
    tools.add("systemctl",
              "if [ \"$1\" = show ]; then cat '" + show +
                  "'; exit 0; fi\n"
                  "if [ \"$1\" = stop ]; then\n"
                  "  pids=$(cat '" +
                  cgroup.folder(testing::CgroupHierarchy::nameSystemd) +
                  "/cgroup.procs')\n"
                  "  for p in $pids; do kill -9 $p; done\n"
                  "  for p in $pids; do\n"
                  "    while grep -qv ') Z' /proc/$p/stat 2>/dev/null; do sleep 0.01; done\n"
                  "  done\n"
                  "fi\n"
                  "exit 0");
    tools.add("pkexec", "\"$@\"");
    SystemdJobSource::Setup setup;
    setup.machine = JobSourceSetup{
        makeCommandRunner(),
        std::make_shared<SystemJobProcesses>(ProcessTools::system(), ::getpid()), "/home/u", 0};
    setup.toolFolders = tools.searchPath();
    setup.toolOwner = ::getuid();
    setup.directories = {{JobScope::system, units / "system"}};
    SystemdJobSource source(std::move(setup));

    const JobScan scan = source.scan();
    ASSERT_EQ(scan.jobs.size(), 1u);
    const BackgroundJob& job = scan.jobs.front();
    EXPECT_TRUE(job.running());
    ASSERT_EQ(job.tree.size(), 3u);
    EXPECT_EQ(job.tree.front(), root);
    EXPECT_EQ(job.zombies, std::vector<Pid>{zombie});
    EXPECT_GE(job.footprintMB, 24);
    EXPECT_EQ(job.restarts(), 1);

    const auto result = source.stop(job, false, {});
    EXPECT_EQ(result.error, std::nullopt);
    std::vector<Pid> expected = job.tree;
    EXPECT_EQ(result.ended, expected);
    for (const auto& [pid, parent] : helpers.members()) {
        EXPECT_FALSE(HelperProcesses::isRunning(pid)) << pid;
    }
    ::waitpid(zombie, nullptr, 0);
}

}  // namespace
}  // namespace tarnwick

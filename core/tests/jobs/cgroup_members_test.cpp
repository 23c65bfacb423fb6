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
#include "testing/temp_folder.h"

namespace tarnwick {
namespace {

using testing::HelperProcesses;
using testing::StandInTools;
using testing::TempFolder;

TEST(CgroupMembers, ReadsTheServiceLinesOfProcCgroup) {
    struct Row {
        const char* what;
        const char* text;
        std::vector<std::string> paths;
    };
    const Row rows[] = {
        {"unified", "0::/system.slice/ssh.service\n", {"/system.slice/ssh.service"}},
        {"hybrid",
         "12:memory:/system.slice/ssh.service\n1:name=systemd:/system.slice/ssh.service\n"
         "0::/system.slice/ssh.service\n",
         {"/system.slice/ssh.service", "/system.slice/ssh.service"}},
        {"legacy without a unified line",
         "3:cpu,cpuacct:/x\n1:name=systemd:/user.slice/a.service\n",
         {"/user.slice/a.service"}},
        {"a colon inside the path", "0::/odd:name.service\n", {"/odd:name.service"}},
        {"controllers on line 0 are not the unified line", "0:cpu:/x\n", {}},
        {"garbage", "nonsense\n\n", {}},
    };
    for (const Row& row : rows) EXPECT_EQ(serviceCgroupPaths(row.text), row.paths) << row.what;

    EXPECT_EQ(stateLetterFromStat("42 (a) b) S 1 42"), 'S');
    EXPECT_EQ(stateLetterFromStat("42 (zed) Z 1"), 'Z');
    EXPECT_EQ(stateLetterFromStat("42 (cut"), std::nullopt);
}

TEST(CgroupMembers, GroupsARecordedProcessTableByUnit) {
    TempFolder proc;
    auto process = [&](int pid, const std::string& cgroup, char state) {
        const std::string dir = std::to_string(pid);
        proc.write(dir + "/cgroup", cgroup);
        proc.write(dir + "/stat", dir + " (p) " + std::string(1, state) + " 1 1");
    };
    process(300, "0::/system.slice/a.service\n", 'S');
    process(12, "0::/system.slice/a.service\n", 'Z');
    process(77, "1:name=systemd:/user.slice/b.service\n0::/\n", 'R');
    process(90, "0::/system.slice/other.service\n", 'S');
    proc.write("self/cgroup", "0::/system.slice/a.service\n");  // not a pid
    proc.write("15/stat", "15 (no cgroup file) S 1");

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

// A cgroup named like a unit in the name=systemd hierarchy, and in the unified hierarchy too
// where that is mounted beside it (a hybrid system, where the service manager keeps both), removed
// with the test. Only root can make one, and only where the hierarchy is mounted; tests skip
// elsewhere. On the legacy hierarchy the kernel shows an exited process's cgroup as "/", so only
// the unified hierarchy still places a zombie in its unit.
class UnitCgroup {
public:
    explicit UnitCgroup(const std::string& unit)
        : relative_("/pellmark-test-" + std::to_string(::getpid()) + "-" + unit) {
        for (const char* root : {"/sys/fs/cgroup/systemd", "/sys/fs/cgroup/unified"}) {
            const std::string folder = root + relative_;
            if (::mkdir(folder.c_str(), 0755) == 0) roots_.emplace_back(root);
            if (roots_.empty()) return;  // no name=systemd hierarchy: nothing to test with
        }
    }
    ~UnitCgroup() {
        for (const std::string& root : roots_) {
            // Members left over go back to the root so the folder can be removed.
            std::ifstream procs(root + relative_ + "/cgroup.procs");
            for (std::string pid; std::getline(procs, pid);) {
                std::ofstream(root + "/cgroup.procs") << pid << "\n";
            }
            ::rmdir((root + relative_).c_str());
        }
    }
    bool made() const { return !roots_.empty(); }
    bool hybrid() const { return roots_.size() == 2; }
    const std::string& path() const { return relative_; }
    bool add(Pid pid) const {
        bool ok = true;
        for (const std::string& root : roots_) {
            std::ofstream procs(root + relative_ + "/cgroup.procs");
            procs << pid << "\n";
            procs.flush();
            ok = ok && static_cast<bool>(procs);
        }
        return ok;
    }

private:
    std::string relative_;
    std::vector<std::string> roots_;
};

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
    if (!cgroup.made()) GTEST_SKIP() << "the name=systemd cgroup hierarchy is not writable here";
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
                  "  pids=$(cat '/sys/fs/cgroup/systemd" +
                  cgroup.path() +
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

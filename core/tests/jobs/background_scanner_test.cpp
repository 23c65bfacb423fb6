/*
 * Runs the whole scan on a temporary folder, with canned answers for launchctl and codesign and a
 * fake process table. A scan reads the job files folder by folder, asks launchctl what is loaded
 * or disabled, walks the process trees, checks signers and returns the joined, sorted list. A
 * command with no served answer reads as a missing tool, so a test serves just what it needs. The
 * recorded calls matter as much as the jobs: they show which queries are left out and which words
 * never reach a command line.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>

#include "fake_job_processes.h"
#include "jobs/background_scanner.h"
#include "platform/fake/fake_command_runner.h"
#include "plist_bytes.h"
#include "testing/temp_folder.h"
#include "tests/support/fixtures.h"

namespace tarnwick {
namespace {

using testing::binaryJob;
using testing::FakeJobProcesses;
using testing::fixture;
using testing::TempFolder;
using CommandLine = FakeCommandRunner::CommandLine;

// A run that ended with exit code 0. Output and error output stay apart because the tools differ:
// launchctl answers on the first, codesign on the second.
CommandResult answered(std::string output, std::string errorOutput = {}) {
    return CommandResult{true, 0, std::move(output), std::move(errorOutput)};
}

// Label and program go in without XML escaping. The spaces, semicolons and dollar signs used below
// need none, but an ampersand or a less-than sign would break the document.
std::string xmlJob(const std::string& label, const std::string& program) {
    return "<?xml version=\"1.0\"?><plist version=\"1.0\"><dict><key>Label</key><string>" + label +
           "</string><key>Program</key><string>" + program + "</string></dict></plist>";
}

// What a scanner needs in one place. Answers and process maps are filled in before scan() runs,
// and calls are read from the same runner afterwards.
struct ScanFixture {
    TempFolder folder;
    FakeCommandRunner runner;
    FakeJobProcesses processes;
    std::string home = "/Users/u";

    // A job's scope comes from the folder it lies in, not from its contents. The order here is
    // also the order in which plists() lists the folders.
    std::vector<BackgroundScanner::Directory> directories() const {
        return {{JobScope::user, folder / "user"},
                {JobScope::allUsers, folder / "agents"},
                {JobScope::system, folder / "daemons"}};
    }
    // Keeps the calls to one program, in the order they were made, so launchctl and codesign can
    // be counted apart.
    std::vector<CommandLine> callsTo(const std::string& path) const {
        std::vector<CommandLine> out;
        for (auto& call : runner.calls()) {
            if (call.front() == path) out.push_back(call);
        }
        return out;
    }
};

TEST(BackgroundScanner, ReadsBothFormatsFolderByFolderSkippingTheRest) {
    ScanFixture f;
    // b is written before a, yet a is expected first: within a folder the files are taken by name.
    f.folder.write("user/b.plist",
                   binaryJob("com.example.binary", {"/Users/u/bin/b", "--x"}, true));
    f.folder.write("user/a.plist", xmlJob("com.example.xml", "/opt/a"));
    // Well formed inside, but the name does not end in .plist, so it is left out. The next file is
    // the reverse, with the right ending and contents that do not parse.
    f.folder.write("user/c.definition.bak", xmlJob("com.example.backup", "/opt/c"));
    f.folder.write("user/d.plist", "not a property list");
    f.folder.write("daemons/z.plist", xmlJob("com.example.daemon", "/opt/z"));
    std::filesystem::create_directories(f.folder.path() / "user" / "dir.plist");
    // Neither may block the scan or read without end; nor is a job over 1 MiB read.
    ASSERT_EQ(::mkfifo((f.folder / "user/e.plist").c_str(), 0644), 0);
    std::filesystem::create_symlink("/dev/zero", f.folder.path() / "user" / "f.plist");
    // The argument alone is 1 MiB, so the file with its other keys is over the limit.
    f.folder.write("user/g.plist",
                   binaryJob("com.example.huge", {"/opt/g", std::string(1u << 20, 'x')}, false));
    // "agents" does not exist: an unreadable folder counts as empty.
    BackgroundScanner scanner(f.runner, f.processes, f.home, 501, f.directories());
    auto plists = scanner.plists();
    // Three of the entries made above survive, and the test stops here if not, because the indexes
    // below rely on it.
    ASSERT_EQ(plists.size(), 3u);
    EXPECT_EQ(plists[0].label, "com.example.xml");
    EXPECT_EQ(plists[0].definitionPath, f.folder / "user/a.plist");
    EXPECT_EQ(plists[1].label, "com.example.binary");
    EXPECT_EQ(plists[1].program, "/Users/u/bin/b");
    EXPECT_TRUE(plists[1].keepAlive);
    EXPECT_EQ(plists[1].triggers(),
              (std::vector<std::string>{"Kept alive", "Every 2 h", "Sun 23:05"}));
    EXPECT_EQ(plists[2].label, "com.example.daemon");
    EXPECT_EQ(plists[2].scope, JobScope::system);
}

TEST(BackgroundScanner, UsesTheStandardFoldersByDefault) {
    FakeCommandRunner runner;
    FakeJobProcesses processes;
    // Without a directory list the scanner uses the three launchd folders. The home passed in
    // leads to the first, and the other two are fixed.
    BackgroundScanner scanner(runner, processes, "/home/u", 1000);
    EXPECT_EQ(scanner.directories(), (std::vector<BackgroundScanner::Directory>{
                                         {JobScope::user, "/home/u/Library/LaunchAgents"},
                                         {JobScope::allUsers, "/Library/LaunchAgents"},
                                         {JobScope::system, "/Library/LaunchDaemons"}}));
}

TEST(BackgroundScanner, JoinsLaunchctlProcessesAndSigners) {
    ScanFixture f;
    f.folder.write("user/agent.plist",
                   xmlJob("com.example.agent", "/Applications/Foo.app/Contents/MacOS/Foo"));
    f.folder.write("user/idle.plist", xmlJob("com.example.idle", "/Users/u/bin/idle"));
    f.folder.write("user/off.plist", xmlJob("com.example.off", "/opt/off"));
    f.folder.write("daemons/daemon.plist", xmlJob("com.example.daemon", "/opt/example/daemon"));
    f.folder.write("daemons/apple.plist", xmlJob("com.apple.thing", "/usr/libexec/thing"));

    f.runner.serve({"/bin/launchctl", "list"}, answered(fixture("jobs/list.txt")));
    f.runner.serve({"/bin/launchctl", "print-disabled", "gui/501"},
                   answered(fixture("jobs/print_disabled.txt")));
    f.runner.serve({"/bin/launchctl", "print-disabled", "system"},
                   answered("\t\"com.example.daemon\" => disabled\n"));
    f.runner.serve({"/bin/launchctl", "print", "gui/501/com.example.agent"},
                   answered(fixture("jobs/print_running.txt")));
    f.runner.serve({"/bin/launchctl", "print", "gui/501/com.example.idle"},
                   answered(fixture("jobs/print_never_exited.txt")));
    f.runner.serve({"/bin/launchctl", "print", "system/com.example.daemon"},
                   answered(fixture("jobs/print_killed.txt")));
    // An exit code other than 0 from print means the job is not loaded, so this file shows up as a
    // job with loaded false.
    f.runner.serve({"/bin/launchctl", "print", "system/com.apple.thing"},
                   CommandResult{true, 113, "", ""});
    // codesign is asked about the enclosing Foo.app, not the executable inside it that the job
    // names. Its report comes on standard error, so the fixture is the fourth value.
    f.runner.serve({"/usr/bin/codesign", "-dvv", "/Applications/Foo.app"},
                   CommandResult{true, 0, "", fixture("jobs/codesign_developer_id.txt")});
    f.runner.serve({"/usr/bin/codesign", "-dvv", "/opt/example/daemon"},
                   CommandResult{true, 1, "", fixture("jobs/codesign_unsigned.txt")});
    f.runner.serve({"/usr/bin/codesign", "-dvv", "/opt/off"},
                   CommandResult{true, 0, "", fixture("jobs/codesign_adhoc.txt")});
    // 4242, 4243 and 4244 form a chain below the agent. 9000 hangs directly below process 1 and
    // belongs to no job, so its 1000 MB must not appear anywhere.
    f.processes.parentMap = {{4242, 1}, {4243, 4242}, {4244, 4243}, {9000, 1}};
    f.processes.stateMap = {{4242, "Ss"}, {4243, "S"}, {4244, "Z"}, {9000, "S"}};
    f.processes.rowMap = {{4242, FakeJobProcesses::row(4242, 100, 1)},
                          {4243, FakeJobProcesses::row(4243, 50, 2)},
                          {9000, FakeJobProcesses::row(9000, 1000, 0)}};

    BackgroundScanner scanner(f.runner, f.processes, f.home, 501, f.directories());
    auto jobs = scanner.scan();
    ASSERT_EQ(jobs.size(), 5u);
    std::vector<std::string> order;
    for (const auto& job : jobs) order.push_back(job.id());
    // The agent leads with its memory. The daemon and idle weigh nothing but are loaded, and the
    // last two are not; within both pairs the label decides, so com.apple.thing precedes
    // com.example.off.
    EXPECT_EQ(order, (std::vector<std::string>{
                         "userAgent:com.example.agent", "systemDaemon:com.example.daemon",
                         "userAgent:com.example.idle", "systemDaemon:com.apple.thing",
                         "userAgent:com.example.off"}));
    const BackgroundJob& agent = jobs[0];
    EXPECT_EQ(agent.tree, (std::vector<std::int32_t>{4242, 4243, 4244}));
    EXPECT_EQ(agent.zombies, std::vector<std::int32_t>{4244});
    // 100 + 50; the zombie 4244 is in the tree but has no row.
    EXPECT_DOUBLE_EQ(agent.footprintMB, 150);
    EXPECT_EQ(agent.origin.summary(), "App: Foo, signed by Example Corp (ABCDE12345)");
    EXPECT_EQ(agent.restarts(), 2);
    EXPECT_TRUE(jobs[1].loaded);
    EXPECT_TRUE(jobs[1].disabled);
    EXPECT_EQ(jobs[1].state.lastExit, "killed: Killed: 9");
    // codesign ended with exit code 1 for this program, which is read as unsigned rather than as
    // an error of the scan.
    EXPECT_EQ(jobs[1].origin.summary(), "daemon, unsigned");
    EXPECT_TRUE(jobs[2].loaded);
    EXPECT_FALSE(jobs[2].running());
    // Decided by the path, which begins with the fixture's home, so no codesign answer was served
    // for it.
    EXPECT_EQ(jobs[2].origin.summary(), "Program in your home folder");
    EXPECT_FALSE(jobs[3].loaded);
    EXPECT_EQ(jobs[3].origin, JobOrigin::apple());
    EXPECT_FALSE(jobs[4].loaded);
    EXPECT_TRUE(jobs[4].disabled);
    EXPECT_EQ(jobs[4].origin.summary(), "off, signed by ad hoc");

    // Only processes below a job are fetched, in one request.
    ASSERT_EQ(f.processes.rowRequests.size(), 1u);
    EXPECT_EQ(f.processes.rowRequests[0], (std::vector<std::int32_t>{4242, 4243, 4244}));
    // The daemons are queried although "launchctl list" (the user's domain) does not show them;
    // the unloaded agent is not.
    auto prints = f.callsTo("/bin/launchctl");
    EXPECT_EQ(std::count(prints.begin(), prints.end(),
                         CommandLine{"/bin/launchctl", "print", "system/com.apple.thing"}),
              1);
    EXPECT_EQ(std::count(prints.begin(), prints.end(),
                         CommandLine{"/bin/launchctl", "print", "gui/501/com.example.off"}),
              0);
    // Apple's and home programs are never checked; every answer, unsigned included, is cached.
    EXPECT_EQ(f.callsTo("/usr/bin/codesign").size(), 3u);
    scanner.scan();
    EXPECT_EQ(f.callsTo("/usr/bin/codesign").size(), 3u);
}

TEST(BackgroundScanner, QueriesManyJobsInParallelAndKeepsEveryAnswer) {
    ScanFixture f;
    std::string list = "PID\tStatus\tLabel\n";
    // Each job gets its own pid and a memory size equal to its number. An answer paired with the
    // wrong job would show as a wrong pid or a wrong place in the order.
    for (int i = 0; i < 60; ++i) {
        const std::string label = "com.example.job" + std::to_string(i);
        f.folder.write("user/" + label + ".plist", xmlJob(label, "/opt/job"));
        list += std::to_string(1000 + i) + "\t0\t" + label + "\n";
        f.runner.serve({"/bin/launchctl", "print", "gui/501/" + label},
                       answered("\tstate = running\n\tpid = " + std::to_string(1000 + i) + "\n"));
        f.processes.parentMap[1000 + i] = 1;
        f.processes.rowMap[1000 + i] = FakeJobProcesses::row(1000 + i, i, 0);
    }
    f.runner.serve({"/bin/launchctl", "list"}, answered(list));
    BackgroundScanner scanner(f.runner, f.processes, f.home, 501, f.directories());
    auto jobs = scanner.scan();
    ASSERT_EQ(jobs.size(), 60u);
    for (size_t i = 0; i < jobs.size(); ++i) {
        // Heaviest first turns the numbers round: index 0 is job59 with pid 1059, and index 59 is
        // job0 with 0 MB.
        EXPECT_EQ(jobs[i].definition.label, "com.example.job" + std::to_string(59 - i));
        EXPECT_EQ(jobs[i].state.pid, 1000 + 59 - static_cast<int>(i));
    }
}

// A missing launchctl is no failure of the scan: the files are still listed, with loaded, running
// and disabled all false.
TEST(BackgroundScanner, WithoutLaunchdListsThePlistsWithNothingLoaded) {
    ScanFixture f;  // nothing is served: every tool reads as missing, as on Linux
    f.folder.write("user/a.plist", xmlJob("com.example.a", "/opt/a"));
    f.folder.write("daemons/d.plist", xmlJob("com.example.d", "/opt/d"));
    BackgroundScanner scanner(f.runner, f.processes, f.home, 1000, f.directories());
    auto jobs = scanner.scan();
    ASSERT_EQ(jobs.size(), 2u);
    for (const auto& job : jobs) {
        EXPECT_FALSE(job.loaded);
        EXPECT_FALSE(job.running());
        EXPECT_FALSE(job.disabled);
        EXPECT_TRUE(job.tree.empty());
        // The missing codesign gives the same words as a program without a signature, with the
        // name taken from the end of the path.
        EXPECT_EQ(job.origin.summary(),
                  job.definition.label == "com.example.a" ? "a, unsigned" : "d, unsigned");
    }
    // No job has a pid, so there is no tree and the process table is not asked for an empty list
    // of rows.
    EXPECT_TRUE(f.processes.rowRequests.empty());
}

TEST(BackgroundScanner, NeverPutsUnsafeLabelsOrNonAbsolutePathsOnACommandLine) {
    ScanFixture f;
    // Four labels that the label rule refuses, then a plain label whose program is not an absolute
    // path and would look like an option to codesign.
    f.folder.write("user/1.plist", xmlJob("-bad", "/opt/x"));
    f.folder.write("user/2.plist", xmlJob("com.example.a b", "/opt/x"));
    f.folder.write("user/3.plist", xmlJob("com.example.x;reboot", "/opt/x"));
    f.folder.write("daemons/4.plist", xmlJob("com.example.$(id)", "/opt/x"));
    f.folder.write("daemons/5.plist", xmlJob("com.example.relative", "--remove-signature"));
    // Lists the three agents as loaded with pids, which would normally lead to a print query for
    // each. So it is the label that holds the query back, not a job that seems unloaded.
    f.runner.serve(
        {"/bin/launchctl", "list"},
        answered(
            "PID\tStatus\tLabel\n1\t0\t-bad\n2\t0\tcom.example.a b\n3\t0\tcom.example.x;reboot\n"));
    BackgroundScanner scanner(f.runner, f.processes, f.home, 501, f.directories());
    auto jobs = scanner.scan();
    // The jobs stay in the result; what is left out is the querying, not the listing.
    EXPECT_EQ(jobs.size(), 5u);
    for (const auto& call : f.runner.calls()) {
        for (const auto& word : call) {
            for (const char* bad : {"-bad", "a b", "reboot", "$(id)", "--remove-signature"}) {
                // Searches inside each word, since a label would arrive as part of a longer target
                // such as gui/501/-bad.
                EXPECT_EQ(word.find(bad), std::string::npos) << word;
            }
        }
    }
}

}  // namespace
}  // namespace tarnwick

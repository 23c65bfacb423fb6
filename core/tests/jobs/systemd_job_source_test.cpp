// The systemd job source against stand-in systemctl, pkexec, journalctl and dpkg-query scripts
// that record their arguments, with unit files in temporary folders.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <functional>

#include "fake_job_processes.h"
#include "jobs/systemd_job_source.h"
#include "stand_in_tools.h"

namespace tarnwick {
namespace {

using testing::FakeJobProcesses;
using testing::StandInTools;
using testing::TempFolder;

// The scan test compares the recorded systemctl calls with this text letter by letter, so a
// property added, dropped or moved in the source has to change here too. block() below prints the
// same properties in the same order.
const std::string kShowFlags =
    "show --property=Id,LoadState,ActiveState,SubState,MainPID,NRestarts,ExecMainCode,"
    "ExecMainStatus,Result,UnitFileState,ControlGroup";

// Each test builds its own Machine, and several build one per table row, so unit files, scripts
// and recorded calls do not carry over between them. Scripts and unit files are written into its
// folders, and source() points a real SystemdJobSource at those folders instead of the computer's
// own.
struct Machine {
    TempFolder units;
    StandInTools tools;
    // The source is handed this same object, so the rows a test puts in rowMap are the ones a
    // later scan sees.
    std::shared_ptr<FakeJobProcesses> processes = std::make_shared<FakeJobProcesses>();
    TempFolder proc;  // an empty process table unless a test fills it

    // The order is the precedence: a unit name found in home hides the same name in etc-user, and
    // one in etc-system hides the same name in lib-system. The first three folders belong to the
    // user manager, called with --user, and the last two to the system manager.
    std::vector<SystemdJobSource::Directory> directories() const {
        return {{JobScope::user, units / "home"},
                {JobScope::allUsers, units / "etc-user"},
                {JobScope::allUsers, units / "lib-user"},
                {JobScope::system, units / "etc-system"},
                {JobScope::system, units / "lib-system"}};
    }
    // An empty procRoot means this Machine's own proc folder, so processes really running on the
    // computer cannot leak into a result. The limits are passed in only by the test that lets a
    // command run past its time.
    SystemdJobSource source(std::string procRoot = {}, CommandLimits limits = {}) {
        SystemdJobSource::Setup setup;
        setup.machine = JobSourceSetup{makeCommandRunner(limits), processes, "/home/u", 1000};
        setup.toolFolders = tools.searchPath();
        // The scripts are files created by whoever runs the tests, so that user is given as the
        // owner of the tools; a fixed owner would tie the tests to one account.
        setup.toolOwner = ::getuid();
        setup.procRoot = procRoot.empty() ? proc.path().string() : procRoot;
        setup.directories = directories();
        return SystemdJobSource(std::move(setup));
    }
    // systemctl answering `show` from one file per manager, and every other verb with `status`.
    void systemctl(const std::string& userShow, const std::string& systemShow, int status = 0) {
        // The answers go into files that the script prints with cat, so their many lines need no
        // escaping inside the shell text.
        const auto user = tools.writeAnswer("user-show.txt", userShow);
        const auto system = tools.writeAnswer("system-show.txt", systemShow);
        // A user call has --user first and its verb second, while a system call starts with the
        // verb, so each manager needs its own test. With status 3, "systemctl --user show" still
        // prints and exits 0, but "systemctl stop" matches neither test and exits 3.
        tools.add("systemctl", "if [ \"$1\" = --user ] && [ \"$2\" = show ]; then cat '" + user +
                                   "'; exit 0; fi\n"
                                   "if [ \"$1\" = show ]; then cat '" +
                                   system +
                                   "'; exit 0; fi\n"
                                   "exit " +
                                   std::to_string(status));
    }
};

// One unit's part of a show answer. Whatever is in extra comes after the defaults and repeats
// their keys, relying on the later line to win: block("pipewire.service", "inactive", 0,
// "ExecMainCode=1\nExecMainStatus=2\n") holds ExecMainStatus=0 and then 2, and the scan test
// expects "exit code 2". The text ends in an empty line, which keeps one unit apart from the next.
std::string block(const std::string& id, const std::string& active, int mainPid = 0,
                  const std::string& extra = {}) {
    // Only the exact word "active" gives a running SubState and a control group; "failed" and
    // "inactive" both give "dead" and an empty ControlGroup.
    return "Id=" + id + "\nLoadState=loaded\nActiveState=" + active +
           "\nSubState=" + (active == "active" ? "running" : "dead") +
           "\nMainPID=" + std::to_string(mainPid) +
           "\nNRestarts=0\nExecMainCode=0\nExecMainStatus=0\nResult=success\nUnitFileState="
           "enabled\nControlGroup=" +
           (active == "active" ? "/app.slice/" + id : "") + "\n" + extra + "\n";
}

// The result points into the vector passed in, so that vector must outlive it and stay unchanged.
// An absent label gives null.
const BackgroundJob* findJob(const std::vector<BackgroundJob>& jobs, const std::string& label) {
    for (const auto& job : jobs) {
        if (job.definition.label == label) return &job;
    }
    return nullptr;
}

// Many candidates are written but four jobs are expected. The others drop out because an earlier
// folder has the same name, or because they are templates, have no command, are masked, are not
// regular files, or are a second name for a unit already listed.
TEST(SystemdJobSource, ListsUnitFilesFolderByFolderWithEarlierFoldersHidingLater) {
    Machine m;
    m.units.write("home/sync.service", "[Service]\nExecStart=/home/u/bin/sync\n");
    m.units.write("home/sync.timer", "[Timer]\nOnUnitActiveSec=1h\n");
    // Hidden by home/sync.service, so /usr/bin/hidden must not show up as the program.
    m.units.write("etc-user/sync.service", "[Service]\nExecStart=/usr/bin/hidden\n");
    m.units.write("lib-user/pipewire.service",
                  "[Service]\nExecStart=/usr/bin/pipewire\nRestart=on-failure\n");
    // The socket shares the base name of pipewire.service and is therefore its companion: it adds
    // "On connection" to that job and is no job itself.
    m.units.write("lib-user/pipewire.socket", "[Socket]\nListenStream=%t/pipewire-0\n");
    // A template has nothing between the @ and the suffix, so there is no single unit to start or
    // stop; the unit below it is left out because it has no ExecStart.
    m.units.write("lib-user/getty@.service", "[Service]\nExecStart=/sbin/agetty %I\n");
    m.units.write("lib-user/oneshot.service", "[Service]\nType=oneshot\n");
    m.units.write(
        "etc-system/ssh.service",
        "[Service]\nExecStart=/usr/sbin/sshd -D\n[Install]\nWantedBy=multi-user.target\n");
    m.units.write("lib-system/ssh.service", "[Service]\nExecStart=/usr/sbin/old\n");
    m.units.write("lib-system/readme.txt", "not a unit");
    // A folder may carry a unit's suffix, so the name alone must not be enough to list an entry.
    std::filesystem::create_directories(m.units.path() / "lib-system" / "folder.service");
    // A link to /dev/null is how systemd masks a unit. It has to hide the real masked.service in
    // lib-system, not merely be skipped itself, or a unit that cannot start would be listed.
    std::filesystem::create_symlink("/dev/null", m.units.path() / "etc-system" / "masked.service");
    m.units.write("lib-system/masked.service", "[Service]\nExecStart=/usr/bin/masked\n");
    // A named pipe in a unit's place neither blocks the scan nor is listed.
    ASSERT_EQ(::mkfifo((m.units / "lib-system/piped.service").c_str(), 0644), 0);
    // This pipe stands where the path unit of sync.service would be. The job's triggers are
    // expected to be "Every 1 h" alone, so the pipe must count as no companion.
    ASSERT_EQ(::mkfifo((m.units / "home/sync.path").c_str(), 0644), 0);
    // A second name in the same folder as its target: ssh.service must still appear only once,
    // under its own name.
    std::filesystem::create_symlink(m.units / "etc-system/ssh.service",
                                    m.units.path() / "etc-system" / "sshd.service");
    // An alias earlier in the folders than the unit it names lists that unit, under its name and
    // with its file, once.
    m.units.write("lib-system/systemd-timesyncd.service",
                  "[Service]\nExecStart=/lib/systemd/systemd-timesyncd\n");
    std::filesystem::create_symlink(
        m.units / "lib-system/systemd-timesyncd.service",
        m.units.path() / "etc-system" / "dbus-org.freedesktop.timesync1.service");

    auto plists = m.source().unitFiles();
    std::vector<std::string> labels;
    for (const auto& p : plists) labels.push_back(p.label);
    // The order follows the folders: home, lib-user, then etc-system. The time service comes
    // before ssh.service although its file is in lib-system, because its alias is met first in
    // etc-system.
    EXPECT_EQ(labels, (std::vector<std::string>{"sync.service", "pipewire.service",
                                                "systemd-timesyncd.service", "ssh.service"}));
    ASSERT_EQ(plists.size(), 4u);
    // The path is that of the file the alias leads to, not of the link.
    EXPECT_EQ(plists[2].definitionPath, m.units / "lib-system/systemd-timesyncd.service");
    // With the alias case checked, it is taken out so that indexes 0 to 2 below are sync, pipewire
    // and ssh, one for each scope.
    plists.erase(plists.begin() + 2);
    EXPECT_EQ(plists[0].scope, JobScope::user);
    EXPECT_EQ(plists[0].program, "/home/u/bin/sync");
    EXPECT_EQ(plists[0].triggers(), std::vector<std::string>{"Every 1 h"});
    EXPECT_EQ(plists[1].scope, JobScope::allUsers);
    EXPECT_EQ(plists[1].triggers(), (std::vector<std::string>{"Kept alive", "On connection"}));
    EXPECT_EQ(plists[2].scope, JobScope::system);
    EXPECT_EQ(plists[2].definitionPath, m.units / "etc-system/ssh.service");
    // The trigger comes from WantedBy in the Install section; the same kind of line in a user unit
    // reads "At login" instead.
    EXPECT_EQ(plists[2].triggers(), std::vector<std::string>{"At boot"});
}

// A scan every eight seconds reads and parses a unit file only when it, or a timer, path unit or
// socket beside it, changed: by content and time, by a new file put in its place (same size and
// time), by appearing, by being masked or removed.
TEST(SystemdJobSource, UnitFilesAreReadAgainOnlyWhenTheyChange) {
    Machine m;
    m.units.write("home/a.service", "[Service]\nExecStart=/usr/bin/first\n");
    m.units.write("lib-system/b.service", "[Service]\nExecStart=/usr/bin/b\n");
    m.units.write("lib-system/b.timer", "[Timer]\nOnUnitActiveSec=1h\n");
    const auto a = m.units / "home/a.service";
    const auto programs = [](const std::vector<JobDefinition>& units) {
        std::vector<std::string> out;
        for (const auto& unit : units) out.push_back(unit.label + " " + unit.program);
        return out;
    };
    // Moving the time forward by ten seconds makes the change visible even where the file system
    // keeps coarse times and two writes in quick succession would look alike.
    const auto later = [](const std::filesystem::path& file) {
        std::filesystem::last_write_time(
            file, std::filesystem::last_write_time(file) + std::chrono::seconds(10));
    };
    // One source serves all the steps, since what it remembers about the files and its parse count
    // live in the object. A new source for each step would read everything again.
    auto source = m.source();
    struct Step {
        const char* change;
        std::function<void()> make;
        std::uint64_t parses;  // in all, since the start
        std::vector<std::string> units;
    };
    // The parse counts add up over the steps: 2 for the first scan, still 2 when nothing changed,
    // then 3, 4, 5 and 6 as one unit at a time is touched. Masking b takes a job away without a
    // parse, so the count stays at 6.
    const std::vector<Step> steps = {
        {"first scan", [] {}, 2, {"a.service /usr/bin/first", "b.service /usr/bin/b"}},
        {"nothing", [] {}, 2, {"a.service /usr/bin/first", "b.service /usr/bin/b"}},
        {"a edited",
         [&] {
             // "again" is as long as "first", so the size of the file does not change and the new
             // time is what gives the edit away.
             m.units.write("home/a.service", "[Service]\nExecStart=/usr/bin/again\n");
             later(a);
         },
         3,
         {"a.service /usr/bin/again", "b.service /usr/bin/b"}},
        {"a replaced by a new file of the same size and time",
         [&] {
             // The new file gets the old one's time and has the same size, then is renamed over
             // it. Size and time alone would call it unchanged, so the source must also notice
             // that it is a different file.
             const auto time = std::filesystem::last_write_time(a);
             m.units.write("home/a.new", "[Service]\nExecStart=/usr/bin/other\n");
             std::filesystem::last_write_time(m.units / "home/a.new", time);
             std::filesystem::rename(m.units / "home/a.new", a);
         },
         4,
         {"a.service /usr/bin/other", "b.service /usr/bin/b"}},
        {"a timer beside a",
         [&] { m.units.write("home/a.timer", "[Timer]\nOnUnitActiveSec=2h\n"); },
         5,
         {"a.service /usr/bin/other", "b.service /usr/bin/b"}},
        {"b's timer edited",
         [&] { later(m.units / "lib-system/b.timer"); },
         6,
         {"a.service /usr/bin/other", "b.service /usr/bin/b"}},
        {"b masked",
         [&] {
             // No earlier step wrote anything into etc-system, so the folder has to be made before
             // a link can be put in it.
             std::filesystem::create_directories(m.units.path() / "etc-system");
             std::filesystem::create_symlink("/dev/null",
                                             m.units.path() / "etc-system" / "b.service");
         },
         6,
         {"a.service /usr/bin/other"}},
        {"nothing", [] {}, 6, {"a.service /usr/bin/other"}},
    };
    for (const Step& step : steps) {
        SCOPED_TRACE(step.change);
        step.make();
        const auto units = source.unitFiles();
        EXPECT_EQ(programs(units), step.units);
        EXPECT_EQ(source.unitFileParses(), step.parses);
        // The list of programs cannot show whether the new timer was read, so this step also looks
        // for its interval of 2 h.
        if (!units.empty() && std::string_view(step.change) == "a timer beside a") {
            EXPECT_EQ(units[0].triggers(), std::vector<std::string>{"Every 2 h"});
        }
    }
}

// One scan joins four sources of facts: the unit files, the show answer of each manager, the
// owners and priorities from dpkg-query, and the process rows. The five units are chosen so that
// each kind of origin and both kinds of exit appear.
TEST(SystemdJobSource, ScansWithOneShowCallPerManagerAndClassifiesOrigins) {
    Machine m;
    m.units.write("home/sync.service", "[Service]\nExecStart=/home/u/bin/sync\n");
    m.units.write("lib-user/pipewire.service", "[Service]\nExecStart=/usr/bin/pipewire\n");
    m.units.write("lib-system/ssh.service", "[Service]\nExecStart=/usr/sbin/sshd -D\n");
    m.units.write("lib-system/systemd-journald.service",
                  "[Service]\nExecStart=/lib/systemd/systemd-journald\n");
    m.units.write("etc-system/local.service", "[Service]\nExecStart=/opt/local/run\n");
    m.systemctl(block("sync.service", "active", 4100) + "\n" +
                    block("pipewire.service", "inactive", 0, "ExecMainCode=1\nExecMainStatus=2\n"),
                block("local.service", "failed", 0, "ExecMainCode=2\nExecMainStatus=15\n") + "\n" +
                    block("ssh.service", "active", 700, "NRestarts=4\n") + "\n" +
                    block("systemd-journald.service", "active", 300));
    const std::string ssh = m.units / "lib-system/ssh.service";
    const std::string journald = m.units / "lib-system/systemd-journald.service";
    // local.service has no line here, which is what makes it a unit from no package. Owners are
    // found by the full path of the unit file.
    const auto owners = m.tools.writeAnswer(
        "owners.txt", "openssh-server: " + ssh + "\nsystemd: " + journald + "\n");
    // The priority tells the two packaged units apart: "optional" is expected to give an ordinary
    // package, "important" a part of the operating system.
    const auto priorities =
        m.tools.writeAnswer("priorities.txt", "openssh-server\toptional\nsystemd\timportant\n");
    // The first query exits with 1, as dpkg-query does when one of the paths asked for has no
    // owner. The lines it did print must still be used, or the unowned local.service would cost
    // ssh.service its package.
    m.tools.add("dpkg-query", "if [ \"$1\" = -S ]; then cat '" + owners + "'; exit 1; fi\ncat '" +
                                  priorities + "'");
    m.processes->rowMap[4100] = FakeJobProcesses::row(4100, 300, 1.5);
    m.processes->rowMap[700] = FakeJobProcesses::row(700, 12, 0);
    m.processes->rowMap[300] = FakeJobProcesses::row(300, 40, 0.1);

    auto source = m.source();
    const JobScan scan = source.scan();
    EXPECT_EQ(scan.note, std::nullopt);

    std::vector<std::string> order;
    for (const auto& job : scan.jobs) order.push_back(job.definition.label);
    // Running jobs come first, from the largest figure down: 300 for sync, 40 for journald, 12 for
    // ssh. The two that are not running follow, so the order of the folders is not kept.
    EXPECT_EQ(order,
              (std::vector<std::string>{"sync.service", "systemd-journald.service", "ssh.service",
                                        "local.service", "pipewire.service"}));
    const auto calls = m.tools.calls();
    // This must stop the test on failure, because the next lines index the first two calls. Five
    // units in two calls also shows that the number of calls does not grow with the number of
    // units.
    ASSERT_EQ(std::count_if(calls.begin(), calls.end(),
                            [](const std::string& c) { return c.starts_with("systemctl"); }),
              2);
    // The names are in the order of the folders, so sync from home comes before pipewire from
    // lib-user.
    EXPECT_EQ(calls[0], "systemctl --user " + kShowFlags + " sync.service pipewire.service");
    EXPECT_EQ(calls[1],
              "systemctl " + kShowFlags + " local.service ssh.service systemd-journald.service");

    const auto* sync = findJob(scan.jobs, "sync.service");
    ASSERT_TRUE(sync);
    EXPECT_TRUE(sync->loaded);
    EXPECT_EQ(sync->state.pid, 4100);
    // The proc folder is empty, so the tree holds just the main process that systemctl reported.
    EXPECT_EQ(sync->tree, std::vector<Pid>{4100});
    EXPECT_EQ(sync->footprintMB, 300);
    EXPECT_EQ(sync->origin, JobOrigin::yours());
    EXPECT_EQ(source.refusal(*sync), std::nullopt);

    const auto* sshJob = findJob(scan.jobs, "ssh.service");
    ASSERT_TRUE(sshJob);
    // A package outside the operating system keeps its name as the origin, and its unit may be
    // acted on: the refusal below is empty.
    EXPECT_EQ(sshJob->origin, JobOrigin::package("openssh-server"));
    EXPECT_EQ(sshJob->restarts(), 4);
    EXPECT_EQ(source.refusal(*sshJob), std::nullopt);

    const auto* journaldJob = findJob(scan.jobs, "systemd-journald.service");
    ASSERT_TRUE(journaldJob);
    EXPECT_EQ(journaldJob->origin, JobOrigin::operatingSystem("systemd"));
    EXPECT_EQ(source.refusal(*journaldJob), "Part of the operating system, managed by systemd");

    const auto* local = findJob(scan.jobs, "local.service");
    ASSERT_TRUE(local);
    // The show answer says LoadState=loaded for this unit, yet it is expected as not loaded, since
    // its ActiveState is "failed". The flag follows what runs, not whether systemd has read the
    // file.
    EXPECT_FALSE(local->loaded);
    EXPECT_EQ(local->origin, JobOrigin::unpackaged("/opt/local/run"));
    // The summary shortens /opt/local/run to its last part.
    EXPECT_EQ(local->origin.summary(), "run, from no package");
    // ExecMainCode says how to read the status next to it: 2 means ended by a signal, so 15 reads
    // as SIGTERM, while the 1 given for pipewire means a normal exit, so its 2 reads as an exit
    // code.
    EXPECT_EQ(local->state.lastExit, "killed: SIGTERM");

    const auto* pipewire = findJob(scan.jobs, "pipewire.service");
    ASSERT_TRUE(pipewire);
    EXPECT_FALSE(pipewire->running());
    EXPECT_EQ(pipewire->state.lastExit, "exit code 2");

    // The owners are cached: a second scan asks dpkg-query nothing.
    source.scan();
    const auto again = m.tools.calls();
    // The two calls are both from the first scan, one for owners and one for priorities.
    EXPECT_EQ(std::count_if(again.begin(), again.end(),
                            [](const std::string& c) { return c.starts_with("dpkg-query"); }),
              2);
}

// Losing a manager must not lose jobs: both units stay listed from their files, and only the
// loaded flag and the note change.
TEST(SystemdJobSource, SaysSoWhenAManagerCannotBeReached) {
    struct Row {
        const char* what;
        bool userAnswers;
        bool systemAnswers;
        std::optional<std::string> note;
    };
    const Row rows[] = {
        {"both answer", true, true, std::nullopt},
        {"no user session", false, true,
         "Your systemd user manager cannot be reached (no user session): your units and the "
         "all-user units are listed as not loaded"},
        {"no system manager", true, false,
         "The systemd system manager cannot be reached: system units are listed as not loaded"},
        {"no systemd at all", false, false,
         "systemd cannot be reached: the unit files are listed as not loaded"},
    };
    for (const Row& row : rows) {
        Machine m;
        m.units.write("home/a.service", "[Service]\nExecStart=/bin/a\n");
        m.units.write("lib-system/b.service", "[Service]\nExecStart=/bin/b\n");
        const auto user = m.tools.writeAnswer("u.txt", block("a.service", "active", 10));
        const auto system = m.tools.writeAnswer("s.txt", block("b.service", "active", 20));
        std::string script;
        // The user branch exits in either case, so the lines added after it answer the system
        // manager alone and the two can fail apart from each other.
        script += row.userAnswers ? "if [ \"$1\" = --user ]; then cat '" + user + "'; exit 0; fi\n"
                                  : "if [ \"$1\" = --user ]; then echo 'Failed to connect to bus: "
                                    "No medium found' >&2; exit 1; fi\n";
        script += row.systemAnswers
                      ? "cat '" + system + "'\n"
                      : "echo 'System has not been booted with systemd' >&2; exit 1\n";
        m.tools.add("systemctl", script);
        const JobScan scan = m.source().scan();
        EXPECT_EQ(scan.note, row.note) << row.what;
        ASSERT_EQ(scan.jobs.size(), 2u) << row.what;
        // Each unit follows its own manager: with no user session, a.service is not loaded while
        // b.service still is.
        EXPECT_EQ(findJob(scan.jobs, "a.service")->loaded, row.userAnswers) << row.what;
        EXPECT_EQ(findJob(scan.jobs, "b.service")->loaded, row.systemAnswers) << row.what;
    }
    Machine none;  // no systemctl on the search path at all
    none.units.write("home/a.service", "[Service]\nExecStart=/bin/a\n");
    none.units.write("lib-system/b.service", "[Service]\nExecStart=/bin/b\n");
    const JobScan scan = none.source().scan();
    EXPECT_EQ(scan.note, "systemd cannot be reached: the unit files are listed as not loaded");
}

// A job built by hand, with no file or scan behind it. It starts out loaded and of the user's own
// making, so that when an action is refused, the cause is the name or the origin a test chose.
BackgroundJob unitJob(const std::string& name, JobScope scope,
                      JobOrigin origin = JobOrigin::yours()) {
    BackgroundJob job;
    job.definition.label = name;
    job.definition.scope = scope;
    job.definition.program = "/usr/bin/x";
    job.origin = std::move(origin);
    job.loaded = true;
    return job;
}

// A system action that is allowed leaves two recorded calls, because pkexec records its own and
// then runs systemctl, which records another. A user action goes straight to systemctl, with one
// call for the stop and a second for the disable.
TEST(SystemdJobSource, StopsAndDisablesThroughTheRightManager) {
    struct Row {
        const char* what;
        JobScope scope;
        bool disable;
        int pkexecStatus;
        std::vector<std::string> calls;
        // The flag says whether the job is disabled after the action: true once a disable went
        // through, false when the dialog was dismissed. The last value is the error shown to the
        // user.
        JobActionResult result;
    };
    // pkexec itself exits with 126 when the dialog is dismissed and 127 when authorisation is not
    // obtained. Any other failing status, such as 5, belongs to the program it ran and is reported
    // as a failure of systemctl. Stop and disable are a single command for system units, so the
    // password is asked for once.
    const Row rows[] = {
        {"user stop",
         JobScope::user,
         false,
         0,
         {"systemctl --user stop -- sync.service"},
         {{}, false, std::nullopt}},
        {"user stop and disable",
         JobScope::user,
         true,
         0,
         {"systemctl --user stop -- sync.service", "systemctl --user disable -- sync.service"},
         {{}, true, std::nullopt}},
        {"all-user agent",
         JobScope::allUsers,
         true,
         0,
         {"systemctl --user stop -- sync.service", "systemctl --user disable -- sync.service"},
         {{}, true, std::nullopt}},
        {"system stop",
         JobScope::system,
         false,
         0,
         {"pkexec SYSTEMCTL stop -- sync.service", "systemctl stop -- sync.service"},
         {{}, false, std::nullopt}},
        {"system stop and disable, one prompt",
         JobScope::system,
         true,
         0,
         {"pkexec SYSTEMCTL disable --now -- sync.service",
          "systemctl disable --now -- sync.service"},
         {{}, true, std::nullopt}},
        {"prompt dismissed",
         JobScope::system,
         true,
         126,
         {"pkexec SYSTEMCTL disable --now -- sync.service"},
         {{}, false, "Cancelled"}},
        {"not authorized",
         JobScope::system,
         false,
         127,
         {"pkexec SYSTEMCTL stop -- sync.service"},
         {{}, false, "Linux refused administrator rights"}},
        {"systemctl itself failed",
         JobScope::system,
         false,
         5,
         {"pkexec SYSTEMCTL stop -- sync.service"},
         {{}, false, "systemctl stop failed"}},
    };
    for (const Row& row : rows) {
        Machine m;
        m.tools.add("systemctl", "exit 0");
        // Like pkexec: runs the program it is given once the user is authorised.
        m.tools.add("pkexec",
                    row.pkexecStatus == 0 ? "\"$@\"" : "exit " + std::to_string(row.pkexecStatus));
        auto source = m.source();
        const auto result = source.stop(unitJob("sync.service", row.scope), row.disable, {});
        std::vector<std::string> expected;
        for (std::string call : row.calls) {
            // The folder of the scripts differs from run to run, so the table says SYSTEMCTL, nine
            // letters long, and the real path replaces it here. pkexec is expected to be given
            // that full path.
            if (auto at = call.find("SYSTEMCTL"); at != std::string::npos) {
                call.replace(at, 9, m.tools.path("systemctl"));
            }
            expected.push_back(call);
        }
        // Comparing the whole list also catches a command too many, such as a retry after the
        // dialog was dismissed.
        EXPECT_EQ(m.tools.calls(), expected) << row.what;
        EXPECT_EQ(result, row.result) << row.what;
    }
}

// A stop that never finishes, or a password dialog left open, is ended at the runner's time limit
// and said so: the worker it ran on is free again.
TEST(SystemdJobSource, AFailureSaysWhatSystemctlSaid) {
    // The error takes the first line of standard error that is not blank, without the spaces
    // around it, and with nothing printed it ends after "failed". An escape character becomes the
    // replacement character U+FFFD, so "[2J" stays as harmless letters and cannot act as a
    // terminal command.
    const struct {
        const char* what;
        std::string script;
        std::string error;
    } rows[] = {
        {"its first line",
         "printf 'Failed to stop sync.service: Access denied\\nSee the log\\n' >&2; exit 1",
         "systemctl stop failed: Failed to stop sync.service: Access denied"},
        {"blank lines and spaces skipped",
         "printf '\\n   Unit sync.service not loaded.  \\n' >&2; exit 5",
         "systemctl stop failed: Unit sync.service not loaded."},
        {"control characters neutralised", "printf 'bad\\033[2J\\n' >&2; exit 1",
         "systemctl stop failed: bad\xEF\xBF\xBD[2J"},
        {"nothing said", "exit 1", "systemctl stop failed"},
    };
    for (const auto& row : rows) {
        Machine m;
        m.tools.add("systemctl", row.script);
        const auto result = m.source().stop(unitJob("sync.service", JobScope::user), false, {});
        EXPECT_EQ(result.error, row.error) << row.what;
    }
}

TEST(SystemdJobSource, AStopPastItsTimeLimitIsEndedAndSaidSo) {
    // The two scopes hang in different places: a user stop in systemctl, a system stop in pkexec,
    // where the dialog would be open. Both must end with the same message.
    for (const JobScope scope : {JobScope::user, JobScope::system}) {
        Machine m;
        // With exec the sleep takes the place of the shell, so the process the runner ends is the
        // sleeping one and no child is left behind.
        m.tools.add("systemctl", "exec sleep 600");
        m.tools.add("pkexec", "exec sleep 600");
        CommandLimits limits;
        limits.timeout = std::chrono::milliseconds(200);
        auto source = m.source({}, limits);
        const auto result = source.stop(unitJob("sync.service", scope), false, {});
        EXPECT_EQ(result.error, "systemctl stop did not finish in time and was ended");
    }
}

// After a failure the result keeps the state the job had: a cancelled enable leaves a disabled job
// disabled (true), and a failed disable leaves an enabled one enabled (false).
TEST(SystemdJobSource, EnablesAndDisables) {
    struct Row {
        const char* what;
        JobScope scope;
        bool wasDisabled;
        bool disable;
        int status;
        std::vector<std::string> calls;
        JobActionResult result;
    };
    const Row rows[] = {
        {"disable",
         JobScope::user,
         false,
         true,
         0,
         {"systemctl --user disable -- a.service"},
         {{}, true, std::nullopt}},
        {"enable",
         JobScope::allUsers,
         true,
         false,
         0,
         {"systemctl --user enable -- a.service"},
         {{}, false, std::nullopt}},
        {"disable fails",
         JobScope::user,
         false,
         true,
         1,
         {"systemctl --user disable -- a.service"},
         {{}, false, "systemctl disable failed"}},
        {"system enable",
         JobScope::system,
         true,
         false,
         0,
         {"pkexec SYSTEMCTL enable -- a.service", "systemctl enable -- a.service"},
         {{}, false, std::nullopt}},
        {"system cancelled",
         JobScope::system,
         true,
         false,
         126,
         {"pkexec SYSTEMCTL enable -- a.service"},
         {{}, true, "Cancelled"}},
    };
    for (const Row& row : rows) {
        Machine m;
        // One status serves both scripts. A user row meets it in systemctl, while a system row
        // with a status other than 0 ends in pkexec and never reaches systemctl.
        m.tools.add("systemctl", "exit " + std::to_string(row.status));
        m.tools.add("pkexec", row.status == 0 ? "\"$@\"" : "exit " + std::to_string(row.status));
        auto job = unitJob("a.service", row.scope);
        job.disabled = row.wasDisabled;
        const auto result = m.source().setDisabled(job, row.disable);
        std::vector<std::string> expected;
        for (std::string call : row.calls) {
            if (auto at = call.find("SYSTEMCTL"); at != std::string::npos) {
                call.replace(at, 9, m.tools.path("systemctl"));
            }
            expected.push_back(call);
        }
        EXPECT_EQ(m.tools.calls(), expected) << row.what;
        EXPECT_EQ(result, row.result) << row.what;
    }
}

// All three tools are present and would succeed, so an empty record can only come from the
// refusal.
TEST(SystemdJobSource, RefusesBeforeAnyCommandRuns) {
    Machine m;
    m.tools.add("systemctl", "exit 0");
    m.tools.add("pkexec", "\"$@\"");
    m.tools.add("journalctl", "echo lines");
    auto source = m.source();
    const std::string osText = "Part of the operating system, managed by systemd";
    const std::string nameText = "Its name has characters Pellmark will not pass to systemctl";
    struct Row {
        BackgroundJob job;
        std::string refusal;
    };
    // The names cover a leading dash, which systemctl could take for an option, a space, a shell
    // separator and a missing suffix. The first row has a good name and is refused for its origin
    // alone.
    const Row rows[] = {
        {unitJob("dbus.service", JobScope::system, JobOrigin::operatingSystem("dbus")), osText},
        {unitJob("-now.service", JobScope::user), nameText},
        {unitJob("a b.service", JobScope::user), nameText},
        {unitJob("a;reboot.service", JobScope::system), nameText},
        {unitJob("sync", JobScope::user), nameText},
    };
    for (const Row& row : rows) {
        EXPECT_EQ(source.refusal(row.job), row.refusal) << row.job.definition.label;
        EXPECT_EQ(source.stop(row.job, true, {}).error, row.refusal);
        EXPECT_EQ(source.setDisabled(row.job, true).error, row.refusal);
        // Reading changes nothing, so the journal of an operating system unit stays open, while a
        // name that may not be passed on is refused here as well.
        EXPECT_EQ(source.journal(row.job).has_value(), row.refusal == osText);
    }
    // Of all the calls in the loop, one may have reached a tool: the journal of dbus.service. No
    // stop or disable got as far as systemctl or pkexec.
    std::vector<std::string> journalOnly;
    journalOnly.push_back("journalctl --unit=dbus.service -n 200 --no-pager");
    EXPECT_EQ(m.tools.calls(), journalOnly);
}

// No pkexec script is added here, so the stop must give up with a message rather than try
// systemctl without the rights; the record stays empty.
TEST(SystemdJobSource, AsksForAdministratorRightsOnlyWhenPkexecExists) {
    Machine m;
    m.tools.add("systemctl", "exit 0");
    const auto result = m.source().stop(unitJob("d.service", JobScope::system), false, {});
    EXPECT_EQ(result.error, "Could not ask for administrator rights");
    EXPECT_TRUE(m.tools.calls().empty());
}

TEST(SystemdJobSource, ReadsTheJournalOfAUnit) {
    Machine m;
    // The script prints its own arguments, so the text that comes back proves both what was asked
    // and that the output is returned whole, including its last line break.
    m.tools.add("journalctl", "echo \"journal $*\"");
    auto source = m.source();
    EXPECT_TRUE(source.keepsJournal());
    EXPECT_EQ(source.journal(unitJob("a.service", JobScope::user)),
              "journal --user --unit=a.service -n 200 --no-pager\n");
    EXPECT_EQ(source.journal(unitJob("b.service", JobScope::system)),
              "journal --unit=b.service -n 200 --no-pager\n");
    EXPECT_EQ(m.tools.calls(),
              (std::vector<std::string>{"journalctl --user --unit=a.service -n 200 --no-pager",
                                        "journalctl --unit=b.service -n 200 --no-pager"}));
    // Without journalctl there is no journal to offer: keepsJournal() is false, and journal()
    // gives no value rather than an empty text.
    Machine bare;
    EXPECT_FALSE(bare.source().keepsJournal());
    EXPECT_EQ(bare.source().journal(unitJob("a.service", JobScope::user)), std::nullopt);
}

}  // namespace
}  // namespace tarnwick

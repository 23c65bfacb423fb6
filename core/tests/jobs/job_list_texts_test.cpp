/*
 * Pins the exact wording of the background job list: its summary line, filters, columns, buttons,
 * and the stop dialog with its outcome. The tests build jobs in memory through one helper, change
 * the fields they are about and compare the returned strings. Much of the wording depends on how
 * fields combine: a pid makes a job running, loaded without a pid makes it idle, and the process
 * tree and zombie list supply the counts.
 */
#include <gtest/gtest.h>

#include "jobs/job_list_texts.h"

namespace tarnwick {
namespace {

namespace T = JobListTexts;

// Builds a job whose tree holds just its own pid, or nothing without one, so a test that needs
// child processes has to replace the tree itself. The memory figure is stored even when there is
// no pid.
BackgroundJob listed(std::string label, double mb, std::optional<Pid> pid, bool loaded,
                     std::vector<Pid> zombies = {}) {
    BackgroundJob job;
    job.definition.label = std::move(label);
    job.definition.program = "/usr/bin/agent";
    job.definition.arguments = {"/usr/bin/agent", "--serve", "--port=1"};
    job.origin = JobOrigin::package("agent");
    job.footprintMB = mb;
    job.state.pid = pid;
    job.loaded = loaded;
    if (pid) job.tree = {*pid};
    job.zombies = std::move(zombies);
    return job;
}

TEST(JobListTexts, SummarisesTheList) {
    // An empty list reads as still loading, not as zero jobs.
    EXPECT_EQ(T::summary({}), "Reading systemd");
    EXPECT_EQ(T::summary({listed("a", 300, 10, true), listed("b", 0, std::nullopt, true)}),
              "1 of 2 jobs running, holding 300 MB");
    // 1536 / 1024 = 1.5, so this job is shown in GB while 300 stays in MB. The zombie clause is
    // added only when there are zombies to report.
    EXPECT_EQ(T::summary({listed("a", 1536, 10, true, {11}), listed("b", 0, std::nullopt, false)}),
              "1 of 2 jobs running, holding 1.5 GB, 1 zombie process left behind");
    // Zombies are summed over the jobs, 2 + 1 = 3, and the noun turns plural.
    EXPECT_EQ(T::summary({listed("a", 0, 10, true, {11, 12}), listed("b", 0, 20, true, {21})}),
              "2 of 2 jobs running, holding 0 MB, 3 zombie processes left behind");
}

TEST(JobListTexts, FiltersAndSaysWhenNothingMatches) {
    const auto running = listed("a", 1, 10, true);
    const auto loadedOnly = listed("b", 0, std::nullopt, true);
    const auto fileOnly = listed("c", 0, std::nullopt, false);
    struct Row {
        JobFilter filter;
        bool running, loaded, file;
        const char* none;
    };
    // The filters widen step by step: a job with a process passes all three, a loaded one without
    // a process fails the first, and one known only from its file passes just the last.
    const Row rows[] = {{JobFilter::running, true, false, false, "No running jobs match."},
                        {JobFilter::loaded, true, true, false, "No loaded jobs match."},
                        {JobFilter::all, true, true, true, "No all jobs match."}};
    for (const Row& row : rows) {
        EXPECT_EQ(T::admits(row.filter, running), row.running);
        EXPECT_EQ(T::admits(row.filter, loadedOnly), row.loaded);
        EXPECT_EQ(T::admits(row.filter, fileOnly), row.file);
        EXPECT_EQ(T::noMatch(row.filter), row.none);
    }
}

TEST(JobListTexts, WordsTheColumnsOfARow) {
    auto job = listed("a.service", 512, 10, true, {1, 2, 3, 4, 5, 6, 7, 8});
    job.tree = {10, 11, 12};
    // 2.25 is exact in binary and so a true tie at one decimal; the expected 2.2 comes from
    // rounding half to even.
    job.cpu = 2.25;
    job.definition.keepAlive = true;
    // The first run is a start and not a restart, so the column shows 4 - 1 = 3.
    job.state.runs = 4;
    job.state.lastExit = "exit code 3";
    EXPECT_EQ(T::memory(job), "512 MB");
    EXPECT_EQ(T::memoryHelp(job), "3 processes in this job's tree");
    EXPECT_EQ(T::cpu(job), "2.2%");
    EXPECT_EQ(T::zombies(job), "8");
    // The help text stops after six pids while the column still counts all 8, which keeps the text
    // short for a job with many zombies.
    EXPECT_EQ(T::zombiesHelp(job),
              "Finished child processes the job never collected (pids 1, 2, 3, 4, 5, 6)");
    EXPECT_EQ(T::restarts(job), "3");
    EXPECT_EQ(T::restartsHelp(job), "Times systemd started it again");
    EXPECT_EQ(T::lastExit(job), "exit code 3");
    EXPECT_EQ(T::commandLine(job.definition), "/usr/bin/agent --serve --port=1");
    EXPECT_EQ(T::secondLine(job), "Package agent \u00B7 Kept alive");

    // A job without a process shows a dash in the measured columns, which keeps it apart from a
    // running job that measures zero.
    auto idle = listed("b.service", 0, std::nullopt, true);
    EXPECT_EQ(T::memory(idle), "-");
    EXPECT_EQ(T::memoryHelp(idle), "");
    EXPECT_EQ(T::cpu(idle), "-");
    EXPECT_EQ(T::zombies(idle), "-");
    EXPECT_EQ(T::restarts(idle), "-");
    EXPECT_EQ(T::lastExit(idle), "-");
    EXPECT_EQ(T::actionTitle(idle), "Stop");
    EXPECT_EQ(T::restartsHelp(idle), "Not kept alive: systemd ran it 0 times on its schedule");
    // For a job that is not kept alive the help text gives the plain run count, with nothing
    // subtracted, and 1 takes the singular.
    idle.state.runs = 1;
    EXPECT_EQ(T::restartsHelp(idle), "Not kept alive: systemd ran it 1 time on its schedule");
}

TEST(JobListTexts, OffersTheRightButton) {
    struct Row {
        bool loaded, disabled;
        std::optional<std::string> refusal;
        const char* title;
        const char* help;
    };
    // A loaded job offers Stop; for the others the disabled flag picks between Enable and Disable.
    // A refusal keeps the title and puts its reason in place of the help text.
    const Row rows[] = {
        {true, false, std::nullopt, "Stop", "Stop it and keep it from restarting"},
        {false, true, std::nullopt, "Enable", "Let it load at login again"},
        {false, false, std::nullopt, "Disable", "Keep it from loading at login"},
        {true, false, "Part of the operating system, managed by systemd", "Stop",
         "Part of the operating system, managed by systemd"},
    };
    for (const Row& row : rows) {
        auto job = listed("a.service", 0, std::nullopt, row.loaded);
        job.disabled = row.disabled;
        EXPECT_EQ(T::actionTitle(job), row.title);
        EXPECT_EQ(T::actionHelp(job, row.refusal), row.help);
    }
    EXPECT_EQ(T::revealHelp(), "Reveal the unit file in the file manager");
    // A log path wins over the flag. Without a path, the flag decides between offering the journal
    // and saying there is no log.
    EXPECT_EQ(T::logHelp("/var/log/a.log", true), "/var/log/a.log");
    EXPECT_EQ(T::logHelp(std::nullopt, true), "Show its last 200 lines in the systemd journal");
    EXPECT_EQ(T::logHelp(std::nullopt, false), "This job writes no log file");
    EXPECT_EQ(T::lockHelp(JobScope::user), "");
    EXPECT_EQ(T::lockHelp(JobScope::system),
              "System daemon: stopping it asks Linux for your administrator password");
}

TEST(JobListTexts, WordsTheStopConfirmationAndItsOutcome) {
    struct Row {
        JobScope scope;
        std::vector<Pid> tree;
        bool running;
        std::string message;
    };
    const std::string middle =
        "systemd keeps it: it stays stopped until it is started again, at the latest at your next "
        "login. Stop and disable also keeps it from starting at login; Enable in this list undoes "
        "that.";
    // The child count is the tree size less the job's own process: {10, 11} gives 1 and {10, 11,
    // 12} gives 2, and with no children the clause is left out. Without a pid the first sentence
    // changes and the memory is not mentioned, though the job still carries 300 MB. The scope adds
    // its note at the end.
    const Row rows[] = {
        {JobScope::user,
         {10},
         true,
         "Ends its process at once and gives back about 300 MB. " + middle},
        {JobScope::user,
         {10, 11},
         true,
         "Ends its process and 1 child process at once and gives back about 300 MB. " + middle},
        {JobScope::allUsers,
         {10, 11, 12},
         true,
         "Ends its process and 2 child processes at once and gives back about 300 MB. " + middle +
             " It is installed for every user of this computer."},
        {JobScope::system,
         {},
         false,
         "It is loaded but not running right now. " + middle +
             " It is a system daemon: Linux asks for your administrator password, which Pellmark "
             "never sees."},
    };
    for (const Row& row : rows) {
        auto job =
            listed("sync.service", 300, row.running ? std::optional<Pid>(10) : std::nullopt, true);
        job.definition.scope = row.scope;
        job.tree = row.tree;
        EXPECT_EQ(T::stopTitle(job), "Stop \"sync.service\"?");
        EXPECT_EQ(T::stopMessage(job), row.message);
    }
    const auto job = listed("sync.service", 300, 10, true);
    EXPECT_EQ(T::stopping(job), "Stopping sync.service");
    EXPECT_EQ(T::stopped(job, {{10}, false, std::nullopt}),
              "Stopped sync.service: 1 process ended");
    EXPECT_EQ(T::stopped(job, {{10, 11}, true, std::nullopt}),
              "Stopped sync.service: 2 processes ended, disabled at login");
    // An error replaces the success text entirely, so no count of ended processes is given beside
    // it.
    EXPECT_EQ(T::stopped(job, {{}, false, "Cancelled"}), "sync.service: Cancelled");
    EXPECT_EQ(T::setDisabledDone(job, true, {{}, true, std::nullopt}),
              "sync.service disabled at login");
    EXPECT_EQ(T::setDisabledDone(job, false, {{}, false, std::nullopt}),
              "sync.service enabled at login");
    EXPECT_EQ(T::setDisabledDone(job, true, {{}, false, "systemctl disable failed"}),
              "sync.service: systemctl disable failed");
}

}  // namespace
}  // namespace tarnwick

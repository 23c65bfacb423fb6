/*
 * Checks the joining of job definitions with launchd states, disabled lists and process data,
 * using maps filled by hand, so no command runs and no file is read. The pid in a job's state is
 * the root of a walk over the parent links, and the walk decides which process rows are added to
 * the job. The finished jobs come back sorted, with the heaviest first.
 */
#include <gtest/gtest.h>

#include "fake_job_processes.h"
#include "jobs/background_join.h"

namespace tarnwick {
namespace {

JobDefinition plist(std::string label, JobScope scope = JobScope::user) {
    JobDefinition p;
    p.label = std::move(label);
    p.scope = scope;
    // Reads p.label because label was moved from above and no longer has a dependable value.
    p.program = "/opt/" + p.label;
    return p;
}

// The pid makes the job count as running. runs counts starts, so it is one more than the restarts.
JobState withPid(std::int32_t pid, std::optional<std::int64_t> runs = std::nullopt) {
    JobState s;
    s.state = "running";
    s.pid = pid;
    s.runs = runs;
    return s;
}

ProcessRow row(Pid pid, double rssMB, double cpu) {
    return testing::FakeJobProcesses::row(pid, rssMB, cpu);
}

// The join asks a callable for each origin. This one answers from the path alone, which keeps
// signature checks out of these tests.
JobOrigin anyOrigin(const JobDefinition& p) { return JobOrigin::binary(p.program, std::nullopt); }

TEST(BackgroundJoin, WalksTreesBreadthFirst) {
    // Pairs are child, then parent. Children of one parent come in pid order, so 20 precedes 30,
    // but the next level follows its parents: 40, below 20, comes before 25, below 30. Process 5
    // is its own parent and gets no entry.
    ChildMap children =
        childMapFromParents({{10, 1}, {30, 10}, {20, 10}, {40, 20}, {25, 30}, {5, 5}, {1, 0}});
    EXPECT_EQ(breadthFirstTree(10, children), (std::vector<std::int32_t>{10, 20, 30, 40, 25}));
    EXPECT_EQ(children.count(5), 0u);
    // Process 1 does have the child 10 in this map. It is still refused as a root, because nearly
    // everything on the machine descends from it.
    EXPECT_TRUE(breadthFirstTree(1, children).empty());
    EXPECT_TRUE(breadthFirstTree(0, children).empty());
    // A parent cycle is walked once.
    EXPECT_EQ(breadthFirstTree(7, childMapFromParents({{7, 8}, {8, 7}})),
              (std::vector<std::int32_t>{7, 8}));
}

TEST(BackgroundJoin, SumsLiveProcessesAndCountsZombies) {
    BackgroundSources sources;
    sources.uid = 501;
    sources.plists = {plist("com.example.a")};
    sources.states["gui/501/com.example.a"] = withPid(100, 4);
    // 103 hangs below the zombie 101, so the walk has to pass through zombies to find it.
    sources.parents = {{100, 1}, {101, 100}, {102, 100}, {103, 101}};
    sources.processStates = {{100, "Ss"}, {101, "Z"}, {102, "R+"}, {103, "Z+"}};
    // The zombie's 99s must not be added: memory is 10.5 + 2.0 and CPU is 1.5 + 0.5. 103 has no
    // row and adds nothing.
    sources.rows = {{100, row(100, 10.5, 1.5)}, {101, row(101, 99, 99)}, {102, row(102, 2.0, 0.5)}};
    auto jobs = joinBackgroundJobs(sources, anyOrigin);
    ASSERT_EQ(jobs.size(), 1u);
    const BackgroundJob& job = jobs[0];
    EXPECT_TRUE(job.loaded);
    EXPECT_TRUE(job.running());
    EXPECT_EQ(job.tree, (std::vector<std::int32_t>{100, 101, 102, 103}));
    EXPECT_EQ(job.zombies, (std::vector<std::int32_t>{101, 103}));
    EXPECT_DOUBLE_EQ(job.footprintMB, 12.5);
    EXPECT_DOUBLE_EQ(job.cpu, 2.0);
    EXPECT_EQ(job.restarts(), 3);
    EXPECT_EQ(job.id(), "userAgent:com.example.a");
}

TEST(BackgroundJoin, LooksUpDisabledInTheJobsDomain) {
    BackgroundSources sources;
    sources.plists = {plist("u"), plist("s", JobScope::allUsers), plist("d", JobScope::system),
                      plist("x", JobScope::system)};
    // Agents of both kinds look in the user's list and daemons in the system list. "x" is a daemon
    // named in the user's list alone, so it stays enabled.
    sources.userDisabled = {"u", "s", "x"};
    sources.systemDisabled = {"d", "u"};
    auto jobs = joinBackgroundJobs(sources, anyOrigin);
    std::map<std::string, bool> disabled;
    for (const auto& job : jobs) disabled[job.definition.label] = job.disabled;
    EXPECT_EQ(disabled,
              (std::map<std::string, bool>{{"u", true}, {"s", true}, {"d", true}, {"x", false}}));
}

TEST(BackgroundJoin, SortsHeaviestThenZombiesThenRunningThenLoadedThenLabel) {
    BackgroundSources sources;
    sources.uid = 7;
    // Listed out of order on purpose, so keeping the input order would fail. two-zombies and
    // no-zombies tie at 5 MB and the zombies decide; running-light has no row and weighs 0, like
    // the idle jobs, so running decides.
    sources.plists = {plist("z-idle"),      plist("b-unloaded"),    plist("a-unloaded"),
                      plist("loaded-only"), plist("running-light"), plist("two-zombies"),
                      plist("heavy"),       plist("no-zombies")};
    JobState loadedOnly;
    loadedOnly.state = "not running";
    sources.states = {{"gui/7/loaded-only", loadedOnly},  {"gui/7/running-light", withPid(50)},
                      {"gui/7/two-zombies", withPid(60)}, {"gui/7/heavy", withPid(70)},
                      {"gui/7/no-zombies", withPid(80)},  {"gui/7/z-idle", loadedOnly}};
    sources.parents = {{50, 1}, {60, 1}, {61, 60}, {62, 60}, {70, 1}, {80, 1}};
    sources.processStates = {{61, "Z"}, {62, "Z"}};
    sources.rows = {{60, row(60, 5, 0)}, {70, row(70, 900, 0)}, {80, row(80, 5, 0)}};
    std::vector<std::string> order;
    for (const auto& job : joinBackgroundJobs(sources, anyOrigin))
        order.push_back(job.definition.label);
    EXPECT_EQ(order,
              (std::vector<std::string>{"heavy", "two-zombies", "no-zombies", "running-light",
                                        "loaded-only", "z-idle", "a-unloaded", "b-unloaded"}));
}

TEST(BackgroundJoin, CountsRestarts) {
    struct Row {
        std::optional<std::int64_t> runs;
        std::int64_t restarts;
    };
    // The first start is no restart, so the result is runs - 1 and never below 0, also for a
    // missing or negative count.
    for (const Row& row :
         std::vector<Row>{{std::nullopt, 0}, {0, 0}, {1, 0}, {2, 1}, {10, 9}, {-5, 0}}) {
        BackgroundJob job;
        job.state.runs = row.runs;
        EXPECT_EQ(job.restarts(), row.restarts);
    }
}

}  // namespace
}  // namespace tarnwick

/*
 * Tests the ending of processes through ActionRunner against real helper processes, with a real
 * store, ledger and trace file in a temporary folder. A test starts helpers, allows their pids in
 * the guarded signal sender, feeds the store a snapshot document and then asks the runner for an
 * ending. The snapshot must come first, because a request carries the start times the store lists
 * at that moment. Results are checked from several sides: the pids returned, the signals sent,
 * what the helpers saw, the trace lines and the ledger's newest action.
 */
#include "app/actions/action_runner.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <QFile>
#include <QTemporaryDir>
#include <QTimer>
#include <cerrno>

#include "app/tarnwick_store.h"
#include "core/actions/ending_texts.h"
#include "core/platform/fake/fake_system_log.h"
#include "support/fake_clock.h"
#include "support/guarded_signals.h"
#include "support/snapshot_documents.h"
#include "support/test_application.h"
#include "testing/helper_processes.h"
#include "testing/pid_reuse.h"

namespace tarnwick {
namespace {

// Gives each test its own store and runner, which share one signal sender, log and clock, so that
// what either does shows up in the same fakes.
class RunnerTest : public ::testing::Test {
protected:
    RunnerTest() {
        TarnwickStore::Services s;
        s.signals = signals;
        s.log = log;
        s.clock = clock;
        s.ledgerFile = folder.filePath(QStringLiteral("ledger.json")).toStdString();
        store = std::make_unique<TarnwickStore>(std::move(s));
        ActionRunner::Services r;
        r.tools = ProcessTools::system();
        // The tools are the system's own except for the sender, which is replaced so that each
        // signal the runner sends through it can be inspected.
        r.tools.signals = signals;
        r.trace = std::make_shared<ActionTrace>(
            folder.filePath(QStringLiteral("trace.jsonl")).toStdString(), log,
            [c = clock] { return c->now(); });
        // The real pid of the test process, so the tests that list it among the targets exercise
        // the runner's protection of itself.
        r.selfPid = static_cast<Pid>(::getpid());
        runner = std::make_unique<ActionRunner>(*store, std::move(r));
        store->requestRefresh = [this] { ++refreshes; };
    }

    // A request from `source`, carrying the start times the store lists for `pids` now.
    ActionRunner::Request request(const std::string& source, const std::vector<Pid>& pids) const {
        // Without a snapshot the store lists no start times, so the request then carries an empty
        // set.
        return {source, ActionCause::autopilot("none"), store->startTimesOf(pids)};
    }

    // Runs one ending and waits for its outcome on the main thread.
    template <class Outcome, class Start>
    Outcome await(Start start) {
        return test::awaitOutcome<Outcome>(start);
    }

    // Uses the action's whole pid list for the start times, including pids the runner is expected
    // to drop.
    std::vector<Pid> perform(const EngineAction& action, bool force, const std::string& source) {
        return await<std::vector<Pid>>(
            [&](auto done) { runner->perform(action, force, request(source, action.pids), done); });
    }

    std::vector<nlohmann::json> traceLines() const {
        std::vector<nlohmann::json> out;
        QFile file(folder.filePath(QStringLiteral("trace.jsonl")));
        // Before the first ending there may be no trace file; that reads as no lines, so a test
        // can count from zero.
        if (!file.open(QIODevice::ReadOnly)) return out;
        while (!file.atEnd()) out.push_back(nlohmann::json::parse(file.readLine().toStdString()));
        return out;
    }

    // Members are destroyed in reverse order: the runner, which refers to the store, goes first,
    // then the store, and the folder holding their files goes after both.
    QTemporaryDir folder;
    std::shared_ptr<test::FakeClock> clock = std::make_shared<test::FakeClock>();
    std::shared_ptr<FakeSystemLog> log = std::make_shared<FakeSystemLog>();
    std::shared_ptr<test::GuardedSignals> signals = std::make_shared<test::GuardedSignals>();
    std::unique_ptr<TarnwickStore> store;
    std::unique_ptr<ActionRunner> runner;
    int refreshes = 0;
};

TEST_F(RunnerTest, PerformSignalsOnlyOfferedPidsNeverKeptProfilesOrPidsBelowTwo) {
    testing::HelperProcesses helpers;
    const Pid kept = helpers.start({});
    const Pid ordinary = helpers.start({});
    const Pid second = helpers.start({});
    for (Pid p : {kept, ordinary, second}) signals->allow(p);

    EngineAction action;
    action.label = "Close one-off browser profile Scratch";
    // On POSIX systems kill() takes 0 as the caller's process group and -1 as every process it may
    // signal, so letting these through would reach far beyond one target. The list also holds a
    // kept profile and one pid twice; of its seven entries only ordinary and second may remain,
    // once each.
    action.pids = {0, 1, -1, kept, ordinary, ordinary, second};
    action.reclaim_mb = 300;
    action.kind = "quit";
    EXPECT_TRUE(perform(action, false, "menu").empty())
        << "without a snapshot nothing is signalled";
    store->ingest(
        decode(test::Document()
                   .level("Warn", "Tight")
                   .consumer("Chrome", "kept_profile", 200, {kept}, "Work")
                   .consumer("Chrome", "one_off_profile", 300, {ordinary, second}, "Scratch")));
    // An action of kind "guide" ends nothing, even when forced and even though its pids are now
    // listed by the snapshot.
    for (bool force : {false, true}) {
        EngineAction guide = action;
        guide.kind = "guide";
        EXPECT_TRUE(perform(guide, force, "menu").empty());
    }
    const auto signalled = perform(action, false, "autopilot");
    EXPECT_EQ(signalled, (std::vector<Pid>{ordinary, second}));
    // The sender has kept the signals of the earlier calls too, so this also covers the attempt
    // without a snapshot and the two guides. None was forced except a guide, hence terminate
    // throughout.
    for (const auto& sent : signals->sent()) {
        EXPECT_GE(sent.pid, 2);
        EXPECT_NE(sent.pid, kept);
        EXPECT_EQ(sent.signal, ProcessSignal::terminate);
    }
    EXPECT_TRUE(helpers.waitForTermRecord(ordinary, 5));
    EXPECT_TRUE(helpers.waitForTermRecord(second, 5));
    EXPECT_TRUE(helpers.settled(kept, 5)) << "the kept profile got nothing";

    ASSERT_FALSE(store->activityActions().empty());
    const LedgerAction& recorded = store->activityActions().front();
    EXPECT_EQ(recorded.label, action.label);
    EXPECT_EQ(recorded.source, "autopilot");
    // The ledger keeps the two pids that were signalled, not the seven that were requested.
    EXPECT_EQ(recorded.pids, signalled);
    EXPECT_EQ(recorded.estimatedReclaimMB, 300);
}

// Whatever the action lists, this application and its ancestors are never signalled, nor is a
// pid that the snapshot did not list.
TEST_F(RunnerTest, PerformNeverSignalsThisApplicationItsAncestorsOrUnlistedPids) {
    testing::HelperProcesses helpers;
    const Pid listed = helpers.start({});
    const Pid unlisted = helpers.start({});
    signals->allow(listed);
    // The unlisted helper is allowed in the sender as well, so only the runner's own check against
    // the snapshot can hold the signal back.
    signals->allow(unlisted);
    const Pid self = static_cast<Pid>(::getpid());
    const Pid parent = static_cast<Pid>(::getppid());
    // This process and its parent are listed on purpose: being absent from the snapshot cannot be
    // the reason they are spared.
    store->ingest(decode(test::Document().consumer("app", "app", 10, {self, parent, listed})));

    EngineAction action;
    action.label = "Quit everything";
    action.kind = "quit";
    action.pids = {self, parent, unlisted, listed};
    EXPECT_EQ(perform(action, false, "notification"), std::vector<Pid>{listed});
    for (const auto& sent : signals->sent()) {
        EXPECT_NE(sent.pid, self);
        EXPECT_NE(sent.pid, parent);
        EXPECT_NE(sent.pid, unlisted);
    }
    EXPECT_TRUE(helpers.waitForTermRecord(listed, 5));
    EXPECT_TRUE(helpers.settled(unlisted, 5));
}

// Every path writes its trace line through one type and records the caller's source, never a
// fixed one; the ledger keeps the same source.
TEST_F(RunnerTest, EachPathTracesAndRecordsTheSourceItWasGiven) {
    testing::HelperProcesses helpers;
    const Pid a = helpers.start({});
    const Pid b = helpers.start({});
    const Pid c = helpers.start({});
    const Pid d = helpers.start({});
    for (Pid p : {a, b, c, d}) signals->allow(p);
    test::Document doc;
    doc.level("Warn", "Tight").consumer("A", "app", 10, {a}).consumer("B", "app", 10, {b});
    doc.consumer("C", "app", 10, {c});
    doc.session("session", {d}, d);
    store->ingest(decode(doc));
    // The session was added to the document last, so it is the last consumer. It is copied, so the
    // row below does not depend on the store's snapshot staying in place.
    const EngineConsumer session = store->snapshot()->consumers->back();

    struct Row {
        const char* path;
        const char* source;
        std::function<void()> run;
    };
    // Each path gets a helper of its own, so an ending by one row cannot take away the target of
    // the next.
    const std::vector<Row> rows = {
        {"perform", "menu",
         [&] {
             perform({"Quit A", std::nullopt, {a}, 10, "quit", std::nullopt}, false, "menu");
         }},
        {"endProcesses", "notification",
         [&] {
             await<ProcessEnder::EndOutcome>([&](auto done) {
                 runner->endProcesses({b}, "B", true, request("notification", {b}), done);
             });
         }},
        {"removeApp", "menu",
         [&] {
             await<AppRemover::Result>(
                 [&](auto done) { runner->removeApp({c}, "C", 10, request("menu", {c}), done); });
         }},
        {"stopAgentSession", "autopilot",
         [&] {
             await<std::vector<Pid>>([&](auto done) {
                 runner->stopAgentSession(session, request("autopilot", {d}), done);
             });
         }},
    };
    for (const auto& row : rows) {
        // The trace file grows across the rows, so each row is measured against the count before
        // it: exactly one line more, whichever path ran.
        const std::size_t before = traceLines().size();
        row.run();
        const auto lines = traceLines();
        ASSERT_EQ(lines.size(), before + 1) << row.path;
        EXPECT_EQ(lines.back()["event"], "end") << row.path;
        EXPECT_EQ(lines.back()["path"], row.path);
        EXPECT_EQ(lines.back()["source"], row.source) << row.path;
        EXPECT_EQ(lines.back()["signaled"].size(), 1u) << row.path;
        ASSERT_FALSE(store->activityActions().empty()) << row.path;
        // The store puts the action recorded later in front even when two carry the same time, so
        // the front is this row's action without moving the clock.
        EXPECT_EQ(store->activityActions().front().source, row.source) << row.path;
    }
    // The four rows share one counter: perform and endProcesses add nothing to it, the other two
    // add one each.
    EXPECT_EQ(refreshes, 2) << "removing an application and stopping a session refresh";
}

TEST_F(RunnerTest, ForcedPerformKillsAndIsTraced) {
    testing::HelperProcesses helpers;
    // This helper ignores SIGTERM, so its disappearance shows that force sent something stronger.
    const Pid stubborn = helpers.start({{"IGNORE_TERM", "1"}});
    signals->allow(stubborn);
    store->ingest(decode(test::Document().consumer("stubborn", "app", 10, {stubborn})));
    EngineAction action;
    action.label = "Quit stubborn";
    action.pids = {stubborn};
    action.reclaim_mb = 10;
    EXPECT_EQ(perform(action, true, "dashboard"), std::vector<Pid>{stubborn});
    // The outcome can arrive before the process has left the process table, so its end is polled
    // for.
    EXPECT_TRUE(test::waitUntil([&] { return !testing::HelperProcesses::isRunning(stubborn); }));
    const auto lines = traceLines();
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_EQ(lines[0]["force"], true);
    EXPECT_EQ(lines[0]["requested"], nlohmann::json::array({stubborn}));
    EXPECT_EQ(lines[0]["signaled"], nlohmann::json::array({stubborn}));
    // The process was signalled, but the trace line does not count it as gone: perform reports
    // whom it signalled without confirming their end.
    EXPECT_EQ(lines[0]["gone"], nlohmann::json::array());
}

TEST_F(RunnerTest, EndProcessesExplainsARefusal) {
    store->ingest(decode(test::Document()));
    const auto outcome = await<ProcessEnder::EndOutcome>([&](auto done) {
        runner->endProcesses({1}, "launchd", false, request("dashboard", {1}), done);
    });
    EXPECT_TRUE(outcome.ended.empty());
    // Pid 1 is reported as denied instead of being dropped silently, so the caller has something
    // to explain to the user.
    EXPECT_EQ(outcome.denied, std::vector<Pid>{1});
    // The refusal in this platform's words (both forms are checked with the core's texts).
    EXPECT_EQ(outcome.failure, ProcessEnder::refusalText(EPERM, "launchd"));
    // The refusal is decided before sending: the sender was never asked to signal pid 1.
    EXPECT_TRUE(signals->sent().empty());
}

// An ending waits for its processes to go (a session's root that ignores SIGTERM is given three
// seconds); the main thread never waits with it.
TEST_F(RunnerTest, AnEndingThatWaitsNeverHoldsTheMainThread) {
    testing::HelperProcesses helpers;
    const Pid root = helpers.start({{"IGNORE_TERM", "1"}});
    signals->allow(root);
    test::Document doc;
    doc.session("stubborn", {root}, root);
    store->ingest(decode(doc));
    std::optional<std::vector<Pid>> ended;
    bool timerFiredFirst = false;
    // Called directly instead of through await, which would run the event loop until the outcome
    // came and hide whether the call itself had blocked.
    runner->stopAgentSession(store->snapshot()->consumers->front(), request("dashboard", {root}),
                             [&](const std::vector<Pid>& pids) { ended = pids; });
    EXPECT_FALSE(ended) << "the stop returned before its processes went";
    // A zero timer fires as soon as the event loop runs. It notes whether the outcome was still
    // open then, which it must be while the root holds out against SIGTERM.
    QTimer::singleShot(0, [&] { timerFiredFirst = !ended.has_value(); });
    ASSERT_TRUE(test::waitUntil([&] { return ended.has_value(); }));
    EXPECT_TRUE(timerFiredFirst) << "the event loop ran while the session was being stopped";
    EXPECT_EQ(*ended, std::vector<Pid>{root});
}

// A pid the engine listed, whose process ended between the engine's sampling and the moment the
// application took the document in, and that another process took since: the request carries the
// start time the engine read, so the newcomer is never signalled, on any path.
TEST_F(RunnerTest, APidReusedBetweenSamplingAndIngestIsNeverSignalled) {
    // The unguarded sender is used only to read start times from the process table, which is how
    // the two owners of one pid are told apart.
    auto real = makeSignalSender();
    struct Row {
        const char* name;
        std::function<std::vector<Pid>(Pid)> end;
    };
    const std::vector<Row> rows = {
        {"perform",
         [&](Pid pid) {
             return perform({"Quit it", std::nullopt, {pid}, 1, "quit", std::nullopt}, true,
                            "dashboard");
         }},
        {"endProcesses",
         [&](Pid pid) {
             return await<ProcessEnder::EndOutcome>([&](auto done) {
                        runner->endProcesses({pid}, "it", true, request("dashboard", {pid}), done);
                    })
                 .ended;
         }},
        {"removeApp",
         [&](Pid pid) {
             return await<AppRemover::Result>([&](auto done) {
                        runner->removeApp({pid}, "it", 1, request("dashboard", {pid}), done);
                    })
                 .ended;
         }},
    };
    for (const auto& row : rows) {
        // Fresh helpers for each row: first owns the pid as the engine sampled it, second owns the
        // process that took the same pid afterwards.
        testing::HelperProcesses first;
        testing::HelperProcesses second;
        const auto reused =
            testing::reusePid(first, second, {}, 1, [&](Pid pid) { return real->startTime(pid); });
        if (!reused) GTEST_SKIP() << "pid reuse cannot be forced here (needs root)";
        // The newcomer is allowed in the sender, so the mismatch of start times is all that
        // protects it.
        signals->allow(reused->pid);
        // The document states the first owner's start time. Without it the store would read the
        // process table while ingesting and take the newcomer's start time as the listed one, and
        // the reuse would go unnoticed.
        store->ingest(decode(test::Document()
                                 .level("Warn", "Tight")
                                 .consumer("it", "app", 1, {reused->pid})
                                 .starts({{reused->pid, reused->listedStart}})));
        EXPECT_TRUE(row.end(reused->pid).empty()) << row.name;
        // An empty result alone would not prove that nothing was sent, so the newcomer itself is
        // checked as well.
        EXPECT_TRUE(second.settled(reused->pid, 5)) << row.name << ": the newcomer was signalled";
        EXPECT_TRUE(second.termOrder().empty()) << row.name;
    }
}

}  // namespace
}  // namespace tarnwick

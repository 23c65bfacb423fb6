#include "app/tarnwick_store.h"

#include <gtest/gtest.h>

#include <QTemporaryDir>

#include "core/platform/fake/fake_system_log.h"
#include "core/snapshot/snapshot_decoder.h"
#include "support/fake_clock.h"
#include "support/guarded_signals.h"
#include "support/snapshot_documents.h"
#include "support/test_application.h"
#include "testing/helper_processes.h"

namespace tarnwick {
namespace {

class StoreTest : public ::testing::Test {
protected:
    StoreTest() {
        TarnwickStore::Services s;
        s.tools = ProcessTools::system();
        s.tools.signals = signals;
        s.trace = std::make_shared<ActionTrace>(
            folder.filePath(QStringLiteral("trace.jsonl")).toStdString(), log,
            [c = clock] { return c->now(); });
        s.log = log;
        s.clock = clock;
        s.selfPid = static_cast<Pid>(::getpid());
        s.ledgerFile = folder.filePath(QStringLiteral("ledger.json")).toStdString();
        store = std::make_unique<TarnwickStore>(std::move(s));
    }

    QTemporaryDir folder;
    std::shared_ptr<test::FakeClock> clock = std::make_shared<test::FakeClock>();
    std::shared_ptr<FakeSystemLog> log = std::make_shared<FakeSystemLog>();
    std::shared_ptr<test::GuardedSignals> signals = std::make_shared<test::GuardedSignals>();
    std::unique_ptr<TarnwickStore> store;
};

TEST_F(StoreTest, SamplesAreTakenFromEachSnapshot) {
    struct Row {
        std::optional<double> load;
        std::optional<int> ncpu;
        std::optional<double> compressed;
        std::optional<int> pressure;
        std::optional<double> loadPerCore;
        std::optional<double> compressedGB;
    };
    const std::vector<Row> rows = {
        {6.0, 8, 2048, 31, 0.75, 2.0},
        {6.0, 0, std::nullopt, std::nullopt, std::nullopt, std::nullopt},
        {std::nullopt, 8, 0, 0, std::nullopt, 0.0},
        {6.0, std::nullopt, 512, 100, std::nullopt, 0.5},
    };
    for (const auto& row : rows) {
        test::Document doc;
        doc.memory(1000, 2000, 10, 12.5);
        auto& j = doc.json();
        if (row.load)
            j["load_1m"] = *row.load;
        else
            j.erase("load_1m");
        if (row.ncpu)
            j["ncpu"] = *row.ncpu;
        else
            j.erase("ncpu");
        if (row.compressed)
            j["compressed_mb"] = *row.compressed;
        else
            j["compressed_mb"] = nullptr;
        doc.pressureFree(row.pressure);
        store->ingest(decode(doc));
        const Sample& s = store->history().back();
        EXPECT_EQ(s.at, clock->now());
        EXPECT_EQ(s.loadPerCore, row.loadPerCore);
        EXPECT_EQ(s.swapPct, 12.5);
        EXPECT_EQ(s.compressedGB, row.compressedGB);
        EXPECT_EQ(s.pressureFreePct,
                  row.pressure ? std::optional<double>(*row.pressure) : std::nullopt);
    }
}

TEST_F(StoreTest, TheHistoryKeepsTheLatest120Samples) {
    const auto snapshot = decode(test::Document());
    std::vector<WallTime> times;
    for (int i = 0; i < 121; ++i) {
        times.push_back(clock->now());
        store->ingest(snapshot);
        clock->advance(std::chrono::seconds(5));
    }
    ASSERT_EQ(store->history().size(), 120u);
    EXPECT_EQ(store->history().front().at, times[1]);
    EXPECT_EQ(store->history().back().at, times[120]);
}

TEST_F(StoreTest, AFailureClearsTheSnapshotButKeepsTheHistory) {
    store->ingest(decode(test::Document()));
    store->ingest(decode(test::Document()));
    store->fail(QStringLiteral("Engine failed to run: boom"));
    EXPECT_FALSE(store->snapshot());
    EXPECT_EQ(store->error(), QStringLiteral("Engine failed to run: boom"));
    EXPECT_EQ(store->history().size(), 2u);
    store->ingest(decode(test::Document()));
    EXPECT_FALSE(store->error());
    EXPECT_EQ(store->updatedAt(), clock->now());
}

TEST_F(StoreTest, ThresholdsFallBackWithoutASnapshotOrItsThresholds) {
    const EngineThresholds fallback{75, 85, 4, 10, 35, 15, 4096};
    EXPECT_EQ(store->thresholds(), fallback);
    test::Document withOwn;
    withOwn.json()["thresholds"]["swap_warn_pct"] = 70.0;
    store->ingest(decode(withOwn));
    EXPECT_EQ(store->thresholds().swap_warn_pct, 70.0);
    test::Document without;
    without.json().erase("thresholds");
    store->ingest(decode(without));
    EXPECT_EQ(store->thresholds(), fallback);
}

TEST_F(StoreTest, PerformSignalsOnlyOfferedPidsNeverKeptProfilesOrPidsBelowTwo) {
    testing::HelperProcesses helpers;
    const Pid kept = helpers.start({});
    const Pid ordinary = helpers.start({});
    const Pid second = helpers.start({});
    for (Pid p : {kept, ordinary, second}) signals->allow(p);

    EngineAction action;
    action.label = "Close one-off browser profile Scratch";
    action.pids = {0, 1, -1, kept, ordinary, ordinary, second};
    action.reclaim_mb = 300;
    action.kind = "quit";
    const auto snapshot =
        decode(test::Document()
                   .level("Warn", "Tight")
                   .consumer("Chrome", "kept_profile", 200, {kept}, "Work")
                   .consumer("Chrome", "one_off_profile", 300, {ordinary, second}, "Scratch"));

    EXPECT_TRUE(store->perform(action, false, "menu", ActionCause::autopilot("none")).empty())
        << "without a snapshot nothing is signalled";
    store->ingest(snapshot);
    for (bool force : {false, true}) {
        EngineAction guide = action;
        guide.kind = "guide";
        EXPECT_TRUE(store->perform(guide, force, "menu", ActionCause::autopilot("none")).empty());
    }
    const auto signalled =
        store->perform(action, false, "autopilot", ActionCause::autopilot("none"));
    EXPECT_EQ(signalled, (std::vector<Pid>{ordinary, second}));
    for (const auto& sent : signals->sent()) {
        EXPECT_GE(sent.pid, 2);
        EXPECT_NE(sent.pid, kept);
        EXPECT_EQ(sent.signal, ProcessSignal::terminate);
    }
    EXPECT_TRUE(helpers.waitForTermRecord(ordinary, 5));
    EXPECT_TRUE(helpers.waitForTermRecord(second, 5));
    EXPECT_TRUE(testing::HelperProcesses::isRunning(kept));

    ASSERT_FALSE(store->activityActions().empty());
    const LedgerAction& recorded = store->activityActions().front();
    EXPECT_EQ(recorded.label, action.label);
    EXPECT_EQ(recorded.source, "autopilot");
    EXPECT_EQ(recorded.pids, signalled);
    EXPECT_EQ(recorded.estimatedReclaimMB, 300);
}

TEST_F(StoreTest, ForcedPerformKillsAndIsTraced) {
    testing::HelperProcesses helpers;
    const Pid stubborn = helpers.start({{"IGNORE_TERM", "1"}});
    signals->allow(stubborn);
    store->ingest(decode(test::Document().consumer("stubborn", "app", 10, {stubborn})));
    EngineAction action;
    action.label = "Quit stubborn";
    action.pids = {stubborn};
    action.reclaim_mb = 10;
    EXPECT_EQ(store->perform(action, true, "dashboard", ActionCause::autopilot("none")),
              std::vector<Pid>{stubborn});
    EXPECT_TRUE(test::waitUntil([&] { return !testing::HelperProcesses::isRunning(stubborn); }));

    QFile trace(folder.filePath(QStringLiteral("trace.jsonl")));
    ASSERT_TRUE(trace.open(QIODevice::ReadOnly));
    const auto line = nlohmann::json::parse(trace.readLine().toStdString());
    EXPECT_EQ(line["event"], "end");
    EXPECT_EQ(line["path"], "perform");
    EXPECT_EQ(line["source"], "dashboard");
    EXPECT_EQ(line["force"], true);
    EXPECT_EQ(line["requested"], nlohmann::json::array({stubborn}));
    EXPECT_EQ(line["signaled"], nlohmann::json::array({stubborn}));
}

// Whatever the action lists, this application and its ancestors are never signalled, nor is
// a pid that the snapshot did not list or whose process has since been replaced.
TEST_F(StoreTest, PerformNeverSignalsThisApplicationItsAncestorsOrUnlistedPids) {
    testing::HelperProcesses helpers;
    const Pid listed = helpers.start({});
    const Pid unlisted = helpers.start({});
    signals->allow(listed);
    signals->allow(unlisted);
    const Pid self = static_cast<Pid>(::getpid());
    const Pid parent = static_cast<Pid>(::getppid());
    store->ingest(decode(test::Document().consumer("app", "app", 10, {self, parent, listed})));

    EngineAction action;
    action.label = "Quit everything";
    action.kind = "quit";
    action.pids = {self, parent, unlisted, listed};
    EXPECT_EQ(store->perform(action, false, "notification", ActionCause::autopilot("none")),
              std::vector<Pid>{listed});
    for (const auto& sent : signals->sent()) {
        EXPECT_NE(sent.pid, self);
        EXPECT_NE(sent.pid, parent);
        EXPECT_NE(sent.pid, unlisted);
    }
    EXPECT_TRUE(helpers.waitForTermRecord(listed, 5));
    EXPECT_TRUE(testing::HelperProcesses::isRunning(unlisted));
}

TEST_F(StoreTest, EndProcessesExplainsARefusal) {
    store->ingest(decode(test::Document()));
    const auto result = store->endProcesses({1}, "launchd", false, ActionCause::autopilot("none"));
    EXPECT_TRUE(result.ended.empty());
    EXPECT_EQ(result.denied, std::vector<Pid>{1});
    EXPECT_EQ(
        store->lastEndFailure(),
        "macOS did not let Pellmark end launchd. It belongs to another user or to the system.");
    EXPECT_TRUE(signals->sent().empty());
}

TEST_F(StoreTest, TheLatestLedgerActionComesFirstAndSurvivesARestart) {
    testing::HelperProcesses helpers;
    const Pid a = helpers.start({});
    const Pid b = helpers.start({});
    signals->allow(a);
    signals->allow(b);
    store->ingest(
        decode(test::Document().level("Warn", "Tight").consumer("AB", "app", 30, {a, b})));
    EngineAction first{"Quit A", std::nullopt, {a}, 10, "quit", std::nullopt};
    EngineAction second{"Quit B", std::nullopt, {b}, 20, "quit", std::nullopt};
    store->perform(first, false, "menu", ActionCause::autopilot("none"));
    clock->advance(std::chrono::seconds(3));
    store->perform(second, false, "menu", ActionCause::autopilot("none"));
    ASSERT_EQ(store->activityActions().size(), 2u);
    EXPECT_EQ(store->activityActions().front().label, "Quit B");
    EXPECT_EQ(store->ledgerSummary().stallsCaught, 1);

    TarnwickStore::Services s;
    s.tools = ProcessTools::system();
    s.log = log;
    s.clock = clock;
    s.ledgerFile = folder.filePath(QStringLiteral("ledger.json")).toStdString();
    TarnwickStore reopened(std::move(s));
    ASSERT_EQ(reopened.activityActions().size(), 2u);
    EXPECT_EQ(reopened.activityActions().front().label, "Quit B");
}

}  // namespace
}  // namespace tarnwick

/*
 * Checks the store by feeding it decoded snapshot documents and reading back what it shows:
 * current figures, history, growth readings, thresholds, process start times, kept pids and the
 * action ledger. Time comes from a clock the test moves by hand, and process lookups go through a
 * guarded signal sender, so results don't depend on how fast the test runs or on which pids the
 * machine happens to use. Most cases follow the same path: build a document, ingest it, perhaps
 * advance the clock or report a failure, then compare.
 */
#include "app/tarnwick_store.h"

#include <gtest/gtest.h>

#include <signal.h>
#include <sys/wait.h>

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
    // Built in the constructor body, when the clock, log, signals and folder that services hands
    // over already exist.
    StoreTest() { store = std::make_unique<TarnwickStore>(services()); }

    TarnwickStore::Services services() {
        TarnwickStore::Services s;
        s.signals = signals;
        s.log = log;
        s.clock = clock;
        // Each call names the same file, so a second store made from services finds the ledger of
        // the first.
        s.ledgerFile = folder.filePath(QStringLiteral("ledger.json")).toStdString();
        return s;
    }

    // Declared before store, so the store is destroyed while its folder still exists.
    QTemporaryDir folder;
    // Shared with the store: advancing it here moves the time the store reads.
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
    // The first row gives 6.0 / 8 = 0.75 load per core and 2048 / 1024 = 2.0 GB. The others cover
    // what can't be computed: zero cores or a missing load or core count gives no load per core,
    // while a compressed size of 0 is a real 0.0 and not an absent value.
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
        // Absence is written as null here but as a missing key for load and ncpu, so both forms
        // are covered.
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
        // The document holds a whole number while the sample holds a double, so the optional is
        // converted before comparing.
        EXPECT_EQ(s.pressureFreePct,
                  row.pressure ? std::optional<double>(*row.pressure) : std::nullopt);
    }
}

TEST_F(StoreTest, TheHistoryKeepsTheLatest120Samples) {
    const auto snapshot = decode(test::Document());
    std::vector<WallTime> times;
    // One ingest more than the history holds: of the samples numbered 0 to 120, number 0 drops out
    // and times[1] becomes the oldest.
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
    // A good snapshot after a failure clears the error and sets the update time again.
    store->ingest(decode(test::Document()));
    EXPECT_FALSE(store->error());
    EXPECT_EQ(store->updatedAt(), clock->now());
}

// The engine's system-only document, as the calm five-second refresh takes it.
test::Document systemOnly(double ramUsedMB, std::optional<int> pressureFree) {
    test::Document doc;
    doc.memory(ramUsedMB, 16384, 0, 0).pressureFree(pressureFree);
    // The missing consumers key, and not an empty list, is what shows that this run took no
    // inventory; an empty list would say that nothing is running.
    doc.json().erase("consumers");
    doc.json()["advice"].erase("breakdown");
    doc.json()["inventory"] = false;
    return doc;
}

// Between full runs the figures come from the system-only run and the consumers, actions and
// start times from the last full one: nothing goes blank. A failure leaves nothing to complete
// a later system-only run with.
TEST_F(StoreTest, ASystemOnlySnapshotIsShownWithTheLastFullInventory) {
    // Ingested before any full run, so the consumers stay absent.
    store->ingest(decode(systemOnly(5000, 70)));
    EXPECT_FALSE(store->snapshot()->consumers) << "nothing to complete it with yet";
    EXPECT_FALSE(store->inventoryAt());

    store->ingest(decode(test::Document()
                             .memory(6000, 16384, 0, 0)
                             .consumer("cc1plus", "app", 1200, {41})
                             .breakdown({"cc1plus: 1.2 GB (1 proc)"})
                             .action("Quit cc1plus", {41}, 1200)
                             .starts({{41, 99}})));
    const WallTime fullAt = clock->now();
    EXPECT_EQ(store->inventoryAt(), fullAt);
    // Moves the clock between the two runs so that updatedAt and inventoryAt must differ below; at
    // the same instant a mix-up of the two would go unnoticed.
    clock->advance(std::chrono::seconds(5));
    store->ingest(decode(systemOnly(7000, 55)));
    const EngineSnapshot& shown = *store->snapshot();
    // The full run said 6000 MB and 60 percent free, so 7000 and 55 can only come from the
    // system-only run.
    EXPECT_EQ(shown.ram_used_mb, 7000);
    EXPECT_EQ(shown.pressure_free_pct, 55);
    ASSERT_TRUE(shown.consumers);
    ASSERT_EQ(shown.consumers->size(), 1u);
    EXPECT_EQ(shown.consumers->front().name, "cc1plus");
    EXPECT_EQ(shown.advice.breakdown, std::vector<std::string>{"cc1plus: 1.2 GB (1 proc)"});
    ASSERT_EQ(shown.advice.actions.size(), 1u);
    // The system-only document carries no start times; 99 is the value kept from the full run.
    EXPECT_EQ(store->startTimesOf({41}), (StartTimes{{41, 99}}));
    EXPECT_EQ(store->updatedAt(), clock->now());
    EXPECT_EQ(store->inventoryAt(), fullAt);
    EXPECT_EQ(store->history().back().pressureFreePct, 55.0);

    store->fail(QStringLiteral("Engine failed to run: boom"));
    EXPECT_FALSE(store->inventoryAt());
    // The same document that was completed above now stays without consumers, because the failure
    // dropped the inventory.
    store->ingest(decode(systemOnly(7000, 55)));
    EXPECT_FALSE(store->snapshot()->consumers);
}

// The growth watch sees only the full snapshots, at their real times: a group growing 2 MB/s
// taken in every 60 s, with system-only runs every 5 s between, reads 120 MB per minute.
TEST_F(StoreTest, TheGrowthWatchSeesOnlyFullSnapshotsAtTheirRealTimes) {
    // Full snapshots fall at 0, 60 and so on to 360 seconds, seven in all. The group grows from
    // 1000 to 1720 MB, which is 720 MB over 6 minutes, or 120 per minute.
    for (int second = 0; second <= 360; second += 5) {
        if (second % 60 == 0) {
            store->ingest(
                decode(test::Document().consumer("leaky", "app", 1000 + 2 * second, {7})));
        } else {
            store->ingest(decode(systemOnly(8000, 60)));
        }
        // No step after the last snapshot, so the clock ends at exactly 360 seconds past the
        // start.
        if (second < 360) clock->advance(std::chrono::seconds(5));
    }
    ASSERT_EQ(store->growthReadings().size(), 1u);
    const GrowthReading& reading = store->growthReadings().begin()->second;
    EXPECT_NEAR(reading.mbPerMinute, 120, 1e-6);
    EXPECT_NEAR(reading.minutes, 6, 1e-9);
}

TEST_F(StoreTest, ThresholdsFallBackWithoutASnapshotOrItsThresholds) {
    // These are the same figures a plain Document carries, so the next step changes one of them to
    // 70 to tell the document's thresholds from the fallback.
    const EngineThresholds fallback{75, 85, 4, 10, 35, 15, 4096};
    EXPECT_EQ(store->thresholds(), fallback);
    test::Document withOwn;
    withOwn.json()["thresholds"]["swap_warn_pct"] = 70.0;
    store->ingest(decode(withOwn));
    EXPECT_EQ(store->thresholds().swap_warn_pct, 70.0);
    // Comes after a snapshot with its own thresholds, which shows that the 70 is not carried over
    // when a later document has none.
    test::Document without;
    without.json().erase("thresholds");
    store->ingest(decode(without));
    EXPECT_EQ(store->thresholds(), fallback);
}

// What identifies a listed process is its start time as the engine read it while sampling;
// only a document that does not carry start times is completed from the process table, at ingest.
TEST_F(StoreTest, StartTimesComeFromTheDocumentAndElseFromTheProcessTable) {
    testing::HelperProcesses helpers;
    const Pid running = helpers.start({});
    const Pid ended = helpers.start({});
    // Both pids must be allowed, or GuardedSignals would answer kUnlistedStart for them and the
    // ended process would still seem to have a start time.
    signals->allow(running);
    signals->allow(ended);
    const StartTimes live = signals->startTimes({running});
    ASSERT_EQ(live.size(), 1u);
    ::kill(ended, SIGKILL);
    ::waitpid(ended, nullptr, 0);
    // Holds because the process was reaped with waitpid as well as killed; until then it would
    // remain in the process table as a zombie.
    ASSERT_FALSE(signals->startTime(ended));

    // This document has no process_starts, so the store has to look both pids up, and the ended
    // one drops out of the result.
    store->ingest(decode(test::Document().consumer("helper", "app", 10, {running, ended})));
    EXPECT_EQ(store->startTimesOf({running, ended}), live) << "an ended process has none";

    // One less than the real start time, so the result shows which source was used: a lookup in
    // the process table would give the unshifted value.
    const StartTimes sampled = {{running, live.at(running) - 1}};
    store->ingest(
        decode(test::Document().consumer("helper", "app", 10, {running}).starts(sampled)));
    EXPECT_EQ(store->startTimesOf({running}), sampled) << "the document's word, not the table's";
    EXPECT_EQ(store->snapshot()->process_starts, sampled);

    // After a failure there is no listing left to identify, even though the process is still
    // running.
    store->fail(QStringLiteral("Engine failed to run: boom"));
    EXPECT_TRUE(store->startTimesOf({running}).empty());
}

TEST_F(StoreTest, KeptPidsAreTheKeptProfilesOfTheSnapshot) {
    EXPECT_TRUE(store->keptPids().empty());
    // The three consumers share a name and each has a profile, so the kind "kept_profile" is what
    // singles out pids 30 and 31.
    store->ingest(decode(test::Document()
                             .consumer("Chrome", "kept_profile", 200, {30, 31}, "Work")
                             .consumer("Chrome", "one_off_profile", 300, {40}, "Scratch")
                             .consumer("Chrome", "browser", 300, {50}, "Default")));
    EXPECT_EQ(store->keptPids(), (PidSet{30, 31}));
}

TEST_F(StoreTest, TheLatestLedgerActionComesFirstAndSurvivesARestart) {
    // The recorded actions below refer to pids 3 and 4, which this snapshot lists under a Warn
    // level.
    store->ingest(
        decode(test::Document().level("Warn", "Tight").consumer("AB", "app", 30, {3, 4})));
    const ActionCause cause = ActionCause::autopilot("none");
    store->recordAction("Quit A", "menu", {3}, 10, cause);
    // Sets the two actions three seconds apart, so that latest first is a matter of time.
    clock->advance(std::chrono::seconds(3));
    store->recordAction("Quit B", "notification", {4}, 20, cause);
    ASSERT_EQ(store->activityActions().size(), 2u);
    EXPECT_EQ(store->activityActions().front().label, "Quit B");
    EXPECT_EQ(store->activityActions().front().source, "notification");
    EXPECT_EQ(store->activityActions().front().pids, std::vector<Pid>{4});
    EXPECT_EQ(store->activityActions().front().estimatedReclaimMB, 20);
    // Two actions within the same Warn spell are expected to count as one stall, not two.
    EXPECT_EQ(store->ledgerSummary().stallsCaught, 1);

    // The first store is still open here, so the actions must have reached the file when they were
    // recorded, not when the store is destroyed.
    TarnwickStore reopened(services());
    ASSERT_EQ(reopened.activityActions().size(), 2u);
    EXPECT_EQ(reopened.activityActions().front().label, "Quit B");
}

}  // namespace
}  // namespace tarnwick

/*
 * Drives the history service directly through opening, recording, holding back and pausing.
 * StartedService joins a service to a test clock and a log, collects the problems it reports, and
 * starts it in the constructor. Its recordNow() is the write side and returns once the writer is
 * idle; rows() is the read side and asks the service for the points up to the clock's present
 * time. The tests move time by advancing the clock, so limits such as a minute or a pause can be
 * met to the second without sleeping.
 */
#include "app/history/history_service.h"

#include <gtest/gtest.h>

#include <QSignalSpy>
#include <filesystem>
#include <fstream>

#include "core/history/history_events.h"
#include "core/history/history_sample.h"
#include "core/platform/fake/fake_system_log.h"
#include "support/fake_clock.h"
#include "support/test_application.h"
#include "testing/temp_folder.h"

namespace tarnwick {
namespace {

namespace fs = std::filesystem;

// The two groups add up to the 6000 MB in use: by default 2000 for the browser and 4000 for
// everything else. A browserMB above 6000 would make the second one negative.
HistorySample oneRefresh(WallTime at, double browserMB = 2000) {
    HistorySample s;
    s.at = historySeconds(at);
    s.ramUsedMB = 6000;
    s.ramTotalMB = 16384;
    s.groups = {{"Google Chrome|", "Google Chrome", ConsumerKind::browser, browserMB},
                {"other", "Everything else", ConsumerKind::other, 6000 - browserMB}};
    return s;
}

// Every problem adds a log line but not always a notice, so the two lists can differ in length.
struct Problems {
    std::vector<QString> logLines;
    std::vector<QString> notices;
};

// A service over `file` with its problems collected, started and waited for.
struct StartedService {
    // The clock and the log stand above the service because members are initialised in the order
    // of their declaration and the service is built from both.
    std::shared_ptr<test::FakeClock> clock = std::make_shared<test::FakeClock>();
    std::shared_ptr<FakeSystemLog> log = std::make_shared<FakeSystemLog>();
    HistoryService service;
    Problems problems;

    StartedService(const fs::path& file, HistoryService::Options options = {})
        : service(file, log, clock, options) {
        // Connected before start(), so a problem met while the file is being opened is not missed.
        QObject::connect(&service, &HistoryService::problem,
                         [this](const QString& line, const QString& notice) {
                             problems.logLines.push_back(line);
                             if (!notice.isEmpty()) problems.notices.push_back(notice);
                         });
        service.start();
        test::waitUntil([this] { return service.state() != HistoryService::State::opening; });
    }

    // Records one refresh now and waits until the writer is done with it.
    void recordNow() {
        // Advancing first gives each sample a time of its own, 5 s after the one before.
        clock->advance(std::chrono::seconds(5));
        service.record(oneRefresh(clock->now()), {});
        service.waitForIdle();
        // Runs what is queued for this thread, so the state and the collected problems are up to
        // date when a test checks them.
        QCoreApplication::processEvents();
    }

    // The read answers through a callback, so this waits for it. A result of 0 means an empty
    // range or no answer in time.
    std::size_t rows() {
        std::optional<std::size_t> count;
        service.read(0, historySeconds(clock->now()), std::nullopt, &service,
                     [&](std::shared_ptr<HistoryRange> r) { count = r->points.size(); });
        test::waitUntil([&] { return count.has_value(); });
        return count.value_or(0);
    }
};

TEST(HistoryService, OpensTheFileItMayWriteAndSaysOnceWhatBecameOfOneItCannot) {
    struct Case {
        const char* what;
        std::function<fs::path(const testing::TempFolder&)> make;  // the history file
        HistoryService::State state;
        std::size_t logLines, notices;
        const char* said;  // in the log line
        std::size_t rowsAfterTwoRefreshes;
    };
    // The damaged file still ends with 2 rows because a new file takes its place. The last case
    // puts the history below a plain file called "data", where no folder can be made, so the
    // service turns off and keeps nothing.
    const std::vector<Case> cases = {
        {"a fresh file", [](const auto& f) { return f.path() / "history.sqlite"; },
         HistoryService::State::writing, 0, 0, "", 2},
        {"a damaged file",
         [](const auto& f) { return f.write("history.sqlite", std::string(5000, '\x07')); },
         HistoryService::State::writing, 1, 1, "kept it as", 2},
        {"a folder that cannot be made",
         [](const auto& f) { return f.write("data", "a file") / "history.sqlite"; },
         HistoryService::State::off, 1, 1, "is not kept", 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        testing::TempFolder folder;
        StartedService s(c.make(folder));
        EXPECT_EQ(s.service.state(), c.state);
        s.recordNow();
        s.recordNow();
        EXPECT_EQ(s.rows(), c.rowsAfterTwoRefreshes);
        // Checked after two refreshes, so a problem reported again with each record would show as
        // a higher count. The assertion also guards the access to the first line below.
        ASSERT_EQ(s.problems.logLines.size(), c.logLines);
        ASSERT_EQ(s.problems.notices.size(), c.notices);
        if (c.logLines > 0) {
            EXPECT_TRUE(s.problems.logLines[0].contains(QLatin1String(c.said)))
                << s.problems.logLines[0].toStdString();
        }
    }
}

TEST(HistoryService, ASecondCopyReadsWhatTheFirstWritesAndWritesNothing) {
    testing::TempFolder folder;
    const fs::path file = folder.path() / "history.sqlite";
    // The order matters: the service that opens the file first gets to write, and the one after it
    // becomes read-only.
    StartedService first(file);
    StartedService second(file);
    EXPECT_EQ(first.service.state(), HistoryService::State::writing);
    EXPECT_EQ(second.service.state(), HistoryService::State::readOnly);
    ASSERT_EQ(second.problems.logLines.size(), 1u);
    EXPECT_TRUE(second.problems.notices.empty()) << "the copy that writes is the one to hear";
    first.recordNow();
    second.recordNow();  // dropped
    // Each service has its own clock and rows() reads up to that clock's time. A minute of slack
    // keeps the first service's point inside the second one's range.
    second.clock->advance(std::chrono::seconds(60));
    EXPECT_EQ(second.rows(), 1u);
}

// Refreshes of calm, unwatched moments wait and are written together: at the next refresh that
// cannot wait, once the oldest has waited a minute, with events, or when the service ends —
// every one of them, in order, none lost.
TEST(HistoryService, RefreshesThatMayWaitAreWrittenTogetherAndNoneIsLost) {
    testing::TempFolder folder;
    const fs::path file = folder.path() / "history.sqlite";
    using Write = HistoryService::Write;
    {
        StartedService s(file);
        QSignalSpy writes(&s.service, &HistoryService::recorded);
        const auto record = [&](Write write, std::vector<HistoryEvent> events = {}) {
            s.clock->advance(std::chrono::seconds(5));
            s.service.record(oneRefresh(s.clock->now()), std::move(events), write);
            s.service.waitForIdle();
            QCoreApplication::processEvents();
        };
        record(Write::now);
        record(Write::canWait);
        record(Write::canWait);
        // Reading does not force the held refreshes out, so just the first one is counted.
        EXPECT_EQ(s.rows(), 1u) << "two refreshes held";
        record(Write::now);
        EXPECT_EQ(s.rows(), 4u) << "written with the one that could not wait";

        // From the first to the twelfth held refresh is 11 x 5 = 55 s, short of a minute. The
        // thirteenth makes it 60 s and all 13 are written: 4 + 13 = 17.
        for (int i = 0; i < 12; ++i) record(Write::canWait);  // the first held 55 s ago
        EXPECT_EQ(s.rows(), 4u);
        record(Write::canWait);  // the oldest held is a minute old
        EXPECT_EQ(s.rows(), 17u);

        // Held until the next refresh, which carries an event, takes it along: 17 + 2 = 19.
        record(Write::canWait);
        record(Write::canWait,
               {notificationEvent("Memory is low", "", historySeconds(s.clock->now()))});
        EXPECT_EQ(s.rows(), 19u) << "events are written at once, with what was held";
        const auto writesBefore = writes.count();
        // These two are still held when the block ends and the service is destroyed. They make up
        // the difference between 19 and the 21 points read below.
        record(Write::canWait);
        record(Write::canWait);
        EXPECT_EQ(writes.count(), writesBefore) << "nothing written, nothing announced";
    }
    StartedService again(file);
    // The new service has its own clock, so it is moved an hour on, far past the 21 x 5 = 105 s
    // over which the points were recorded.
    again.clock->advance(std::chrono::hours(1));
    EXPECT_EQ(again.rows(), 21u) << "what was held when the service ended was written";
}

TEST(HistoryService, AFullDiskPausesTheHistorySaysSoOnceAndTriesAgainLater) {
    testing::TempFolder folder;
    HistoryService::Options options;
    // A cap of 20 pages makes the database report a full disk after a modest number of refreshes.
    options.database.maxPageCount = 20;
    options.retryAfterFull = std::chrono::seconds(600);
    StartedService s(folder.path() / "history.sqlite", options);
    int refreshes = 0;
    // How many refreshes fit is not fixed, so the loop runs until the state changes. The bound of
    // 5000 ends it if that never happens, and the assertion below then fails.
    while (s.service.state() == HistoryService::State::writing && refreshes < 5000) {
        s.recordNow();
        ++refreshes;
    }
    ASSERT_EQ(s.service.state(), HistoryService::State::paused);
    // A paused service can still be read. This count is the base for the check that the pause adds
    // nothing.
    const std::size_t kept = s.rows();
    EXPECT_GT(kept, 5u);
    // 20 refreshes take 100 s, well within the 600 s of the pause.
    for (int i = 0; i < 20; ++i) s.recordNow();  // within the pause: not even tried
    EXPECT_EQ(s.rows(), kept);
    ASSERT_EQ(s.problems.logLines.size(), 1u);
    EXPECT_TRUE(s.problems.logLines[0].contains(QLatin1String("disk is full")));
    EXPECT_TRUE(s.problems.notices.empty());
    // After the pause it tries again: still full, and still said only once.
    s.clock->advance(std::chrono::seconds(600));
    // At least 100 + 600 + 5 s have gone by since the pause began, so this refresh is tried, and
    // the page cap still stands in its way.
    s.recordNow();
    EXPECT_EQ(s.service.state(), HistoryService::State::paused);
    EXPECT_EQ(s.problems.logLines.size(), 1u);
}

}  // namespace
}  // namespace tarnwick

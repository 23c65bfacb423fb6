/*
 * Follows whole refreshes of the application into the history file and reads the file back to see
 * what was kept. AppHarness serves engine documents and holds the test clock, the service writes
 * the samples and events, and stored() waits for the writer before it opens the same file with a
 * database of its own in read mode. One test goes from calm to a stall and back to health, the
 * other starts on a file that cannot be read. A document has to be served before the refresh that
 * is meant to pick it up.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "app/history/history_service.h"
#include "core/history/history_database.h"
#include "core/history/history_sample.h"
#include "support/app_harness.h"
#include "support/test_application.h"

namespace tarnwick {
namespace {

using test::AppHarness;
using test::Document;

// Must give the same path that historyFileBeside() makes from the ledger's path, or stored() would
// look at a different file from the one the service writes.
std::filesystem::path historyFileOf(const AppHarness& h) {
    return std::filesystem::path(h.folder().toStdString()) / "Tarn Wick" / "history.sqlite";
}

// The harness's application with a history file beside its ledger.
std::function<void(AppServices&)> keepingHistory() {
    return [](AppServices& s) { s.historyFile = historyFileBeside(s.ledgerFile); };
}

// What the file holds now, read as the History page reads it.
HistoryRange stored(AppHarness& h) {
    // Lets the writer finish first, so a read right after a refresh does not miss the newest
    // point.
    h.app().history()->waitForIdle();
    auto reader =
        HistoryDatabase::open(historyFileOf(h), HistoryDatabase::Mode::read, h.clock().now());
    // A file that cannot be opened gives an empty range, so a test fails on its counts.
    if (!reader.database) return {};
    // The range ends an hour past the test clock, which keeps a sample stamped at this very second
    // well inside it.
    return reader.database->read(0, historySeconds(h.clock().now()) + 3600);
}

// Keeps repeats, since the tests count how often a kind occurs.
std::vector<HistoryEventKind> kindsOf(const HistoryRange& r) {
    std::vector<HistoryEventKind> kinds;
    for (const auto& e : r.events) kinds.push_back(e.kind);
    return kinds;
}

TEST(HistoryRecording, EveryRefreshStallActionAndNotificationReachesTheHistory) {
    AppHarness h(AppHarness::Notifications::fake, keepingHistory());
    h.serve(Document()
                .memory(9000, 16384, 0, 0)
                .consumer("Google Chrome", "browser", 5000, {2001})
                .consumer("Slack", "app", 900, {3101}));
    ASSERT_TRUE(h.startAndWait());
    // Opening the file goes on after the start, so the state has to be waited for.
    ASSERT_TRUE(test::waitUntil(
        [&] { return h.app().history()->state() == HistoryService::State::writing; }));
    h.clock().advance(std::chrono::seconds(5));
    h.refreshAndWait();

    // Memory gets tight: a stall opens and a notification goes out.
    h.serve(Document()
                .level("Critical", "Memory is nearly full")
                .pressureFree(8)
                .memory(15500, 16384, 2000, 50)
                .consumer("Google Chrome", "browser", 9000, {2001})
                .consumer("Slack", "app", 900, {3101}));
    h.clock().advance(std::chrono::seconds(5));
    h.refreshAndWait();
    ASSERT_FALSE(h.notifier().posts.empty());
    h.store().recordAction("Quit Slack (1 process)", "dashboard", {3101}, 900,
                           ActionCause::autopilot("com.example"));
    h.clock().advance(std::chrono::seconds(5));
    h.refreshAndWait();

    const HistoryRange r = stored(h);
    // One point from the start and one from each of the three refreshes: 1 + 3 = 4.
    ASSERT_EQ(r.points.size(), 4u);
    EXPECT_EQ(r.points.back().level, StallLevel::critical);
    EXPECT_EQ(r.points.back().ramUsedMB, 15500);
    EXPECT_EQ(r.points.back().swapUsedMB, 2000);
    double sum = 0;
    bool chrome = false;
    // Index 3 is the fourth and last point. The pair marks a half-open range of values, and each
    // value names its group by an index into r.groups.
    const auto [begin, end] = r.valuesOf(3);
    for (const HistoryValue* v = begin; v != end; ++v) {
        sum += v->mb;
        chrome = chrome || (r.groups[v->group].name == "Google Chrome" && v->mb == 9000);
    }
    EXPECT_TRUE(chrome);
    // 9000 MB for Chrome leaves 6500 MB for the other groups. Whole numbers of this size are exact
    // in a double, so the sum can be compared without a tolerance.
    EXPECT_EQ(sum, 15500);  // the groups and everything else hold the used memory
    const auto kinds = kindsOf(r);
    EXPECT_EQ(std::count(kinds.begin(), kinds.end(), HistoryEventKind::stall), 1);
    EXPECT_EQ(std::count(kinds.begin(), kinds.end(), HistoryEventKind::action), 1);
    // A lower bound, unlike the two exact counts above: the test leaves open how many
    // notifications the tight moment brings.
    EXPECT_GE(std::count(kinds.begin(), kinds.end(), HistoryEventKind::notification), 1);
    for (const auto& e : r.events) {
        if (e.kind == HistoryEventKind::stall) {
            EXPECT_EQ(e.label, "Critical");
            // The last refresh before the read was still critical, so the stall has no end yet.
            EXPECT_FALSE(e.endAt);
        }
        if (e.kind == HistoryEventKind::action) {
            EXPECT_EQ(e.label, "Quit Slack (1 process)");
        }
    }

    // Health returns for a minute: the stall is marked ended, not added again.
    h.serve(
        Document().memory(8000, 16384, 0, 0).consumer("Google Chrome", "browser", 5000, {2001}));
    // 14 refreshes of 5 s cover 70 s, a little more than the minute of health that ends a stall.
    for (int i = 0; i < 14; ++i) {
        h.clock().advance(std::chrono::seconds(5));
        h.refreshAndWait();
    }
    ASSERT_TRUE(test::waitUntil([&] {
        const auto again = stored(h);
        return std::any_of(again.events.begin(), again.events.end(), [](const HistoryEvent& e) {
            return e.kind == HistoryEventKind::stall && e.endAt.has_value();
        });
    }));
    const auto kindsAfter = kindsOf(stored(h));
    EXPECT_EQ(std::count(kindsAfter.begin(), kindsAfter.end(), HistoryEventKind::stall), 1);
}

TEST(HistoryRecording, ADamagedHistoryIsSetAsideAndSaidOnceInTheLogAndANotification) {
    AppHarness h(AppHarness::Notifications::fake, [](AppServices& s) {
        s.historyFile = historyFileBeside(s.ledgerFile);
        // An output stream does not create missing folders, so the folder has to exist before the
        // unreadable contents are written.
        std::filesystem::create_directories(s.historyFile.parent_path());
        std::ofstream(s.historyFile) << std::string(4096, 'z');
    });
    h.serve(Document());
    ASSERT_TRUE(h.startAndWait());
    ASSERT_TRUE(test::waitUntil(
        [&] { return h.app().history()->state() == HistoryService::State::writing; }));
    // One more refresh gives a repeated notice or log line the chance to appear, which the exact
    // counts of 1 would catch.
    h.refreshAndWait();
    std::size_t notices = 0;
    for (const auto& post : h.notifier().posts) {
        // The title picks out the notices about the history from among the posts. What follows the
        // dash in the file name is left open.
        if (post.title == QStringLiteral("Pellmark history")) {
            ++notices;
            EXPECT_TRUE(post.body.contains(QStringLiteral("history.unreadable-")))
                << post.body.toStdString();
        }
    }
    EXPECT_EQ(notices, 1u);
    std::size_t logged = 0;
    // find() gives npos when the text is absent, so the comparison adds 1 for a matching line and
    // 0 for another.
    for (const auto& line : h.log().lines())
        logged += line.text.find("could not read the memory history") != std::string::npos;
    EXPECT_EQ(logged, 1u);
    // Points can be read at the usual path again, so recording went on in a new file after the
    // damage.
    EXPECT_FALSE(stored(h).points.empty());
}

}  // namespace
}  // namespace tarnwick

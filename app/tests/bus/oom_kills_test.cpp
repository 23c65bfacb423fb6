// Out-of-memory kills told and kept: a real kill of a helper in a memory-limited cgroup seen
// through the real engine and the kernel's log, and the fallback when no log can be read.
#include <gtest/gtest.h>
#include <signal.h>

#include "app/dashboard/dashboard_window.h"
#include "app/dashboard/ledger_section.h"
#include "app/settings/settings_keys.h"
#include "core/common/atomic_file.h"
#include "core/ledger/ledger_file_format.h"
#include "support/app_harness.h"
#include "support/fake_notification_server.h"
#include "support/test_application.h"
#include "testing/eventually.h"
#include "testing/helper_processes.h"
#include "testing/memory_cgroup.h"
#include "testing/temp_folder.h"

namespace tarnwick {
namespace oom_kills_test {

using namespace std::chrono_literals;
using test::AppHarness;
using test::Document;

// The notifications received whose title starts with `prefix`.
std::vector<test::ReceivedNotification> titled(const test::FakeNotificationServer& server,
                                               const QString& prefix) {
    std::vector<test::ReceivedNotification> out;
    for (const auto& n : server.received())
        if (n.summary.startsWith(prefix)) out.push_back(n);
    return out;
}

// What the ledger file on disk holds, read as the next start of the application reads it.
StallLedger ledgerOnDisk(AppHarness& h) {
    const auto text = readWholeFile(std::filesystem::path(h.folder().toStdString()) / "Tarn Wick" /
                                    "ledger.json");
    EXPECT_TRUE(text);
    // A missing file goes on as empty text and an undecodable one as an empty ledger. Both are
    // recorded as failures first, and the caller's checks then run on no kills instead of on a
    // missing value.
    auto decoded = decodeLedger(text.value_or(""));
    EXPECT_TRUE(decoded) << decoded.error;
    return decoded.value.value_or(StallLedger{});
}

// Gathers the kills of the closed incidents and then those of the active one, since a kill may
// still sit in an incident that has not ended.
std::vector<LedgerOomKill> killsIn(const StallLedger& ledger) {
    std::vector<LedgerOomKill> out;
    for (const auto& i : ledger.incidents)
        out.insert(out.end(), i.oomKills.begin(), i.oomKills.end());
    if (ledger.active)
        out.insert(out.end(), ledger.active->oomKills.begin(), ledger.active->oomKills.end());
    return out;
}

// Opens the dashboard as a side effect. The first line is the count over the last days, followed
// by a line for each kill, so one kill gives two lines.
QStringList endedLinesOnTheDashboard(AppHarness& h) {
    h.app().openDashboard();
    auto* section = h.app().dashboardIfCreated()->findChild<LedgerSection*>();
    return section ? section->endedLines() : QStringList{};
}

TEST(OomKills, ARealKillInALimitedCgroupIsNamedToldAndKept) {
    // A 128 MiB limit; the helper holds 60 MiB from before it joins (enough to be a consumer of
    // the document) and then grows 20 MiB a second in it, so the kernel ends it some seconds
    // after the first refresh has seen it.
    testing::MemoryCgroup cgroup(128u << 20);
    // Machines differ in what they permit, so a missing cgroup, switched-off notifications or an
    // unreadable kernel log skip the test instead of failing it.
    if (!cgroup.made()) GTEST_SKIP() << "no memory-limited cgroup can be made: " << cgroup.whyNot();
    test::FakeNotificationServer server;
    // Points the application at the kernel's real log, which is what lets the kill be named for
    // certain.
    AppHarness h(AppHarness::Notifications::sessionBus, [](AppServices& s) {
        s.oom.kernel = std::make_shared<procfs::KernelLogCursor>("/dev/kmsg");
    });
    if (!h.app().settings().notificationsEnabled()) GTEST_SKIP() << "notifications are off";
    h.settings().defaults().setBool(keys::hasSeenWelcome, true);
    {
        // A cursor of its own in its own scope, so the check does not touch the one the
        // application reads from.
        procfs::KernelLogCursor probe("/dev/kmsg");
        if (!probe.readable()) GTEST_SKIP() << "the kernel's log cannot be read here";
    }
    h.useEngine(QStringLiteral(TARNWICK_ENGINE_BINARY));
    testing::HelperProcesses helpers;
    // 1200 MB a minute are 20 MB a second, so a limit of 128 MiB is reached after some six seconds
    // at most. The growth limit of 4000 MB lies far above that, so the cgroup stops the helper and
    // not its own setting.
    const Pid helper = helpers.start(
        {{"ALLOC_MB", "60"}, {"GROW_MB_PER_MINUTE", "1200"}, {"GROW_LIMIT_MB", "4000"}});
    // From here on time counts: the first refresh has to list the helper while it is still alive.
    ASSERT_TRUE(cgroup.add(helper)) << "cgroup " << cgroup.version();
    ASSERT_TRUE(h.startAndWait());
    // The counter of this first snapshot is the base against which the later one shows a rise.
    ASSERT_TRUE(h.store().snapshot() && h.store().snapshot()->oom_kills)
        << "the engine reports the kernel's counter";
    bool listed = false;
    std::string helperName;
    // Found by pid, and the name is taken from the engine's list. The checks below compare with
    // that name, so the test does not depend on how the engine names the helper.
    for (const auto& c : h.store().snapshot()->consumers.value_or(std::vector<EngineConsumer>{})) {
        if (std::find(c.pids.begin(), c.pids.end(), helper) != c.pids.end()) {
            listed = true;
            helperName = c.name;
        }
    }
    ASSERT_TRUE(listed) << "the first refresh shows the helper";

    // The refresh comes only after the helper is gone, so that the next snapshot no longer lists
    // it.
    ASSERT_TRUE(
        testing::eventually([&] { return !testing::HelperProcesses::isRunning(helper); }, 30s))
        << "the kernel ended the helper at its cgroup's limit";
    h.refreshAndWait();
    ASSERT_TRUE(test::waitUntil(
        [&] { return !titled(server, QStringLiteral("Linux ended")).empty(); }, 20s));
    const auto told = titled(server, QStringLiteral("Linux ended"));
    ASSERT_EQ(told.size(), 1u) << "one notification for the interval";
    EXPECT_EQ(told[0].summary, QStringLiteral("Linux ended ") + QString::fromStdString(helperName));
    // Only the fixed parts of the sentence are compared, since the size and the memory figures
    // differ between machines and runs.
    EXPECT_TRUE(told[0].body.startsWith(QStringLiteral("It held "))) << told[0].body.toStdString();
    EXPECT_TRUE(told[0].body.contains(QStringLiteral(" MB. Memory had run out: ")))
        << told[0].body.toStdString();
    EXPECT_TRUE(told[0].actions.contains(QStringLiteral("OPEN_DASHBOARD")));

    // Kept in the ledger, on disk: what the next start reads.
    const auto kept = killsIn(ledgerOnDisk(h));
    ASSERT_EQ(kept.size(), 1u);
    EXPECT_EQ(kept[0].name, helperName);
    EXPECT_EQ(kept[0].source, "kernel");
    // Read from the kernel's log, the kill is certain. The fallback tests below get "snapshot" as
    // the source and false here.
    EXPECT_TRUE(kept[0].certain);
    EXPECT_EQ(kept[0].pids, std::vector<Pid>{helper});
    // The helper held 60 MB before it grew and can add about 128 MiB under the limit, some 190 MB
    // together. The bounds leave room for what the process needs besides.
    EXPECT_GT(kept[0].sizeMB, 60);
    EXPECT_LT(kept[0].sizeMB, 300);
    const auto lines = endedLinesOnTheDashboard(h);
    ASSERT_EQ(lines.size(), 2);
    EXPECT_EQ(lines[0], QStringLiteral("Ended by Linux: 1 in the last 7 days"));
    EXPECT_TRUE(lines[1].startsWith(QString::fromStdString(helperName) + QStringLiteral(", ")))
        << lines[1].toStdString();

    // A later refresh with no new kill tells nothing more.
    h.refreshAndWait();
    test::waitUntil([] { return false; }, 300ms);
    // The kernel's log still holds the line about the kill, but one already told must not be told
    // again.
    EXPECT_EQ(titled(server, QStringLiteral("Linux ended")).size(), 1u);
}

// Without a readable log, kills have to be inferred from two snapshots in a row: a consumer that
// is gone while the kernel's counter rose was probably killed.
class OomFallback : public ::testing::Test {
protected:
    OomFallback()
        : h(AppHarness::Notifications::sessionBus, [this](AppServices& s) {
              // No kernel log and no journal can be read.
              s.oom.kernel = std::make_shared<procfs::KernelLogCursor>(nowhere / "kmsg");
              s.oom.journal = nullptr;
          }) {
        h.settings().defaults().setBool(keys::hasSeenWelcome, true);
    }

    // Every document has the same memory figures, 4% free and swap 95% full, which the
    // notification texts below repeat. Only the counter and the consumers added by the caller
    // change between two refreshes.
    Document withCounter(std::int64_t oomKills) {
        Document doc;
        doc.level("Ok", "Fine").pressureFree(4).memory(15000, 16000, 1900, 95);
        doc.json()["oom_kills"] = oomKills;
        return doc;
    }

    testing::TempFolder nowhere;  // declared first: the harness's services point into it
    test::FakeNotificationServer server;
    AppHarness h;
    testing::HelperProcesses helpers;
};

TEST_F(OomFallback, AVanishedHelperWhileTheCounterRoseIsProbablyIt) {
    const Pid helper = helpers.start({});
    // Listed in both documents and left running, so only the first helper can be taken for the
    // killed one.
    const Pid other = helpers.start({});
    h.serve(withCounter(7)
                .consumer("pellmark-test-helper", "app", 1536, {helper})
                .consumer("sh", "app", 10, {other}));
    ASSERT_TRUE(h.startAndWait());
    ::kill(helper, SIGKILL);
    ASSERT_TRUE(testing::eventually([&] { return !testing::HelperProcesses::isRunning(helper); }));
    // The counter goes from 7 to 8 and one consumer is missing: one rise, one candidate.
    h.serve(withCounter(8).consumer("sh", "app", 10, {other}));
    h.refreshAndWait();
    ASSERT_TRUE(test::waitUntil([&] { return !server.received().empty(); }));
    const auto n = server.received().back();
    EXPECT_EQ(n.summary, QStringLiteral("Linux probably ended pellmark-test-helper"));
    // 1536 MB are shown as 1.5 GB, while the 600 MB of the next test stay in megabytes.
    EXPECT_EQ(n.body,
              QStringLiteral("It held 1.5 GB. Memory had run out: 4% free, swap 95% full."));
    const auto kept = killsIn(h.store().ledger());
    ASSERT_EQ(kept.size(), 1u);
    // The uncertainty is stored with the kill, and both the title and the dashboard's line say
    // "probably".
    EXPECT_FALSE(kept[0].certain);
    EXPECT_EQ(kept[0].source, "snapshot");
    const auto lines = endedLinesOnTheDashboard(h);
    ASSERT_EQ(lines.size(), 2);
    EXPECT_TRUE(lines[1].startsWith(QStringLiteral("pellmark-test-helper (probably), 1.5 GB, ")))
        << lines[1].toStdString();
}

TEST_F(OomFallback, OneNotificationPerIntervalAndNoneWithoutARise) {
    h.serve(withCounter(3)
                .consumer("Alpha", "app", 300, {4101})
                .consumer("Beta", "app", 200, {4102})
                .consumer("Gamma", "app", 100, {4103}));
    ASSERT_TRUE(h.startAndWait());
    // Three gone while the counter rose by two: one notification names them all.
    h.serve(withCounter(5));
    h.refreshAndWait();
    ASSERT_TRUE(test::waitUntil([&] { return !server.received().empty(); }));
    EXPECT_EQ(server.received().back().summary,
              QStringLiteral("Linux probably ended Alpha and 2 others"));
    // The size is the sum over all three, 300 + 200 + 100 = 600 MB, although the title names only
    // Alpha.
    EXPECT_EQ(server.received().back().body,
              QStringLiteral("It held 600 MB. Memory had run out: 4% free, swap 95% full."));
    // A program that quits while the counter stays is no out-of-memory kill.
    h.serve(withCounter(5).consumer("Delta", "app", 100, {4104}));
    h.refreshAndWait();
    // Delta was there one refresh earlier and is gone now, with the counter at 5 both times.
    h.serve(withCounter(5));
    h.refreshAndWait();
    test::waitUntil([] { return false; }, 300ms);
    EXPECT_EQ(server.received().size(), 1u);
    // All three vanished consumers are kept, though the counter rose by only two: it shows that
    // kills happened and does not limit how many are recorded.
    EXPECT_EQ(killsIn(h.store().ledger()).size(), 3u);
}

TEST_F(OomFallback, NotificationsOffStillKeepsTheRecord) {
    h.app().settings().setNotificationsEnabled(false);
    h.serve(withCounter(1).consumer("Alpha", "app", 300, {4101}));
    ASSERT_TRUE(h.startAndWait());
    h.serve(withCounter(2));
    h.refreshAndWait();
    // The kept record proves that the kill has been handled. Only after that does the silence
    // checked below mean anything.
    ASSERT_TRUE(test::waitUntil([&] { return !killsIn(h.store().ledger()).empty(); }));
    test::waitUntil([] { return false; }, 300ms);
    EXPECT_TRUE(server.received().empty());
}

}  // namespace oom_kills_test
}  // namespace tarnwick

// Finding what the system ended for want of memory: the kernel's log read from where it stopped,
// the journal through a served journalctl, and the vanished consumers as the last resort.
#include "oom/oom_finder.h"

#include <gtest/gtest.h>

#include <fstream>

#include "platform/fake/fake_command_runner.h"
#include "testing/oom_records.h"
#include "testing/temp_folder.h"

namespace tarnwick {
namespace oom_finder_test {

// The pids matter most here: a kernel record carries a pid, and the consumer that held this pid
// gives the kill its name.
EngineConsumer consumer(std::string name, double mb, std::vector<Pid> pids) {
    EngineConsumer c;
    c.name = std::move(name);
    c.mb = mb;
    c.pids = std::move(pids);
    return c;
}

// The count is only stored in the snapshot; findEnded is told separately, through its own
// argument, whether the counter rose.
EngineSnapshot snapshotOf(std::vector<EngineConsumer> consumers, std::int64_t oomKills) {
    EngineSnapshot s;
    s.consumers = std::move(consumers);
    s.oom_kills = oomKills;
    return s;
}

TEST(OomNaming, KernelKillsAreNamedAfterTheConsumerThatHeldThemOrShownPrintable) {
    const auto before =
        snapshotOf({consumer("Firefox", 2000, {10, 11}), consumer("sh", 5, {20})}, 0);
    // Pids 11 and 10 belong to one consumer, so their two records become one entry under its name.
    // Pid 99 was in no consumer, which leaves only the name in the record.
    procfs::KernelOomLog log;
    log.addRecords(
        "3,1,1,-;Out of memory: Killed process 11 (Isolated Web Co) total-vm:9kB, "
        "anon-rss:1048576kB, file-rss:0kB, shmem-rss:0kB\n"
        "3,2,2,-;Out of memory: Killed process 10 (firefox) total-vm:9kB, anon-rss:524288kB, "
        "file-rss:0kB, shmem-rss:0kB\n"
        // A name the kernel logged as the process gave it, right-to-left override included.
        "3,3,3,-;Out of memory: Killed process 99 (str\u202Eanger) total-vm:9kB, "
        "anon-rss:2097152kB, "
        "file-rss:0kB, shmem-rss:0kB\n",
        0);
    const auto named = namedKernelKills(log.kills(), before);
    // Three records give two entries, and the one of 2048 MB stands ahead of the one of 1536
    // although it was logged last.
    ASSERT_EQ(named.size(), 2u);
    EXPECT_EQ(named[0].name, "str\uFFFDanger") << "shown with the override neutralised";
    // The size is the resident memory in the record, 2097152 kB / 1024, not its total-vm.
    EXPECT_EQ(named[0].sizeMB, 2048);
    EXPECT_EQ(named[1].name, "Firefox");
    // Both processes added up: (1048576 + 524288) / 1024. The 2000 MB from the snapshot is not
    // used once the kernel has given sizes.
    EXPECT_EQ(named[1].sizeMB, 1536);
    // Pids stand in the order of the records, not in that of the snapshot.
    EXPECT_EQ(named[1].pids, (std::vector<Pid>{11, 10}));
    EXPECT_TRUE(named[1].certain);
    EXPECT_EQ(named[1].source, "kernel");
}

TEST(OomNaming, VanishedConsumersAreOnlyThoseWhollyGone) {
    const auto before = snapshotOf({consumer("Firefox", 2000, {10, 11}),
                                    consumer("Slack", 800, {30}), consumer("sh", 5, {20})},
                                   0);
    // Firefox lost pid 11 but is still listed with pid 10, so it does not count as gone; Slack is
    // missing altogether.
    const auto after = snapshotOf({consumer("Firefox", 1000, {10}), consumer("sh", 5, {20})}, 1);
    const auto gone = vanishedConsumers(before, after);
    ASSERT_EQ(gone.size(), 1u);
    EXPECT_EQ(gone[0].name, "Slack");
    EXPECT_EQ(gone[0].sizeMB, 800);
    // Absence alone cannot tell a kill from a program that quit, so the result is marked as a
    // guess. Its size is the last one known, from the earlier snapshot.
    EXPECT_FALSE(gone[0].certain);
}

CommandResult printed(std::string output) {
    CommandResult r;
    r.started = true;
    r.exitStatus = 0;
    r.output = std::move(output);
    return r;
}

TEST(OomSearch, BestSourceFirst) {
    const std::string journalctl = "/usr/bin/journalctl";
    const double since = 1765750000;
    // Stamped 3.5 s after since, so it falls inside the interval. It names a scope, yet the rows
    // expect the consumer's name, "Slack".
    const std::string oomdLine =
        "1765750003.5 desk systemd-oomd[612]: Killed /user.slice/user-1000.slice/"
        "user@1000.service/app.slice/app-gnome-slack-30.scope due to memory pressure for "
        "/user.slice/user-1000.slice/user@1000.service being 80.00% > 50.00% for > 20s with "
        "reclaim activity\n";
    const auto before =
        snapshotOf({consumer("Slack", 800, {30}), consumer("pellmark-test-helper", 64, {4242})}, 0);
    const auto after = snapshotOf({}, 1);

    // One row describes what each source can offer; source is nullopt where findEnded must return
    // nothing at all.
    struct Row {
        const char* name;
        bool kernelReadable;
        bool kernelLogged;
        std::optional<std::string> journal;  // nullopt: journalctl cannot be run
        bool counterRose;
        std::optional<std::string> source;
        std::string first;
        bool certain;
    };
    // The sources rank kernel log, systemd-oomd, then snapshot. Without a rise in the counter
    // neither a logged kernel kill nor a vanished consumer is reported, but a systemd-oomd line
    // still is.
    const std::vector<Row> rows = {
        {"the kernel's log names it", true, true, oomdLine, true, "kernel", "pellmark-test-helper",
         true},
        {"no kernel log: the journal names systemd-oomd's kill", false, false, oomdLine, true,
         "systemd-oomd", "Slack", true},
        {"a kernel log without the kill", true, false, oomdLine, true, "systemd-oomd", "Slack",
         true},
        {"nothing readable: probably the vanished ones", false, false, std::nullopt, true,
         "snapshot", "Slack", false},
        {"an empty journal: probably the vanished ones", false, false, "", true, "snapshot",
         "Slack", false},
        {"no rise and no oomd line: a program that quit", true, true, "", false, std::nullopt, "",
         false},
        {"no rise: systemd-oomd still counts", true, false, oomdLine, false, "systemd-oomd",
         "Slack", true},
    };
    for (const auto& row : rows) {
        testing::TempFolder folder;
        const auto log = folder.write("kmsg", "");
        OomSources sources;
        // The cursor is made while the log is empty and the records are appended after it, so they
        // are new to it. An unreadable log is played by a path that does not exist.
        sources.kernel = std::make_shared<procfs::KernelLogCursor>(
            row.kernelReadable ? log.string() : (folder.path() / "none").string());
        if (row.kernelLogged) testing::appendToFile(log, testing::kHelperOomKillRecords);
        auto runner = std::make_shared<FakeCommandRunner>();
        if (row.journal) {
            runner->serveAny(journalctl, printed(*row.journal));
        }
        sources.journal = std::make_shared<JournalOomReader>(runner, journalctl);
        const auto found = findEnded(sources, before, after, row.counterRose, since);
        // Must stop the test on a mismatch: past the continue below, both found and row.source are
        // dereferenced on the strength of this check.
        ASSERT_EQ(found.has_value(), row.source.has_value()) << row.name;
        if (!found) continue;
        EXPECT_EQ(found->source, *row.source) << row.name;
        ASSERT_FALSE(found->ended.empty()) << row.name;
        // Where the snapshot is the source both consumers have vanished, and the first must be
        // Slack, with 800 MB against 64.
        EXPECT_EQ(found->ended[0].name, row.first) << row.name;
        EXPECT_EQ(found->certain, row.certain) << row.name;
    }
}

TEST(OomSearch, JournalctlIsAskedBrieflyAndFromTheLastRefresh) {
    auto runner = std::make_shared<FakeCommandRunner>();
    runner->serveAny(
        "/usr/bin/journalctl",
        printed(
            // A line from before the interval is not this interval's news.
            "1765749000.0 desk systemd-oomd[612]: Killed /a/app-gnome-old-1.scope due to memory "
            "pressure for /a being 80% > 50% for > 20s with reclaim activity\n"
            "1765750010.0 desk systemd[1500]: app-gnome-slack-30.scope: systemd-oomd killed 12 "
            "process(es) in this unit.\n"));
    const JournalOomReader reader(runner, "/usr/bin/journalctl");
    const auto found = reader.read(1765750000.7);
    ASSERT_TRUE(found);
    // The only "Killed" line is 1000 s older than the time asked for, so read drops it even though
    // journalctl printed it.
    EXPECT_TRUE(found->oomd.empty());
    ASSERT_EQ(found->units.size(), 2u) << "both journals, each served the same lines";
    EXPECT_EQ(found->units[0].unit, "app-gnome-slack-30.scope");
    const auto calls = runner->calls();
    ASSERT_EQ(calls.size(), 2u);
    // The time is cut to whole seconds, 1765750000.7 to 1765750000, so the query starts slightly
    // early rather than late.
    EXPECT_EQ(calls[0], (std::vector<std::string>{"/usr/bin/journalctl", "--quiet", "--no-pager",
                                                  "--output=short-unix", "--since=@1765750000",
                                                  "--lines=500", "--identifier=systemd-oomd"}));
    EXPECT_EQ(calls[1][1], "--user");
    // Without a path to journalctl the answer is nullopt, which differs from a journal that was
    // read and held nothing.
    EXPECT_FALSE(JournalOomReader(runner, std::nullopt).read(0));
}

}  // namespace oom_finder_test
}  // namespace tarnwick

/*
 * Texts in the wording of the kernel, systemd-oomd and systemd are parsed here without touching
 * the live system. Kernel text goes through a KernelOomLog, which joins neighbouring records into
 * one kill and uses sequence numbers to skip what was seen before. Journal text is first split
 * into time, identifier and message; that message is the kind of text the two line parsers for
 * oomd and for units take. The unit or cgroup they find can then be turned into an application
 * name. Lines that tell of no kill give an empty optional.
 */
#include "pellmark/oom_log.h"

#include <gtest/gtest.h>

namespace tarnwick::procfs {
namespace oom_log_test {

TEST(OomLog, VmstatCounter) {
    EXPECT_EQ(parseVmstatOomKill("pgmajfault 12\noom_kill 3\nnuma_hit 9\n"), 3u);
    // The last line counts without a line feed, and a counter that is present and zero is reported
    // as 0, unlike a missing one.
    EXPECT_EQ(parseVmstatOomKill("oom_kill 0"), 0u);
    // Before Linux 4.13 the line is missing: the counter is unknown, never zero.
    EXPECT_EQ(parseVmstatOomKill("pgmajfault 12\npgfault 40\n"), std::nullopt);
    // The key has to match as a whole, so "oom_kill_extra" is passed over, and a value that is not
    // a number makes the result unknown.
    EXPECT_EQ(parseVmstatOomKill("oom_kill_extra 5\noom_kill x\n"), std::nullopt);
}

TEST(OomLog, KmsgRecords) {
    // The header before the semicolon holds priority, sequence number, microseconds since boot and
    // flags, split by commas.
    const auto r = parseKmsgRecord("6,416,364997941,-;oom-kill:constraint=CONSTRAINT_MEMCG");
    ASSERT_TRUE(r);
    EXPECT_EQ(r->sequence, 416u);
    EXPECT_EQ(r->bootMicros, 364997941u);
    EXPECT_EQ(r->message, "oom-kill:constraint=CONSTRAINT_MEMCG");
    // Newer kernels add fields after the flags ("caller=T123").
    const auto withCaller = parseKmsgRecord("3,17,99,-,caller=T1;text; with semicolon");
    ASSERT_TRUE(withCaller);
    // The first semicolon ends the header; later ones belong to the message.
    EXPECT_EQ(withCaller->message, "text; with semicolon");
    // In order: nothing at all, a continuation line (it starts with a space), a sequence that is
    // not a number, a header without its flags field, and a header without commas.
    for (const char* bad : {"", " SUBSYSTEM=memory", "6,x,1,-;m", "6,1,1;m", "no header;m"})
        EXPECT_FALSE(parseKmsgRecord(bad)) << bad;
}

// Real kernel records, as several versions wrote them (the 6.x one from this project's own
// out-of-memory test, the others as those kernels word them).
TEST(OomLog, KillsFromKernelLogsOfSeveralVersions) {
    struct Row {
        const char* name;
        std::string records;
        // Filled in the order pid, name, anonymous, file and shared memory in kB, total virtual
        // size in kB, whether a cgroup's limit was hit, cgroup, and microseconds since boot. The
        // log line itself puts total-vm first, so take care when copying numbers into a row.
        std::vector<KernelOomKill> kills;
    };
    // Parts of a kill may be spread over records. The cgroup comes from task_memcg in an
    // "oom-kill:" record just before it and stays empty where there is none. In the 4.9 row
    // "Memory cgroup" stands only in the "Kill process" record, while the sizes stand in the
    // "Killed process" record after it, so the first has to be remembered until the second
    // arrives. The "Kill process" and "oom_reaper" records name the same pid but must not add
    // kills of their own.
    const std::vector<Row> rows = {
        {"6.x, a memory cgroup's limit",
         "4,339,364946292,-;python3 invoked oom-killer: gfp_mask=0xcc0(GFP_KERNEL), order=0, "
         "oom_score_adj=0\n"
         " SUBSYSTEM=memory\n"
         "6,414,364997921,-;[  pid  ]   uid  tgid total_vm      rss rss_anon rss_file rss_shmem "
         "pgtables_bytes swapents oom_score_adj name\n"
         "6,416,364997941,-;oom-kill:constraint=CONSTRAINT_MEMCG,nodemask=(null),cpuset=/,"
         "mems_allowed=0,oom_memcg=/pellmark-probe,task_memcg=/pellmark-probe,task=python3,"
         "pid=10667,uid=0\n"
         "3,417,364997962,-;Memory cgroup out of memory: Killed process 10667 (python3) "
         "total-vm:49460kB, anon-rss:39552kB, file-rss:6536kB, shmem-rss:0kB, UID:0 "
         "pgtables:132kB oom_score_adj:0\n",
         {{10667, "python3", 39552, 6536, 0, 49460, true, "/pellmark-probe", 364997962}}},
        {"5.4, the whole machine",
         "6,900,5000,-;oom-kill:constraint=CONSTRAINT_NONE,nodemask=(null),cpuset=/,"
         "mems_allowed=0,global_oom,task_memcg=/user.slice/user-1000.slice/user@1000.service/"
         "app.slice/app-gnome-google\\x2dchrome-4242.scope,task=chrome,pid=4242,uid=1000\n"
         "3,901,5001,-;Out of memory: Killed process 4242 (chrome) total-vm:9301936kB, "
         "anon-rss:1585896kB, file-rss:0kB, shmem-rss:17680kB, UID:1000 pgtables:4524kB "
         "oom_score_adj:300\n"
         "6,902,5100,-;oom_reaper: reaped process 4242 (chrome), now anon-rss:0kB, "
         "file-rss:0kB, shmem-rss:17680kB\n",
         {{4242, "chrome", 1585896, 0, 17680, 9301936, false,
           "/user.slice/user-1000.slice/user@1000.service/app.slice/"
           "app-gnome-google\\x2dchrome-4242.scope",
           5001}}},
        {"4.15, the whole machine",
         "3,10,77,-;Out of memory: Kill process 1821 (java) score 876 or sacrifice child\n"
         "3,11,78,-;Killed process 1821 (java) total-vm:4582588kB, anon-rss:3547016kB, "
         "file-rss:0kB, shmem-rss:0kB\n",
         {{1821, "java", 3547016, 0, 0, 4582588, false, "", 78}}},
        {"4.9, a memory cgroup's limit",
         "3,20,90,-;Memory cgroup out of memory: Kill process 2345 (stress) score 1000 or "
         "sacrifice child\n"
         "3,21,91,-;Killed process 2345 (stress) total-vm:110256kB, anon-rss:102396kB, "
         "file-rss:1284kB, shmem-rss:0kB\n"
         "6,22,95,-;oom_reaper: reaped process 2345 (stress), now anon-rss:0kB, file-rss:0kB, "
         "shmem-rss:0kB\n",
         {{2345, "stress", 102396, 1284, 0, 110256, true, "", 91}}},
        {"a name with spaces and a parenthesis",
         "3,30,1,-;Out of memory: Killed process 77 (Web Content) x) total-vm:10kB, "
         "anon-rss:8kB, file-rss:1kB, shmem-rss:1kB, UID:1000 pgtables:4kB oom_score_adj:0\n",
         {{77, "Web Content) x", 8, 1, 1, 10, false, "", 1}}},
        {"two kills in one burst",
         "3,40,1,-;Out of memory: Killed process 5 (a) total-vm:1kB, anon-rss:1kB, "
         "file-rss:0kB, shmem-rss:0kB\n"
         "3,41,2,-;Out of memory: Killed process 6 (b) total-vm:2kB, anon-rss:2kB, "
         "file-rss:0kB, shmem-rss:0kB\n",
         {{5, "a", 1, 0, 0, 1, false, "", 1}, {6, "b", 2, 0, 0, 2, false, "", 2}}},
        {"no kill: other records and a cut line",
         "6,50,1,-;usb 1-1: new high-speed USB device\n"
         "3,51,2,-;Out of memory: Killed process 9 (cut\n",
         {}},
    };
    for (const auto& row : rows) {
        // A new log for each row, so that nothing remembered from one kernel's records can colour
        // the next row.
        KernelOomLog log;
        // Zero lets all the records in, since the sequence numbers in the rows start above it.
        log.addRecords(row.records, 0);
        // The count is asserted, not just expected, because the loop below indexes both lists with
        // the same i.
        ASSERT_EQ(log.kills().size(), row.kills.size()) << row.name;
        for (std::size_t i = 0; i < row.kills.size(); ++i) {
            const auto& got = log.kills()[i];
            const auto& want = row.kills[i];
            EXPECT_EQ(got.pid, want.pid) << row.name;
            // A process name may hold ") " itself: "(Web Content) x) total-vm" has to give "Web
            // Content) x", so the first closing parenthesis cannot be taken as the end.
            EXPECT_EQ(got.name, want.name) << row.name;
            EXPECT_EQ(got.anonRssKB, want.anonRssKB) << row.name;
            EXPECT_EQ(got.fileRssKB, want.fileRssKB) << row.name;
            EXPECT_EQ(got.shmemRssKB, want.shmemRssKB) << row.name;
            EXPECT_EQ(got.totalVmKB, want.totalVmKB) << row.name;
            EXPECT_EQ(got.insideCgroupLimit, want.insideCgroupLimit) << row.name;
            // The path stays as the kernel wrote it: "\x2d" is not decoded here but left to
            // applicationOfUnit.
            EXPECT_EQ(got.cgroup, want.cgroup) << row.name;
            // The time is that of the "Killed process" record: 5001 in the 5.4 row, not the 5000
            // of the "oom-kill:" record before it.
            EXPECT_EQ(got.bootMicros, want.bootMicros) << row.name;
        }
    }
}

TEST(OomLog, RecordsAlreadySeenAreSkipped) {
    const std::string text =
        "3,10,1,-;Out of memory: Killed process 5 (a) total-vm:1kB, anon-rss:1kB, file-rss:0kB, "
        "shmem-rss:0kB\n"
        "3,11,2,-;Out of memory: Killed process 6 (b) total-vm:1kB, anon-rss:2048kB, "
        "file-rss:0kB, shmem-rss:0kB\n";
    KernelOomLog log;
    // The second argument is the last sequence number already handled. Record 10 is skipped,
    // record 11 is taken, and the returned 11 is what to pass next time.
    EXPECT_EQ(log.addRecords(text, 10), 11u);
    ASSERT_EQ(log.kills().size(), 1u);
    EXPECT_EQ(log.kills()[0].name, "b");
    // Held memory is counted from the resident sizes, turned from kB into bytes: 2048 kB is
    // 2097152. The total-vm of 1 kB in the same record plays no part.
    EXPECT_EQ(log.kills()[0].heldBytes(), 2048u << 10);
    KernelOomLog none;
    // With nothing newer in the text the number passed in comes back, so a caller can store the
    // result each time without going backwards.
    EXPECT_EQ(none.addRecords(text, 11), 11u);
    EXPECT_TRUE(none.kills().empty());
}

TEST(OomLog, SystemdOomdJournalLines) {
    struct Row {
        const char* line;
        // Empty where the line must not be read as a kill by systemd-oomd.
        std::optional<std::string> cgroup;
        std::string why;
    };
    // The swap line also speaks of "memory used", yet its cause has to come out as "swap". Of the
    // refused lines, one is only a list of candidates, one is the kernel's wording with a process
    // where the cgroup path should be, and one has a path but gives no reason.
    const std::vector<Row> rows = {
        // systemd 247-252
        {"Killed /user.slice/user-1000.slice/user@1000.service/app.slice/"
         "app-gnome-firefox-4711.scope due to memory pressure for /user.slice/user-1000.slice/"
         "user@1000.service being 71.13% > 50.00% for > 20s with reclaim activity",
         "/user.slice/user-1000.slice/user@1000.service/app.slice/app-gnome-firefox-4711.scope",
         "memory pressure"},
        // swap
        {"Killed /user.slice/user-1000.slice/user@1000.service/app.slice/"
         "app-org.gnome.Terminal.slice/vte-spawn-3e1c.scope due to memory used (15.6G) / total "
         "(15.5G) and swap used (3.9G) / total (4.0G) being more than 90.00%",
         "/user.slice/user-1000.slice/user@1000.service/app.slice/app-org.gnome.Terminal.slice/"
         "vte-spawn-3e1c.scope",
         "swap"},
        {"Considered 3 cgroups for killing, top candidates were:", std::nullopt, ""},
        {"Killed process 12 (x) total-vm:1kB", std::nullopt, ""},
        {"Killed /a.scope", std::nullopt, ""},
    };
    for (const auto& row : rows) {
        const auto got = parseOomdLine(row.line);
        // Once both sides are known to agree, a result that is present means the row has a cgroup,
        // so it can be dereferenced below.
        ASSERT_EQ(got.has_value(), row.cgroup.has_value()) << row.line;
        if (!got) continue;
        EXPECT_EQ(got->cgroup, *row.cgroup);
        EXPECT_EQ(got->why, row.why);
    }
}

TEST(OomLog, UnitsEndedForWantOfMemory) {
    struct Row {
        const char* line;
        std::optional<std::string> unit;
        // Tells a kill by systemd-oomd from one by the kernel; it is not compared in rows without
        // a unit.
        bool byOomd;
    };
    // A failed unit counts only when its result is 'oom-kill'; 'exit-code' is an ordinary failure.
    // In the last row a unit name and a colon do appear, but after "Started", and with no word of
    // a kill.
    const std::vector<Row> rows = {
        {"app-gnome-firefox-4711.scope: systemd-oomd killed 25 process(es) in this unit.",
         "app-gnome-firefox-4711.scope", true},
        {"builder.service: A process of this unit has been killed by the OOM killer.",
         "builder.service", false},
        {"builder.service: Failed with result 'oom-kill'.", "builder.service", false},
        {"builder.service: Failed with result 'exit-code'.", std::nullopt, false},
        {"Started builder.service: the builder.", std::nullopt, false},
    };
    for (const auto& row : rows) {
        const auto got = parseUnitOomLine(row.line);
        ASSERT_EQ(got.has_value(), row.unit.has_value()) << row.line;
        if (!got) continue;
        EXPECT_EQ(got->unit, *row.unit);
        EXPECT_EQ(got->byOomd, row.byOomd) << row.line;
    }
}

TEST(OomLog, JournalShortUnixLines) {
    // The fields are Unix time, host, identifier with its pid in brackets, then a colon and the
    // message. The pid is dropped from the identifier.
    const auto line = parseJournalShortUnix(
        "1765750000.123456 desk systemd-oomd[612]: Killed /user.slice/a.scope due to memory "
        "pressure for /user.slice being 80% > 50% for > 20s with reclaim activity");
    ASSERT_TRUE(line);
    EXPECT_DOUBLE_EQ(line->unixSeconds, 1765750000.123456);
    EXPECT_EQ(line->identifier, "systemd-oomd");
    EXPECT_TRUE(line->message.starts_with("Killed /user.slice/a.scope"));
    const auto manager = parseJournalShortUnix(
        "1765750001.5 desk systemd[1500]: a.service: Failed with result "
        "'oom-kill'.");
    ASSERT_TRUE(manager);
    // The message has colons of its own, after "a.service" and "Failed with result"-like texts, so
    // the identifier must end at the first one.
    EXPECT_EQ(manager->identifier, "systemd");
    // The third line has the right shape but no number as its time; the fourth stops after the
    // host.
    for (const char* bad : {"", "-- No entries --", "abc desk x: y", "1.5 desk"})
        EXPECT_FALSE(parseJournalShortUnix(bad)) << bad;
}

TEST(OomLog, ApplicationOfAUnit) {
    // The folder part and the unit suffix go first. A name starting with "app-" also loses that
    // prefix, a launcher such as "gnome-" or "flatpak-", and the last part that tells instances
    // apart; then "\x2d" becomes a hyphen. So "app-gnome-google\x2dchrome-4242.scope" shrinks to
    // "google\x2dchrome" and reads "google-chrome". Names without the prefix keep their hyphens,
    // as "vte-spawn-3e1c" does.
    const std::vector<std::pair<std::string, std::string>> rows = {
        {"/user.slice/user-1000.slice/user@1000.service/app.slice/app-gnome-firefox-4711.scope",
         "firefox"},
        {"app-gnome-google\\x2dchrome-4242.scope", "google-chrome"},
        {"app-flatpak-org.mozilla.firefox-12345.scope", "org.mozilla.firefox"},
        {"app-org.kde.konsole-5bd5a2d1f1b04d3f8f5f4e9b1ed3b0e0.scope", "org.kde.konsole"},
        {"app-gnome-org.gnome.Evolution\\x2dalarm\\x2dnotify@autostart.service",
         "org.gnome.Evolution-alarm-notify"},
        {"builder.service", "builder"},
        {"vte-spawn-3e1c.scope", "vte-spawn-3e1c"},
    };
    for (const auto& [unit, app] : rows) EXPECT_EQ(applicationOfUnit(unit), app) << unit;
}

}  // namespace oom_log_test
}  // namespace tarnwick::procfs

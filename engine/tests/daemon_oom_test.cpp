// The watchdog's out-of-memory notifications: the counter between two checks, the kernel's log
// (a fixture file in the place of /dev/kmsg) and the processes gone since the last check.
#include <gtest/gtest.h>

#include <fstream>

#include "output/daemon_oom.h"
#include "testing/temp_folder.h"

namespace tarnwick {
namespace daemon_oom_test {

Snapshot checked(std::optional<std::uint64_t> oom_kills,
                 std::vector<std::pair<std::int32_t, std::string>> processes) {
    Snapshot s;
    s.oom_kills = oom_kills;
    s.pressure_free_pct = 3;
    s.swap_pct = 96.6;
    std::uint64_t mb = 1200;
    for (const auto& [pid, name] : processes) {
        ProcInfo p;
        p.pid = pid;
        p.name = name;
        p.mb = mb;
        mb /= 2;
        s.processes.push_back(p);
    }
    return s;
}

void append(const std::filesystem::path& file, const std::string& text) {
    std::ofstream(file, std::ios::app | std::ios::binary) << text;
}

TEST(DaemonOom, TheKernelsLogNamesWhatItEndedOncePerCheck) {
    testing::TempFolder folder;
    const auto kmsg = folder.write("kmsg", "");
    DaemonOomWatch watch(kmsg.string());
    EXPECT_FALSE(watch.check(checked(5, {{10, "cc1plus"}, {11, "\"quoted\""}, {12, "sh"}})));
    append(kmsg,
           "3,1,1,-;Out of memory: Killed process 10 (cc1plus) total-vm:1kB, anon-rss:1258291kB, "
           "file-rss:0kB, shmem-rss:0kB, UID:1000 pgtables:4kB oom_score_adj:0\n"
           "3,2,2,-;Out of memory: Killed process 11 (\"quoted\") total-vm:1kB, "
           "anon-rss:102400kB, file-rss:0kB, shmem-rss:0kB, UID:1000 pgtables:4kB "
           "oom_score_adj:0\n");
    const auto n = watch.check(checked(7, {{12, "sh"}}));
    ASSERT_TRUE(n);
    EXPECT_EQ(n->level, Level::Critical);
    EXPECT_EQ(n->title, "Linux ended cc1plus and 'quoted'");
    EXPECT_EQ(n->body, "It held 1.3 GB. Memory had run out: 3% free, swap 97% full.");
    // The same counter again: nothing new.
    EXPECT_FALSE(watch.check(checked(7, {{12, "sh"}})));
}

TEST(DaemonOom, WithoutTheLogTheBiggestVanishedProcessIsProbablyIt) {
    testing::TempFolder folder;
    DaemonOomWatch watch((folder.path() / "unreadable").string());
    EXPECT_FALSE(watch.check(checked(1, {{20, "java"}, {21, "node"}, {22, "sh"}})));
    // Gone while the counter stayed: a program that quit, not an out-of-memory kill.
    EXPECT_FALSE(watch.check(checked(1, {{20, "java"}, {22, "sh"}})));
    const auto n = watch.check(checked(2, {{22, "sh"}}));
    ASSERT_TRUE(n);
    EXPECT_EQ(n->title, "Linux probably ended java");
    EXPECT_EQ(n->body, "It held 1.2 GB. Memory had run out: 3% free, swap 97% full.");
    // A kernel that does not count: never a guess.
    DaemonOomWatch uncounted((folder.path() / "unreadable").string());
    EXPECT_FALSE(uncounted.check(checked(std::nullopt, {{20, "java"}})));
    EXPECT_FALSE(uncounted.check(checked(std::nullopt, {})));
}

}  // namespace daemon_oom_test
}  // namespace tarnwick

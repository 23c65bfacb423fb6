// The out-of-memory counter and each consumer's own memory pressure: read from fixture trees of
// /proc and /sys/fs/cgroup, and written into the snapshot document as keys of their own.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "collect/snapshot.h"
#include "output/document.h"
#include "output/one_shot.h"
#include "platform/linux/linux_memory.h"
#include "testing/temp_folder.h"

namespace tarnwick {
namespace oom_group_memory_test {

TEST(OomCounter, ReadFromVmstatWhereTheKernelCountsIt) {
    testing::TempFolder root;
    root.write("proc/vmstat", "pgmajfault 777\noom_kill 4\n");
    EXPECT_EQ(read_linux_memory((root.path() / "proc").string(), "/nonexistent").oom_kills, 4u);
    // Before Linux 4.13 there is no such line: absent, never 0.
    root.write("proc/vmstat", "pgmajfault 777\n");
    EXPECT_EQ(read_linux_memory((root.path() / "proc").string(), "/nonexistent").oom_kills,
              std::nullopt);
}

TEST(OomCounter, DocumentKeysOnlyWhereKnown) {
    Snapshot s;
    s.ram_total_mb = 1024;
    Consumer plain{"sh", {7}, {}, {}, {}, "app", 20, {}, {}};
    Consumer stalling{"Firefox", {8, 9}, {}, {}, {}, "browser", 900, {}, {}};
    stalling.memory_pressure_pct = 12.5;
    stalling.oom_kills = 1;
    const Advice a{Level::Ok, "Memory healthy", {}, {}, {}};

    const auto without = snapshot_document(s, {plain}, a, Thresholds{});
    ASSERT_TRUE(without.ok());
    const auto doc0 = nlohmann::json::parse(without.value());
    EXPECT_FALSE(doc0.contains("oom_kills"));
    EXPECT_FALSE(doc0["consumers"][0].contains("memory_pressure_pct"));
    EXPECT_FALSE(doc0["consumers"][0].contains("oom_kills"));

    s.oom_kills = 3;
    const auto with = snapshot_document(s, {plain, stalling}, a, Thresholds{});
    ASSERT_TRUE(with.ok());
    const auto doc = nlohmann::json::parse(with.value());
    EXPECT_EQ(doc["oom_kills"], 3);
    EXPECT_EQ(doc["consumers"][1]["memory_pressure_pct"], 12.5);
    EXPECT_EQ(doc["consumers"][1]["oom_kills"], 1);
    // Every key the document always had is still there.
    for (const char* key : {"advice", "compressed_mb", "consumers", "load_1m", "ncpu",
                            "pressure_free_pct", "pressure_level", "ram_total_mb", "ram_used_mb",
                            "swap_pct", "swap_total_mb", "swap_used_mb", "thresholds"})
        EXPECT_TRUE(doc.contains(key)) << key;
}

// A /proc and a /sys/fs/cgroup with two applications in scopes of their own (one of them in
// two scopes), a process in the root cgroup and one that is gone.
struct CgroupTree {
    testing::TempFolder root;
    std::string proc() const { return (root.path() / "proc").string(); }
    std::string cgroup() const { return (root.path() / "cgroup").string(); }

    CgroupTree() {
        const std::string apps = "/user.slice/user-1000.slice/user@1000.service/app.slice/";
        root.write("proc/100/cgroup", "0::" + apps + "app-gnome-firefox-100.scope\n");
        root.write("proc/101/cgroup", "0::" + apps + "app-gnome-firefox-100.scope\n");
        root.write("proc/102/cgroup", "0::" + apps + "app-gnome-firefox-102.scope\n");
        root.write("proc/200/cgroup", "0::" + apps + "app-slack-200.scope\n");
        root.write("proc/300/cgroup", "0::/\n");
        root.write("cgroup/cgroup.controllers", "cpuset cpu io memory pids\n");
        root.write("cgroup" + apps + "app-gnome-firefox-100.scope/memory.pressure",
                   "some avg10=3.00 avg60=0 avg300=0 total=1\nfull avg10=0 avg60=0 avg300=0 "
                   "total=0\n");
        root.write("cgroup" + apps + "app-gnome-firefox-100.scope/memory.events",
                   "low 0\nhigh 0\nmax 0\noom 1\noom_kill 1\n");
        root.write("cgroup" + apps + "app-gnome-firefox-102.scope/memory.pressure",
                   "some avg10=12.00 avg60=0 avg300=0 total=1\n");
        root.write("cgroup" + apps + "app-gnome-firefox-102.scope/memory.events",
                   "low 0\nhigh 0\nmax 2\noom 2\noom_kill 2\n");
        root.write("cgroup" + apps + "app-slack-200.scope/memory.pressure",
                   "some avg10=0.00 avg60=0 avg300=0 total=0\n");
    }
};

TEST(GroupMemory, HighestPressureAndSummedKillsOfEachGroupsScopes) {
    CgroupTree tree;
    const auto facts =
        read_linux_group_memory(tree.proc(), tree.cgroup(), {{100, 101, 102}, {200}, {300, 999}});
    ASSERT_EQ(facts.size(), 3u);
    EXPECT_EQ(facts[0].pressure_pct, 12.0);
    EXPECT_EQ(facts[0].oom_kills, 3u);
    EXPECT_EQ(facts[1].pressure_pct, 0.0);
    EXPECT_EQ(facts[1].oom_kills, std::nullopt) << "no memory.events in that scope";
    EXPECT_EQ(facts[2].pressure_pct, std::nullopt) << "the root cgroup and a vanished process";
    EXPECT_EQ(facts[2].oom_kills, std::nullopt);
}

TEST(GroupMemory, NothingOnACgroupV1Machine) {
    CgroupTree tree;
    // The memory controller is not on a unified hierarchy: v1 (or hybrid without it).
    tree.root.write("cgroup/cgroup.controllers", "pids\n");
    const auto facts = read_linux_group_memory(tree.proc(), tree.cgroup(), {{100}, {200}});
    ASSERT_EQ(facts.size(), 2u);
    for (const auto& f : facts) {
        EXPECT_FALSE(f.pressure_pct);
        EXPECT_FALSE(f.oom_kills);
    }
}

}  // namespace oom_group_memory_test
}  // namespace tarnwick

/*
 * Literal file texts go straight to the parsers, and small folder trees stand in for a mounted
 * cgroup file system when a root is chosen and a cgroup is read. In both cases an unknown value
 * comes back as an empty optional, which keeps it apart from a measured zero. A root found by
 * unifiedMemoryRoot is of the kind readCgroupMemory takes as its first argument, with the cgroup's
 * own path as the second.
 */
#include "pellmark/cgroup_memory.h"

#include <gtest/gtest.h>

#include "testing/temp_folder.h"

namespace tarnwick::procfs {
namespace cgroup_memory_test {

TEST(CgroupMemory, UnifiedPathOfAProcess) {
    EXPECT_EQ(unifiedCgroupPath("0::/user.slice/user-1000.slice/user@1000.service/app.slice/"
                                "app-gnome-firefox-4711.scope\n"),
              "/user.slice/user-1000.slice/user@1000.service/app.slice/"
              "app-gnome-firefox-4711.scope");
    // The unified line is known by its "0::" start, not by its place: here it comes last, after
    // two v1 lines, and its path is the root itself.
    EXPECT_EQ(unifiedCgroupPath("9:name=systemd:/\n4:memory:/x\n0::/\n"), "/");
    // cgroup v1 only: no unified line.
    EXPECT_EQ(unifiedCgroupPath("4:memory:/docker/abc\n1:name=systemd:/docker/abc\n"),
              std::nullopt);
}

TEST(CgroupMemory, PressureAndEventsFiles) {
    EXPECT_EQ(parseSomeAvg10("some avg10=12.34 avg60=5.00 avg300=1.00 total=123456\n"
                             "full avg10=3.00 avg60=1.00 avg300=0.00 total=1000\n"),
              12.34);
    // A calm system reads as 0.0, a real value; the next case has no "some" line and so gives
    // nothing, although its "full" line has an avg10 of its own.
    EXPECT_EQ(parseSomeAvg10("some avg10=0.00 avg60=0.00 avg300=0.00 total=0\n"), 0.0);
    EXPECT_EQ(parseSomeAvg10("full avg10=3.00 avg60=1.00 avg300=0.00 total=1000\n"), std::nullopt);
    EXPECT_EQ(parseSomeAvg10("some avg10=abc avg60=0.00\n"), std::nullopt);
    // The average is a percentage, so 250.00 is refused even though it is a well-formed number.
    EXPECT_EQ(parseSomeAvg10("some avg10=250.00\n"), std::nullopt);
    EXPECT_EQ(parseEventsOomKill("low 0\nhigh 12\nmax 3\noom 2\noom_kill 2\noom_group_kill 0\n"),
              2u);
    // The plain "oom" counter is not taken in place of a missing "oom_kill".
    EXPECT_EQ(parseEventsOomKill("low 0\nhigh 0\nmax 0\noom 0\n"), std::nullopt);
}

TEST(CgroupMemory, FilesUnderARootPassedIn) {
    testing::TempFolder v2;
    v2.write("cgroup.controllers", "cpuset cpu io memory hugetlb pids rdma misc\n");
    v2.write("user.slice/app-a.scope/memory.pressure",
             "some avg10=7.50 avg60=1.00 avg300=0.00 total=1\nfull avg10=1.00 avg60=0 avg300=0 "
             "total=1\n");
    v2.write("user.slice/app-a.scope/memory.events", "low 0\nhigh 0\nmax 4\noom 1\noom_kill 1\n");
    // With "memory" among the controllers at the top, the root passed in is itself the answer.
    EXPECT_EQ(unifiedMemoryRoot(v2.path().string()), v2.path().string());
    const auto a = readCgroupMemory(v2.path().string(), "/user.slice/app-a.scope");
    EXPECT_EQ(a.someAvg10, 7.5);
    EXPECT_EQ(a.oomKills, 1u);
    const auto missing = readCgroupMemory(v2.path().string(), "/user.slice/app-b.scope");
    EXPECT_FALSE(missing.someAvg10);
    EXPECT_FALSE(missing.oomKills);
    EXPECT_FALSE(readCgroupMemory(v2.path().string(), "/../etc").someAvg10);

    testing::TempFolder hybrid;
    hybrid.write("memory/memory.limit_in_bytes", "9223372036854771712\n");
    hybrid.write("unified/cgroup.controllers", "\n");  // no memory controller on it
    EXPECT_EQ(unifiedMemoryRoot(hybrid.path().string()), std::nullopt);
    // Writing the same file again replaces the empty controller list, so the tree that gave no
    // root a moment ago now gives its "unified" subfolder.
    hybrid.write("unified/cgroup.controllers", "memory pids\n");
    EXPECT_EQ(unifiedMemoryRoot(hybrid.path().string()), (hybrid.path() / "unified").string());
    testing::TempFolder v1;
    v1.write("memory/memory.limit_in_bytes", "1\n");
    EXPECT_EQ(unifiedMemoryRoot(v1.path().string()), std::nullopt);
}

}  // namespace cgroup_memory_test
}  // namespace tarnwick::procfs

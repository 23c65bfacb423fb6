#include "pellmark/kernel_log.h"

#include <gtest/gtest.h>

#include <fstream>

#include "testing/temp_folder.h"

namespace tarnwick::procfs {
namespace kernel_log_test {

void append(const std::filesystem::path& file, const std::string& text) {
    std::ofstream(file, std::ios::app | std::ios::binary) << text;
}

const std::string kHelperKill =
    "6,416,364997941,-;oom-kill:constraint=CONSTRAINT_MEMCG,nodemask=(null),cpuset=/,"
    "mems_allowed=0,oom_memcg=/t,task_memcg=/t,task=pellmark-test-h,pid=4242,uid=0\n"
    "3,417,364997962,-;Memory cgroup out of memory: Killed process 4242 (pellmark-test-h) "
    "total-vm:70000kB, anon-rss:65536kB, file-rss:0kB, shmem-rss:0kB, UID:0 pgtables:132kB "
    "oom_score_adj:0\n";

TEST(KernelLogCursor, ReadsOnlyWhatWasLoggedSinceItOpenedAndWhereItStopped) {
    testing::TempFolder folder;
    const auto log = folder.write("kmsg",
                                  "3,10,1,-;Out of memory: Killed process 7 (before) "
                                  "total-vm:1kB, anon-rss:1kB, file-rss:0kB, "
                                  "shmem-rss:0kB\n");
    KernelLogCursor cursor(log.string());
    ASSERT_TRUE(cursor.readable());
    EXPECT_TRUE(cursor.readNew().empty()) << "what was logged before it opened is not news";

    // A record cut by the end of a read is finished by the next one.
    append(log, kHelperKill.substr(0, kHelperKill.size() - 40));
    EXPECT_TRUE(cursor.readNew().empty());
    append(log, kHelperKill.substr(kHelperKill.size() - 40));
    const auto kills = cursor.readNew();
    ASSERT_EQ(kills.size(), 1u);
    EXPECT_EQ(kills[0].pid, 4242);
    EXPECT_EQ(kills[0].cgroup, "/t");
    EXPECT_TRUE(cursor.readNew().empty()) << "nothing is read twice";

    KernelLogCursor missing((folder.path() / "none").string());
    EXPECT_FALSE(missing.readable());
    EXPECT_TRUE(missing.readNew().empty());
}

}  // namespace kernel_log_test
}  // namespace tarnwick::procfs

/*
 * A growing file takes the place of the kernel log, and one cursor is read again after each
 * append. The cursor carries its position and any unfinished record from one readNew to the next,
 * so the order of appends and reads below is what is being tested.
 */
#include "pellmark/kernel_log.h"

#include <gtest/gtest.h>

#include <fstream>

#include "testing/oom_records.h"
#include "testing/temp_folder.h"

namespace tarnwick::procfs {
namespace kernel_log_test {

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
    testing::appendToFile(
        log, testing::kHelperOomKillRecords.substr(0, testing::kHelperOomKillRecords.size() - 40));
    // The last 40 bytes are still held back, so the kill is not reported yet; the cursor has to
    // keep the fragment, or the next read would see a tail without a beginning.
    EXPECT_TRUE(cursor.readNew().empty());
    testing::appendToFile(
        log, testing::kHelperOomKillRecords.substr(testing::kHelperOomKillRecords.size() - 40));
    const auto kills = cursor.readNew();
    ASSERT_EQ(kills.size(), 1u);
    EXPECT_EQ(kills[0].pid, 4242);
    EXPECT_EQ(kills[0].cgroup, "/t");
    EXPECT_TRUE(cursor.readNew().empty()) << "nothing is read twice";

    // A log that cannot be opened gives an object that still answers: not readable, and no kills.
    KernelLogCursor missing((folder.path() / "none").string());
    EXPECT_FALSE(missing.readable());
    EXPECT_TRUE(missing.readNew().empty());
}

}  // namespace kernel_log_test
}  // namespace tarnwick::procfs

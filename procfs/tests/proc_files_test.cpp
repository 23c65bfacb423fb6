/*
 * A ProcRoot is pointed first at folders made to look like /proc and then at the real one. It
 * lists pids from the entry names and reads files into a FileBuffer that the caller keeps and
 * reuses, so each read replaces what the last one left. Processes can vanish between listing and
 * reading, which is why missing files are ordinary results here and not errors.
 */
#include "pellmark/proc_files.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include "testing/temp_folder.h"

namespace tarnwick::procfs {
namespace {

TEST(ProcFiles, EntryNamesThatArePids) {
    struct Row {
        std::string_view name;
        std::optional<std::int32_t> pid;
    };
    // Names have to be written just as the kernel writes a pid: no sign, no leading zero, nothing
    // after the digits. 2147483647 is the largest 32-bit value, and one more is refused instead of
    // wrapping to a negative pid.
    const std::vector<Row> rows = {
        {"1", 1},    {"4242", 4242},     {"2147483647", 2147483647},
        {"0", {}},   {"007", {}},        {"-5", {}},
        {"+5", {}},  {"self", {}},       {"thread-self", {}},
        {"12a", {}}, {"2147483648", {}}, {"", {}},
    };
    for (const auto& row : rows) EXPECT_EQ(pidFromEntryName(row.name), row.pid) << row.name;
}

// Any user may start a process with megabytes of arguments: its command line is read only as
// far as ps would show it, while other files are read whole.
TEST(ProcFiles, ACommandLineIsReadOnlyAsFarAsItMatters) {
    testing::TempFolder folder;
    const std::string arguments(1u << 20, 'a');
    folder.write("proc/9/cmdline", arguments);
    folder.write("proc/9/environ", arguments);
    ProcRoot root((folder.path() / "proc").string());
    FileBuffer buffer;
    ASSERT_TRUE(root.read(9, "cmdline", buffer));
    // The result is exactly the limit, so the megabyte was cut; the same bytes under another file
    // name come back whole below, so the limit hangs on the name.
    EXPECT_EQ(buffer.text().size(), FileBuffer::kMaxCommandLineBytes);
    ASSERT_TRUE(root.read(9, "environ", buffer));
    EXPECT_EQ(buffer.text().size(), arguments.size());
}

TEST(ProcFiles, ReadsAFixtureRoot) {
    testing::TempFolder folder;
    folder.write("proc/1/stat", "1 (init) S 0 1 1 0 -1 0 0 0 0 0 5 6 0 0 20 0 1 0 10 100 7 0\n");
    folder.write("proc/42/stat", "42 (a b) Z 1 1 1 0 -1 0 0 0 0 0 1 1 0 0 20 0 1 0 99 100 0 0\n");
    folder.write("proc/42/cgroup", "0::/init.scope\n");
    folder.write("proc/7/cmdline", "only a command line");  // no stat: gone half-way
    folder.write("proc/self/stat", "not a process folder\n");
    folder.write("proc/0/stat", "nor is this\n");
    folder.write("proc/uptime", "100.00 50.00\n");
    folder.write("proc/big", std::string(10000, 'x'));

    ProcRoot root((folder.path() / "proc").string());
    ASSERT_TRUE(root.isOpen());
    // The list is in rising order by number, without "self" and "0". Pid 7 is in it although it
    // has no stat file: being listed does not promise that a process can be read.
    EXPECT_EQ(root.pids(), (std::vector<std::int32_t>{1, 7, 42}));
    FileBuffer buffer;
    ASSERT_TRUE(root.read(42, "cgroup", buffer));
    EXPECT_EQ(buffer.text(), "0::/init.scope\n");
    EXPECT_FALSE(root.read(7, "stat", buffer));
    // The buffer still held the cgroup text of pid 42, which could otherwise be taken for data of
    // pid 7.
    EXPECT_EQ(buffer.text(), "") << "a failed read leaves nothing behind";
    EXPECT_FALSE(root.read(0, "stat", buffer)) << "no pid below 1 is read";
    ASSERT_TRUE(root.read("uptime", buffer));
    EXPECT_EQ(buffer.text(), "100.00 50.00\n");
    ASSERT_TRUE(root.read("big", buffer)) << "a file larger than the buffer";
    EXPECT_EQ(buffer.text().size(), 10000u);

    ASSERT_TRUE(root.stat(1).has_value());
    EXPECT_EQ(root.stat(1)->startTicks, 10u);
    // This form reads through the caller's buffer, the one above needs none; both parse the same
    // file.
    EXPECT_EQ(root.stat(42, buffer)->comm, "a b");
    EXPECT_EQ(root.stat(42, buffer)->state, 'Z');
    // A folder without a stat file and a pid without a folder give the same empty answer.
    EXPECT_FALSE(root.stat(7).has_value());
    EXPECT_FALSE(root.stat(99).has_value());

    ProcRoot missing((folder.path() / "nowhere").string());
    EXPECT_FALSE(missing.isOpen());
    EXPECT_TRUE(missing.pids().empty());
    EXPECT_FALSE(missing.read(1, "stat", buffer));
    EXPECT_FALSE(missing.stat(1).has_value());
}

// The live table: this process is listed, with its own parent and a start time.
TEST(ProcFiles, ReadsTheLiveTable) {
    ProcRoot root;
    ASSERT_TRUE(root.isOpen());
    const auto self = static_cast<std::int32_t>(::getpid());
    const auto pids = root.pids();
    // A binary search is right only because pids() returns a sorted list.
    EXPECT_TRUE(std::binary_search(pids.begin(), pids.end(), self));
    const auto stat = root.stat(self);
    ASSERT_TRUE(stat.has_value());
    EXPECT_EQ(stat->pid, self);
    EXPECT_EQ(stat->ppid, static_cast<std::int32_t>(::getppid()));
    EXPECT_GT(stat->startTicks, 0u);
}

}  // namespace
}  // namespace tarnwick::procfs

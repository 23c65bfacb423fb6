/*
 * Texts in the form of /proc/<pid>/status go in and a byte count, or nothing, comes out. The
 * anonymous size is required, while the swapped size is an optional addition.
 */
#include "pellmark/proc_status.h"

#include <gtest/gtest.h>

namespace tarnwick::procfs {
namespace {

TEST(ProcStatus, FootprintIsAnonymousPlusSwapped) {
    struct Row {
        const char* name;
        std::string text;
        std::optional<std::uint64_t> bytes;
    };
    // In the first row 600 kB and 100 kB make 700 kB, shifted by 10 into bytes; the VmRSS of 900
    // kB is not used. An unreadable swap line adds 0, but an unreadable or missing RssAnon gives
    // no answer, because a zero would look like a measured footprint.
    const std::vector<Row> rows = {
        {"anonymous plus swap",
         "Name:\tx\nVmRSS:\t  900 kB\nRssAnon:\t  600 kB\nVmSwap:\t  100 kB\n", 700u << 10},
        {"no swap line", "RssAnon:\t 4 kB\n", 4096},
        {"one space, no tab", "RssAnon: 600 kB\n", 600u << 10},
        {"no final newline", "RssAnon:\t 4 kB", 4096},
        {"a garbled swap line counts as none", "RssAnon:\t 4 kB\nVmSwap:\t ? kB\n", 4096},
        {"kernel thread has no RssAnon", "Name:\tkthreadd\nThreads: 1\nVmSwap:\t0 kB\n",
         std::nullopt},
        {"garbled value", "RssAnon:\t lots kB\n", std::nullopt},
        {"a unit other than kB", "RssAnon:\t 4 MB\n", std::nullopt},
        {"a key that only starts alike", "RssAnonymous:\t 4 kB\n", std::nullopt},
        {"empty", "", std::nullopt},
    };
    for (const auto& row : rows) EXPECT_EQ(footprintFromStatus(row.text), row.bytes) << row.name;
}

}  // namespace
}  // namespace tarnwick::procfs

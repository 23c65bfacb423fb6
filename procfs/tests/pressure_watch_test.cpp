#include "pellmark/pressure_watch.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <thread>

#include "testing/memory_cgroup.h"
#include "testing/temp_folder.h"

namespace tarnwick::procfs {
namespace {

using namespace std::chrono_literals;

std::string pressureText(std::uint64_t someTotal) {
    return "some avg10=0.00 avg60=0.00 avg300=0.00 total=" + std::to_string(someTotal) +
           "\nfull avg10=0.00 avg60=0.00 avg300=0.00 total=108\n";
}

TEST(PressureWatch, TriggerTextsAndTheUnprivilegedWindowRule) {
    struct Row {
        PressureRule rule;
        std::vector<PressureRule> candidates;
    };
    const std::vector<Row> rows = {
        // A 1 s window is refused without CAP_SYS_RESOURCE: the same share of 2 s follows.
        {{150'000, 1'000'000}, {{150'000, 1'000'000}, {300'000, 2'000'000}}},
        {{150'000, 2'000'000}, {{150'000, 2'000'000}}},
        {{100'000, 500'000}, {{100'000, 500'000}, {400'000, 2'000'000}}},
        {{500'000, 3'000'000}, {{500'000, 3'000'000}, {666'666, 4'000'000}}},
        {{1'000'000, 10'000'000}, {{1'000'000, 10'000'000}}},
    };
    for (const Row& row : rows) {
        EXPECT_EQ(triggerCandidates(row.rule), row.candidates) << row.rule.windowMicroseconds;
    }
    // The kernel replaces the last byte written with a NUL: it must be one already.
    EXPECT_EQ(triggerText({150'000, 1'000'000}), std::string("some 150000 1000000\0", 20));
}

TEST(PressureWatch, StallTotalsAndShares) {
    struct Row {
        std::string_view text;
        std::optional<std::uint64_t> total;
    };
    const std::vector<Row> totals = {
        {"some avg10=0.00 avg60=0.00 avg300=0.00 total=15238\n"
         "full avg10=0.00 avg60=0.00 avg300=0.00 total=108\n",
         15238},
        {"full avg10=0.00 avg60=0.00 avg300=0.00 total=108\n"
         "some avg10=2.83 avg60=0.52 avg300=0.10 total=357103",
         357103},
        {"some avg10=0.00 avg60=0.00 avg300=0.00 total=18446744073709551615\n",
         18446744073709551615u},
        {"full avg10=0.00 avg60=0.00 avg300=0.00 total=108\n", {}},
        {"some avg10=0.00 avg60=0.00 avg300=0.00\n", {}},
        {"some avg10=0.00 avg60=0.00 avg300=0.00 total=x\n", {}},
        {"", {}},
    };
    for (const Row& row : totals) EXPECT_EQ(someStallTotalMicroseconds(row.text), row.total);

    struct Share {
        std::uint64_t stalled, elapsed;
        bool reached;
    };
    const PressureRule rule{150'000, 1'000'000};
    const std::vector<Share> shares = {
        {150'000, 1'000'000, true},
        {149'999, 1'000'000, false},
        {300'000, 2'000'000, true},
        {0, 1'000'000, false},
        {1, 0, false},
        {std::uint64_t{1} << 62, std::uint64_t{1} << 63, true},
    };
    for (const Share& s : shares) {
        EXPECT_EQ(stallReached(rule, s.stalled, s.elapsed), s.reached)
            << s.stalled << "/" << s.elapsed;
    }
}

// Where the kernel refuses triggers the stall total is read at intervals: a rise of the total
// that a trigger would have fired on wakes the waiter, a calm file does not.
TEST(PressureWatch, PollingWakesOnAStallAndNotOtherwise) {
    testing::TempFolder folder;
    const auto file = folder.write("memory", pressureText(1000));
    PressureWatch watch({file.string(), {150'000, 1'000'000}, false, 20ms});
    ASSERT_EQ(watch.mode(), PressureWatch::Mode::polling);
    EXPECT_FALSE(watch.wait(100ms));

    // Ten seconds of stall: more than any wait here can dilute below the rule's share.
    folder.write("memory", pressureText(10'001'000));
    EXPECT_TRUE(watch.wait(10s));
    EXPECT_FALSE(watch.wait(100ms));

    // A total that went backwards (a new file) or cannot be read is no stall.
    folder.write("memory", pressureText(5));
    EXPECT_FALSE(watch.wait(100ms));
    folder.write("memory", "garbage\n");
    EXPECT_FALSE(watch.wait(100ms));
}

// A caller that keeps the time itself reads the stall total when it likes: each check compares
// with the last one that could be read, however long ago that was. (Calm files and totals that
// go backwards are in the polling test above.)
TEST(PressureWatch, ACheckComparesWithTheCheckBefore) {
    testing::TempFolder folder;
    const auto file = folder.write("memory", pressureText(1000));
    PressureWatch watch({file.string(), {150'000, 1'000'000}, false, 24h});
    ASSERT_EQ(watch.mode(), PressureWatch::Mode::polling);
    struct Row {
        const char* what;
        std::string text;  // the file at the check
        bool rose;
    };
    const std::vector<Row> rows = {
        {"calm", pressureText(1000), false},
        {"ten seconds of stall", pressureText(10'001'000), true},
        {"an unreadable file", "garbage\n", false},
        {"a stall since the last readable check", pressureText(20'001'000), true},
    };
    for (const Row& row : rows) {
        folder.write("memory", row.text);
        EXPECT_EQ(watch.checkNow(), row.rose) << row.what;
    }
    PressureWatch missing({(folder.path() / "none").string(), {}, false, 24h});
    EXPECT_FALSE(missing.checkNow()) << "nothing to read";
}

TEST(PressureWatch, NothingToWatchAndStopping) {
    testing::TempFolder folder;
    PressureWatch missing({(folder.path() / "none").string(), {}, true, 20ms});
    EXPECT_EQ(missing.mode(), PressureWatch::Mode::unavailable);
    EXPECT_FALSE(missing.whyNoTrigger().empty());
    EXPECT_FALSE(missing.wait(10ms));

    // A FIFO named as the pressure file (the watchdog takes any path from its environment)
    // neither hangs the watch nor is taken for one.
    const std::string fifo = folder / "fifo";
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    EXPECT_EQ(PressureWatch({fifo, {}, false, 20ms}).mode(), PressureWatch::Mode::unavailable);

    const auto file = folder.write("memory", pressureText(0));
    PressureWatch watch({file.string(), {}, false, 20ms});
    bool rose = true;
    std::thread waiter([&] { rose = watch.wait(24h); });
    watch.stop();
    waiter.join();
    EXPECT_FALSE(rose);
    EXPECT_FALSE(watch.wait(24h)) << "a stopped watch never waits again";
}

// The kernel's own trigger, woken by real pressure: readers of a file four times larger than a
// small memory cgroup, so that every page they read waits on reclaim.
TEST(PressureWatch, ARealStallWakesTheKernelTrigger) {
    if (!std::filesystem::exists("/proc/pressure/memory")) {
        GTEST_SKIP() << "this kernel has no pressure-stall information (/proc/pressure/memory)";
    }
    PressureWatch watch;
    if (watch.mode() != PressureWatch::Mode::trigger) {
        GTEST_SKIP() << "the kernel accepts no pressure trigger here: " << watch.whyNoTrigger();
    }
    EXPECT_EQ(watch.rule().windowMicroseconds % 1'000'000, 0u);
    testing::MemoryPressure pressure;
    if (!pressure.start()) GTEST_SKIP() << "no real memory pressure here: " << pressure.whyNot();
    EXPECT_TRUE(watch.wait(60s)) << "a minute of thrashing in a 16 MiB cgroup never fired";
}

}  // namespace
}  // namespace tarnwick::procfs

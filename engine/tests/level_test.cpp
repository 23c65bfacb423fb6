#include <gtest/gtest.h>

#include "advise/level.h"
#include "common/size_text.h"

namespace tarnwick {
namespace {

struct Figures {
    std::optional<std::uint8_t> free_pct;
    std::optional<std::uint8_t> kernel_level;
    double swap_pct = 0.0;
    double load = 0.0;
    std::uint64_t ncpu = 8;
};

Snapshot figures_snapshot(const Figures& f) {
    Snapshot s;
    s.pressure_free_pct = f.free_pct;
    s.pressure_level = f.kernel_level;
    s.swap_pct = f.swap_pct;
    s.swap_total_mb = 8192;
    s.swap_used_mb = static_cast<std::uint64_t>(8192 * f.swap_pct / 100.0);
    s.load_1m = f.load;
    s.ncpu = f.ncpu;
    s.ram_total_mb = 16384;
    s.ram_used_mb = 8192;
    return s;
}

const std::string kCriticalPressure =
    "System memory pressure is critical (only 15% free). The kernel is aggressively reclaiming "
    "memory from "
    "running apps and things will start stalling.";

TEST(Level, LevelAndHeadlineRules) {
    struct Row {
        Figures f;
        Level level;
        std::string headline;
    };
    const Row rows[] = {
        {{35, {}, 10.0, 8.0}, Level::Warn, "Swap 10% full, memory getting tight"},
        {{35, {}, 0.0, 8.0}, Level::Warn, "Memory getting tight, only 35% free"},
        {{36, {}, 80.0, 8.0}, Level::Ok, "Memory healthy, swap 80%"},
        {{15, {}, 20.0, 8.0},
         Level::Critical,
         "Memory pressure critical (15% free), system will freeze soon"},
        {{15, {}, 90.0, 8.0}, Level::Critical, "Swap 90% full, system will freeze soon"},
        {{50, 2, 20.0, 3.0}, Level::Warn, "Load 3 on 8 cores: apps will start to lag"},
        {{80, 4, 0.0, 1.0}, Level::Critical, "Load 1 on 8 cores: your Mac is stalling"},
        {{50, 2, 90.0, 8.0}, Level::Warn, "Your Mac is coping, 7.2 GB is parked on disk"},
        {{{}, {}, 0.0, 80.0}, Level::Critical, "Load 80 on 8 cores: your Mac is stalling"},
        {{{}, {}, 0.0, 32.0}, Level::Warn, "Load 32 on 8 cores: apps will start to lag"},
        {{{}, {}, 86.0, 1.0}, Level::Warn, "Swap 86% full, memory getting tight"},
        {{20, 2, 90.0, 1.0}, Level::Warn, "Memory is getting tight, 20% free"},
        {{30, {}, 90.0, 1.0}, Level::Critical, "Swap 90% full, system will freeze soon"},
        {{30, 1, 50.0, 1.0}, Level::Warn, "Swap 50% full, memory getting tight"},
        {{14, 1, 10.0, 1.0},
         Level::Critical,
         "Memory pressure critical (14% free), system will freeze soon"},
        {{60, 1, 85.0, 1.0}, Level::Warn, "Your Mac is coping, 6.8 GB is parked on disk"},
        {{60, 1, 84.9, 1.0}, Level::Ok, "Memory healthy, swap 85%"},
        {{{}, {}, 2.5, 1.0}, Level::Ok, "Memory healthy, swap 2%"},  // ties round to even
    };
    const Thresholds t;
    for (const auto& r : rows) {
        const Snapshot s = figures_snapshot(r.f);
        const Level level = judge_level(s, t);
        EXPECT_EQ(level, r.level) << r.headline;
        EXPECT_EQ(headline(s, t, level), r.headline);
    }
}

TEST(Level, ReasonsInOrder) {
    const Thresholds t;
    Snapshot s = figures_snapshot({15, {}, 90.0, 40.0, 8});
    s.swap_used_mb = 7373;
    s.compressed_mb = 4096;
    s.pageins = 500001;
    s.browser_tabs = {{"Google Chrome", {}, 15}, {"Safari", {}, 40}, {"Arc", {}, 14}};
    ProcInfo chrome;
    chrome.name = "Google Chrome Helper (Renderer)";
    chrome.mb = 300;
    ProcInfo chrome2 = chrome;
    chrome2.name = "google chrome";
    s.processes = {chrome, chrome2};
    ASSERT_EQ(judge_level(s, t), Level::Critical);
    const std::vector<std::string> expected = {
        "Swap is nearly full (7.2 GB of 8.0 GB). When it fills, macOS throws \"your system has run "
        "out of "
        "application memory\" and freezes.",
        "Google Chrome has 15 open tabs using ~600 MB. Close unused tabs before quitting the whole "
        "browser.",
        kCriticalPressure,
        "Load average is 40 on 8 cores (5 per core): that many threads are queued for CPU or "
        "blocked on memory, "
        "which is what a hang feels like.",
        "The memory compressor holds 4.0 GB of RAM, so the kernel spends CPU squeezing pages "
        "instead of running "
        "apps.",
        "Heavy page-in activity means the system is constantly shuffling memory to disk "
        "(thrashing), which is why "
        "it feels slow.",
    };
    EXPECT_EQ(reasons(s, t, Level::Critical), expected);
    EXPECT_TRUE(reasons(s, t, Level::Ok).empty());
}

TEST(Level, SingleReasonRules) {
    const Thresholds t;
    struct Row {
        const char* what;
        Snapshot s;
        std::vector<std::string> reasons;
    };
    Snapshot elevated = figures_snapshot({30, {}, 10.0, 1.0});
    Snapshot filling = figures_snapshot({{}, {}, 80.0, 32.0});
    filling.swap_used_mb = 6553;
    filling.load_1m = 1.0;
    Snapshot compressor_below = figures_snapshot({{}, {}, 0.0, 32.0});
    compressor_below.compressed_mb = 4095;
    Snapshot ram_alone = figures_snapshot({{}, 2, 0.0, 1.0});
    ram_alone.ram_used_mb = 14746;  // 90.0 %
    Snapshot ram_with_other = ram_alone;
    ram_with_other.pageins = 600000;
    Snapshot ram_below = ram_alone;
    ram_below.ram_used_mb = 14745;
    Snapshot no_swap = figures_snapshot({{}, 2, 80.0, 1.0});
    no_swap.swap_total_mb = 0;
    const std::string load_reason =
        "Load average is 32 on 8 cores (4 per core): that many threads are queued for CPU or "
        "blocked on memory, "
        "which is what a hang feels like.";
    const std::vector<Row> rows = {
        {"elevated pressure",
         elevated,
         {"System memory pressure is elevated (only 30% free). There's not much headroom left "
          "before macOS starts "
          "leaning on swap harder."}},
        {"swap filling up (level from the kernel)",
         [&] {
             auto s = filling;
             s.pressure_level = 2;
             return s;
         }(),
         {"Swap is filling up (6.4 GB of 8.0 GB). When it fills, macOS throws \"your system has "
          "run out of "
          "application memory\" and freezes."}},
        {"load of exactly 4 per core", compressor_below, {load_reason}},
        {"RAM alone",
         ram_alone,
         {"RAM is at 90% (14746 MB of 16384 MB) with almost nothing left to give running apps."}},
        {"RAM with another reason",
         ram_with_other,
         {"Heavy page-in activity means the system is constantly shuffling memory to disk "
          "(thrashing), which is "
          "why it feels slow."}},
        {"RAM below 90%", ram_below, {}},
        {"no swap configured", no_swap, {}},
    };
    for (const auto& r : rows) {
        const Level level = judge_level(r.s, t);
        ASSERT_NE(level, Level::Ok) << r.what;
        EXPECT_EQ(reasons(r.s, t, level), r.reasons) << r.what;
    }
}

TEST(Level, TabReasonNeedsManyTabsAndEnoughMemory) {
    const Thresholds t;
    Snapshot s = figures_snapshot({{}, 2, 0.0, 1.0});
    ProcInfo brave;
    brave.name = "Brave Browser Helper";
    brave.mb = 499;
    s.processes = {brave};
    s.browser_tabs = {{"Brave Browser", {}, 30}};
    EXPECT_TRUE(reasons(s, t, Level::Warn).empty());  // 499 MB
    s.processes[0].mb = 2048;
    EXPECT_EQ(reasons(s, t, Level::Warn),
              std::vector<std::string>{"Brave Browser has 30 open tabs using ~2.0 GB. Close unused "
                                       "tabs before quitting the whole browser."});
}

TEST(SizeText, MegabytesAndGigabytes) {
    struct Row {
        std::uint64_t mb;
        const char* text;
    };
    const Row rows[] = {{0, "0 MB"},      {812, "812 MB"},    {1023, "1023 MB"},
                        {1024, "1.0 GB"}, {1536, "1.5 GB"},   {1587, "1.5 GB"},
                        {1588, "1.6 GB"}, {10291, "10.0 GB"}, {1126, "1.1 GB"}};
    for (const auto& r : rows) EXPECT_EQ(size_text(r.mb), r.text) << r.mb;
    EXPECT_EQ(fixed_text(0.5, 0), "0");
    EXPECT_EQ(fixed_text(1.5, 0), "2");
    EXPECT_EQ(fixed_text(0.25, 1), "0.2");
}

TEST(Level, Names) {
    EXPECT_STREQ(level_name(Level::Warn), "Warn");
    EXPECT_STREQ(level_report_name(Level::Critical), "CRITICAL");
    EXPECT_STREQ(level_report_name(Level::Ok), "OK");
}

}  // namespace
}  // namespace tarnwick

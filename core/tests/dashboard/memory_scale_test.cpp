/*
 * Checks the ruler under the memory bar and the sentence above it. One scale spans RAM plus swap;
 * the ticks are laid out on it and the RAM end carries its own label.
 */
#include <gtest/gtest.h>

#include "dashboard/memory_scale.h"

namespace tarnwick {
namespace {

std::vector<std::string> labels(const std::vector<RulerTick>& ticks) {
    std::vector<std::string> out;
    for (const auto& t : ticks) out.push_back(t.label);
    return out;
}

TEST(MemoryScale, RulerTicksEvery4GBBesideTheRamEnd) {
    struct Row {
        double ram, swap;
        std::vector<std::string> labels;
        std::string ramLabel;
    };
    // Ticks fall every 4096 MB up to and including the end of the scale, except where the RAM
    // label stands. With 8192 + 12288 = 20480 MB, 8 is left out and 20 is kept. With no RAM even 0
    // coincides with the RAM end, so no tick remains.
    const std::vector<Row> rows = {
        {16384, 3072, {"0", "4", "8", "12"}, "16.0 GB RAM"},
        {16384, 0, {"0", "4", "8", "12"}, "16.0 GB RAM"},
        {8192, 12288, {"0", "4", "12", "16", "20"}, "8.0 GB RAM"},
        {7800, 0, {"0", "4"}, "7.6 GB RAM"},
        {2048, 0, {"0"}, "2.0 GB RAM"},
        {0, 0, {}, "0.0 GB RAM"},
    };
    for (const auto& row : rows) {
        EngineSnapshot s;
        s.ram_total_mb = row.ram;
        s.swap_used_mb = row.swap;
        const double scale = MemoryScale::scaleMB(s);
        EXPECT_EQ(labels(MemoryScale::ticks(row.ram, scale)), row.labels) << row.ram;
        EXPECT_EQ(MemoryScale::ramLabel(row.ram), row.ramLabel);
    }
    EXPECT_EQ(MemoryScale::ticks(16384, 19456)[2].mb, 8192);
    EngineSnapshot empty;
    // Positions are divided by the scale, so an empty snapshot gets 1 instead of 0.
    EXPECT_EQ(MemoryScale::scaleMB(empty), 1) << "never a zero scale";
}

TEST(MemoryScale, HeaderSentenceSwitchesAtHalfAGigabyteOnDisk) {
    struct Row {
        double used, total, swap;
        PlatformWords words;
        std::string sentence;
    };
    // From 512 MB of swap on, the figure is RAM plus swap: (12288 + 512) / 1024 = 12.5 GB. At 511
    // swap goes unmentioned.
    const std::vector<Row> rows = {
        {12288, 16384, 511, kLinuxWords, "Using 12.0 of 16.0 GB."},
        {12288, 16384, 512, kLinuxWords,
         "Holding 12.5 GB on a 16.0 GB computer. 0.5 GB of it waits on the disk."},
        {12288, 16384, 512, kMacOSWords,
         "Holding 12.5 GB on a 16.0 GB Mac. 0.5 GB of it waits on the disk."},
        {0, 0, 0, kLinuxWords, "Using 0.0 of 0.0 GB."},
    };
    for (const auto& row : rows) {
        EngineSnapshot s;
        s.ram_used_mb = row.used;
        s.ram_total_mb = row.total;
        s.swap_used_mb = row.swap;
        EXPECT_EQ(MemoryScale::headerSentence(s, row.words), row.sentence);
    }
}

}  // namespace
}  // namespace tarnwick

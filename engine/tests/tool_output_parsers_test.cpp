#include <gtest/gtest.h>

#include "common/text_scan.h"
#include "platform/darwin/memory_tool_parsers.h"
#include "platform/darwin/process_tool_parsers.h"

namespace tarnwick {
namespace {

TEST(ToolOutput, MemoryPressureFreePercentage) {
    struct Row {
        const char* output;
        std::optional<std::uint8_t> pct;
    };
    const Row rows[] = {
        {"The system has 17179869184 (1048576 pages with a page size of 16384).\n"
         "System-wide memory free percentage: 7%\n",
         7},
        {"System-wide memory free percentage: 300%\nSystem-wide memory free percentage: 42%\n", 42},
        {"System-wide memory free percentage: +9%\r\n", 9},
        {"  System-wide memory free percentage: 7%\n", std::nullopt},  // leading blanks
        {"System-wide memory free percentage: 7 %\n", std::nullopt},
        {"System-wide memory free percentage: 7\n", std::nullopt},
        {"System-wide memory free percentage: -1%\n", std::nullopt},
        {"System-wide memory free percentage: 256%\n", std::nullopt},
        {"System-wide memory free percentage: 255%", 255},
        {"", std::nullopt},
        {"garbage\x01\x02", std::nullopt},
    };
    for (const auto& r : rows)
        EXPECT_EQ(parse_memory_pressure_free_pct(r.output), r.pct) << r.output;
}

TEST(ToolOutput, VmStatCompressor) {
    struct Row {
        const char* output;
        std::optional<std::uint64_t> mb;
    };
    const Row rows[] = {
        {"Mach Virtual Memory Statistics: (page size of 16384 bytes)\n"
         "Pages free:                               12345.\n"
         "Pages occupied by compressor:            262144.\n",
         4096},
        {"Mach Virtual Memory Statistics: (page size of 4096 bytes)\nPages occupied by compressor: "
         "256..\n",
         1},
        {"Mach Virtual Memory Statistics:\nPages occupied by compressor: 262144.\n", std::nullopt},
        {"(page size of bytes)\nPages occupied by compressor: 1.\n", std::nullopt},
        {"(page size of 16384 bytes)\nPages free: 1.\n", std::nullopt},
        {"(page size of 16384 bytes)\nPages occupied by compressor: lots.\n", std::nullopt},
        // The page-size line itself may also be the compressor line's source of nothing.
        {"", std::nullopt},
        {"(page size of 18446744073709551615 bytes)\nPages occupied by compressor: 2.\n",
         18446744073709551615ull >> 20},  // saturates instead of wrapping
    };
    for (const auto& r : rows) EXPECT_EQ(parse_vm_stat_compressed_mb(r.output), r.mb) << r.output;
}

TEST(ToolOutput, SysctlNumbers) {
    EXPECT_EQ(parse_sysctl_u8("4\n"), std::optional<std::uint8_t>(4));
    EXPECT_EQ(parse_sysctl_u8("  2  "), std::optional<std::uint8_t>(2));
    EXPECT_EQ(parse_sysctl_u8("256\n"), std::nullopt);
    EXPECT_EQ(parse_sysctl_u8("four"), std::nullopt);
    EXPECT_EQ(parse_sysctl_u64("123456789012\n"), std::optional<std::uint64_t>(123456789012ull));
    EXPECT_EQ(parse_sysctl_u64(""), std::nullopt);
    EXPECT_EQ(parse_sysctl_u64("1 2"), std::nullopt);
}

TEST(ToolOutput, LaunchctlRunningJobs) {
    const char* output =
        "PID\tStatus\tLabel\n"
        "-\t0\tcom.apple.idle\n"
        "412\t0\tcom.apple.Finder\n"
        "  77\t-9\tcom.example.agent\n"
        "abc\t0\tbroken\n"
        "\n"
        "99999999999\t0\ttoo.big\n"
        "512";
    const auto pids = parse_launchctl_pids(output);
    EXPECT_EQ(pids, (std::unordered_set<std::int32_t>{412, 77, 512}));
    // The first line is the header even when it looks like a job.
    EXPECT_TRUE(parse_launchctl_pids("1\t0\tx\n").empty());
    EXPECT_TRUE(parse_launchctl_pids("").empty());
}

TEST(ToolOutput, PsCpuTimes) {
    struct Row {
        const char* word;
        std::optional<std::uint64_t> secs;
    };
    const Row rows[] = {
        {"1-02:03:04.50", 86400 + 2 * 3600 + 3 * 60 + 4},
        {"75:10.00", 4510},
        {"10:75:00.00", std::nullopt},  // three pieces: minutes at most 59
        {"0:00.99", 0},
        {"0:60.00", std::nullopt},
        {"1:2:3:4", std::nullopt},
        {"12", std::nullopt},
        {"x-01:00", std::nullopt},
        {"-01:00", std::nullopt},
        {"1:", std::nullopt},
        {"213503982334602-00:00:00", std::nullopt},  // overflows
    };
    for (const auto& r : rows) EXPECT_EQ(parse_ps_cpu_time(r.word), r.secs) << r.word;

    const auto times =
        parse_ps_cpu_times("  1   0:01.20\n 52 1-00:00:00\nfoo 0:01\n 7 bad\n 8\n 9 10:75:00.00\n");
    EXPECT_EQ(times, (std::unordered_map<std::int32_t, std::uint64_t>{{1, 1}, {52, 86400}}));
}

TEST(ToolOutput, StrictDecimals) {
    EXPECT_EQ(parse_u8("+7"), std::optional<std::uint8_t>(7));
    EXPECT_EQ(parse_u8("+"), std::nullopt);
    EXPECT_EQ(parse_u8("-0"), std::nullopt);
    EXPECT_EQ(parse_u8(" 7"), std::nullopt);
    EXPECT_EQ(parse_i32("-2147483648"), std::optional<std::int32_t>(INT32_MIN));
    EXPECT_EQ(parse_i32("2147483648"), std::nullopt);
    EXPECT_EQ(parse_u64("18446744073709551616"), std::nullopt);
    EXPECT_EQ(output_lines("a\r\nb\n\nc"), (std::vector<std::string_view>{"a", "b", "", "c"}));
}

}  // namespace
}  // namespace tarnwick

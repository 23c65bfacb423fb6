#include <gtest/gtest.h>

#include <map>

#include "platform/linux/linux_memory.h"
#include "platform/linux/linux_processes.h"
#include "testing/stat_text.h"
#include "testing/temp_folder.h"

#include <unistd.h>

namespace tarnwick {
namespace {

TEST(LinuxMemory, Parsers) {
    const auto m = parse_meminfo(
        "MemTotal:       16384000 kB\nMemFree: 1 kB\nMemAvailable:    4096000 kB\nSwapTotal:  2048 "
        "kB\n"
        "SwapFree:  1024 kB\nZswap:  512 kB\nZswapped: 2048 kB\n");
    EXPECT_EQ(m.mem_total, std::optional<std::uint64_t>(16384000));
    EXPECT_EQ(m.mem_available, std::optional<std::uint64_t>(4096000));
    EXPECT_EQ(m.swap_total, std::optional<std::uint64_t>(2048));
    EXPECT_EQ(m.swap_free, std::optional<std::uint64_t>(1024));
    EXPECT_EQ(m.zswap, std::optional<std::uint64_t>(512));
    EXPECT_FALSE(parse_meminfo("MemTotal: lots kB\n").mem_total.has_value());

    const auto psi = parse_memory_psi(
        "some avg10=12.50 avg60=1.00 avg300=0.00 total=1\nfull avg10=3.25 avg60=0.00 avg300=0.00 "
        "total=0\n");
    ASSERT_TRUE(psi.has_value());
    EXPECT_DOUBLE_EQ(psi->some_avg10, 12.5);
    EXPECT_DOUBLE_EQ(psi->full_avg10, 3.25);
    EXPECT_FALSE(parse_memory_psi("garbage").has_value());

    EXPECT_EQ(parse_vmstat_pgmajfault("pgfault 99\npgmajfault 1234\npgrefill 5\n"),
              std::optional<std::uint64_t>(1234));
    EXPECT_EQ(parse_vmstat_pgmajfault("pgfault 99\n"), std::nullopt);
    EXPECT_EQ(parse_zram_mm_stat("  4096  1024  8192 0 8192 0 0 0 0\n"),
              std::optional<std::uint64_t>(8192));
    EXPECT_EQ(parse_zram_mm_stat("1 2\n"), std::nullopt);
}

TEST(LinuxMemory, PressureLevelFromPsi) {
    struct Row {
        double some, full;
        std::uint64_t available_kb, total_kb;
        std::uint8_t level;
    };
    const Row rows[] = {
        {0.0, 0.0, 100, 1000, 1},
        {10.0, 0.0, 100, 1000, 2},
        {9.99, 0.0, 100, 1000, 1},
        {50.0, 10.0, 100, 1000, 4},
        {50.0, 30.0, 500, 1000, 1},  // half of RAM available: always
                                     // normal
        {50.0, 30.0, 499, 1000, 4},
    };
    for (const auto& r : rows) {
        EXPECT_EQ(pressure_level_from_psi({r.some, r.full}, r.available_kb, r.total_kb), r.level)
            << r.some << " " << r.full << " " << r.available_kb;
    }
}

TEST(LinuxMemory, ReadsAFixtureTree) {
    testing::TempFolder root;
    root.write("proc/meminfo",
               "MemTotal: 8388608 kB\nMemAvailable: 2097152 kB\nSwapTotal: 1048576 kB\nSwapFree: "
               "786432 kB\n");
    root.write(
        "proc/pressure/memory",
        "some avg10=20.00 avg60=0 avg300=0 total=0\nfull avg10=1.00 avg60=0 avg300=0 total=0\n");
    root.write("proc/vmstat", "pgmajfault 777\n");
    root.write("sys/block/zram0/mm_stat", "0 0 1048576 0 0 0 0 0 0\n");
    root.write("sys/block/zram1/mm_stat", "0 0 2097152 0 0 0 0 0 0\n");
    root.write("sys/block/vda/size", "1\n");
    const MemoryFacts f =
        read_linux_memory((root.path() / "proc").string(), (root.path() / "sys").string());
    EXPECT_EQ(f.ram_total_bytes, 8ull << 30);
    EXPECT_EQ(f.ram_used_bytes, 6ull << 30);
    EXPECT_EQ(f.swap_total_bytes, 1ull << 30);
    EXPECT_EQ(f.swap_used_bytes, 256ull << 20);
    EXPECT_EQ(f.pressure_free_pct, std::optional<std::uint8_t>(25));
    EXPECT_EQ(f.pressure_level, std::optional<std::uint8_t>(2));
    EXPECT_EQ(f.compressed_bytes, std::optional<std::uint64_t>(3ull << 20));
    EXPECT_EQ(f.pageins, std::optional<std::uint64_t>(777));
    EXPECT_GE(f.ncpu, 1u);

    // Nothing readable: every figure absent or zero, and no failure.
    testing::TempFolder empty;
    const MemoryFacts none =
        read_linux_memory((empty.path() / "proc").string(), (empty.path() / "sys").string());
    EXPECT_EQ(none.ram_total_bytes, 0u);
    EXPECT_FALSE(none.pressure_free_pct.has_value());
    EXPECT_FALSE(none.pressure_level.has_value());
    EXPECT_FALSE(none.compressed_bytes.has_value());
    EXPECT_FALSE(none.pageins.has_value());
}

TEST(LinuxProcesses, FootprintSources) {
    // The status footprint is read by the shared reader (procfs/tests/proc_status_test.cpp).
    EXPECT_EQ(parse_statm_anon("5000 900 300 10 0 700 0\n", 4096),
              std::optional<std::uint64_t>(600ull * 4096));
    EXPECT_EQ(parse_statm_anon("0 0 0 0 0 0 0\n", 4096), std::optional<std::uint64_t>(0));
    EXPECT_EQ(parse_statm_anon("5000\n", 4096), std::nullopt);
}

TEST(LinuxProcesses, ArgumentVectors) {
    using V = std::vector<std::string>;
    struct Row {
        std::string raw;
        V argv;
    };
    const Row rows[] = {
        {std::string("/bin/sleep\0"
                     "100\0",
                     15),
         V{"/bin/sleep", "100"}},
        {std::string("a\0\0b\0", 5), V{"a", "", "b"}},
        {"", V{}},
        // Rewritten into one string (setproctitle): split at spaces.
        {std::string("/opt/google/chrome/chrome --type=renderer --lang=en\0", 52),
         V{"/opt/google/chrome/chrome", "--type=renderer", "--lang=en"}},
        {"postgres: checkpointer ", V{"postgres:", "checkpointer", ""}},
        {std::string("/path with space\0arg\0", 21), V{"/path with space", "arg"}},
    };
    for (const auto& r : rows) EXPECT_EQ(split_cmdline(r.raw), r.argv) << r.raw;

    // The reusing form gives the same vectors whatever was in it before.
    V reused = {"old", "stuff", "here", "more"};
    split_cmdline(std::string("x\0y\0", 4), reused);
    EXPECT_EQ(reused, (V{"x", "y"}));
}

TEST(LinuxProcesses, Names) {
    using V = std::vector<std::string>;
    EXPECT_EQ(widened_name("pellmark-long-p", V{"/usr/bin/pellmark-long-process"}),
              "pellmark-long-process");
    EXPECT_EQ(widened_name("pellmark-long-p", V{"other"}), "pellmark-long-p");
    EXPECT_EQ(widened_name("short", V{"/usr/bin/shorter-name"}), "short");  // not a truncation
    EXPECT_EQ(widened_name("Isolated Web Co", V{"/usr/lib/firefox/firefox"}), "Isolated Web Co");
    EXPECT_EQ(widened_name("kworker/0:0-eve", V{}), "kworker/0:0-eve");
    EXPECT_EQ(exe_name("Isolated Web Co", V{"/usr/lib/firefox/firefox", "-contentproc"}),
              "firefox");
    EXPECT_EQ(exe_name("kthreadd", V{}), "kthreadd");
    EXPECT_EQ(exe_name("x", V{"/odd/"}), "x");
}

// A /proc-shaped fixture: pid 1, a user service manager with an adopted service and an adopted
// leftover, a truncated name, a vanished entry and a kernel thread.
TEST(LinuxProcesses, ReadsAFixtureTree) {
    testing::TempFolder root;
    const auto stat = [](int pid, const std::string& comm, int ppid, int utime, int start,
                         int rss) {
        return testing::statText({.pid = pid,
                                  .comm = comm,
                                  .ppid = ppid,
                                  .utimeTicks = static_cast<std::uint64_t>(utime),
                                  .startTicks = static_cast<std::uint64_t>(start),
                                  .rssPages = rss});
    };
    const long hz = ::sysconf(_SC_CLK_TCK);
    root.write("proc/uptime", "1000.50 10.00\n");
    root.write("proc/meminfo", "MemTotal: 1000 kB\nSwapTotal: 0 kB\nSwapFree: 0 kB\n");
    root.write("proc/1/stat", stat(1, "init", 0, 0, 0, 10));
    root.write("proc/1/cmdline", std::string("/sbin/init\0", 11));
    root.write("proc/1/statm", "100 10 5 0 0 0 0\n");
    root.write("proc/300/stat", stat(300, "systemd", 1, 0, 0, 10));
    root.write("proc/300/cmdline", std::string("/lib/systemd/systemd\0--user\0", 28));
    root.write("proc/300/statm", "100 20 5 0 0 0 0\n");
    root.write("proc/300/cgroup", "0::/user.slice/user-1000.slice/user@1000.service/init.scope\n");
    root.write("proc/410/stat", stat(410, "pipewire", 300, 5 * static_cast<int>(hz),
                                     100 * static_cast<int>(hz), 10));
    root.write("proc/410/cmdline", std::string("/usr/bin/pipewire\0", 18));
    root.write("proc/410/statm", "100 300 44 0 0 0 0\n");
    root.write("proc/410/cgroup",
               "0::/user.slice/user-1000.slice/user@1000.service/session.slice/pipewire.service\n");
    root.write("proc/420/stat", stat(420, "pellmark-long-p", 300, 0, 0, 10));
    root.write("proc/420/cmdline", std::string("/tmp/pellmark-long-process\0--x\0", 31));
    root.write("proc/420/statm", "100 50 10 0 0 0 0\n");
    root.write("proc/420/cgroup",
               "0::/user.slice/user-1000.slice/user@1000.service/app.slice/term-1.scope\n");
    root.write("proc/500/stat", stat(500, "bash", 420, 0, 0, 10));
    root.write("proc/500/cmdline", std::string("bash\0", 5));  // no statm: resident size instead
    root.write("proc/600/stat", stat(600, "kthreadd", 0, 0, 0, 0));
    root.write("proc/600/statm", "0 0 0 0 0 0 0\n");
    root.write("proc/700/cmdline", std::string("gone\0", 5));  // vanished: no stat
    root.write("proc/self/stat", "not a pid folder\n");

    std::map<std::int32_t, ProbedProcess> seen;
    std::vector<std::int32_t> order;
    read_linux_processes((root.path() / "proc").string(), [&](ProbedProcess& p) {
        order.push_back(p.pid);
        seen[p.pid] = p;
    });
    EXPECT_EQ(order, (std::vector<std::int32_t>{1, 300, 410, 420, 500, 600}));
    const long page = ::sysconf(_SC_PAGESIZE);

    EXPECT_TRUE(seen[300].adopted);
    EXPECT_TRUE(seen[300].in_launchd);  // the user's manager, in its init.scope
    EXPECT_TRUE(seen[410].adopted);
    EXPECT_TRUE(seen[410].in_launchd);
    EXPECT_EQ(seen[410].memory_bytes, static_cast<std::uint64_t>(256 * page));
    EXPECT_EQ(seen[410].cpu_secs, 5u);
    EXPECT_EQ(seen[410].run_secs, 900u);
    EXPECT_EQ(seen[410].name, "pipewire");
    EXPECT_EQ(seen[410].exe, "pipewire");
    EXPECT_TRUE(seen[420].adopted);
    EXPECT_FALSE(seen[420].in_launchd);
    EXPECT_EQ(seen[420].name, "pellmark-long-process");
    EXPECT_EQ(seen[420].argv, (std::vector<std::string>{"/tmp/pellmark-long-process", "--x"}));
    EXPECT_FALSE(seen[500].adopted);
    EXPECT_EQ(seen[500].memory_bytes, static_cast<std::uint64_t>(10 * page));
    EXPECT_FALSE(seen[1].adopted);
    EXPECT_EQ(seen[1].ppid, 0);
    EXPECT_TRUE(seen[600].argv.empty());
    EXPECT_EQ(seen[600].exe, "kthreadd");
    EXPECT_EQ(seen[600].memory_bytes, 0u);

    // With swap in use the footprint comes from status: RssAnon + VmSwap.
    root.write("proc/meminfo", "MemTotal: 1000 kB\nSwapTotal: 100 kB\nSwapFree: 50 kB\n");
    root.write("proc/410/status", "Name:\tpipewire\nRssAnon:\t 1000 kB\nVmSwap:\t 24 kB\n");
    seen.clear();
    read_linux_processes((root.path() / "proc").string(),
                         [&](ProbedProcess& p) { seen[p.pid] = p; });
    EXPECT_EQ(seen[410].memory_bytes, 1024u << 10);
    EXPECT_EQ(seen[420].memory_bytes,
              static_cast<std::uint64_t>(10 * page));  // no status: resident size

    // A missing /proc lists nothing.
    int calls = 0;
    read_linux_processes((root.path() / "nowhere").string(), [&](ProbedProcess&) { ++calls; });
    EXPECT_EQ(calls, 0);
}

}  // namespace
}  // namespace tarnwick

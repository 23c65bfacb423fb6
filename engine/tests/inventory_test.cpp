#include <gtest/gtest.h>

#include "collect/inventory.h"
#include "collect/snapshot.h"
#include "platform/fake/fake_system_probe.h"

namespace tarnwick {
namespace {

ProbedProcess facts(std::int32_t pid, std::uint64_t mb, std::string name = "proc") {
    ProbedProcess f;
    f.pid = pid;
    f.ppid = 1;
    f.name = std::move(name);
    f.memory_bytes = mb << 20;
    return f;
}

TEST(Inventory, HeaviestFirstAndStable) {
    FakeSystemProbe probe;
    probe.processes = {facts(1, 300), facts(2, 10), facts(3, 300), facts(4, 301), facts(5, 0)};
    probe.processes[1].memory_bytes = (10ull << 20) + (1 << 20) - 1;  // rounds down to 10
    const auto list = take_inventory(probe);
    std::vector<std::int32_t> order;
    for (const auto& p : list) order.push_back(p.pid);
    EXPECT_EQ(order, (std::vector<std::int32_t>{4, 1, 3, 2, 5}));
    EXPECT_EQ(list[3].mb, 10u);
}

TEST(Inventory, FactsBecomeProcInfo) {
    ProbedProcess f = facts(42, 64, "Web\xFF");
    f.ppid = 7;
    f.exe = "chrome";
    f.argv = {"/opt/chrome/chrome", "--type=renderer", "--extension-process",
              "--user-data-dir=/tmp/a"};
    f.run_secs = 3600;
    f.cpu_secs = 12;
    f.in_launchd = true;
    f.adopted = true;
    const ProcInfo p = to_proc_info(f);
    EXPECT_EQ(p.name, "Web\xEF\xBF\xBD");
    EXPECT_EQ(p.exe, "chrome");
    EXPECT_EQ(p.cmd,
              "/opt/chrome/chrome --type=renderer --extension-process --user-data-dir=/tmp/a");
    EXPECT_EQ(p.mb, 64u);
    EXPECT_EQ(p.pid, 42);
    EXPECT_EQ(p.ppid, 7);
    EXPECT_EQ(p.run_secs, 3600u);
    EXPECT_EQ(p.cpu_secs, 12u);
    EXPECT_TRUE(p.in_launchd);
    EXPECT_TRUE(p.adopted);
    EXPECT_TRUE(p.renderer_arg);
    EXPECT_TRUE(p.extension_arg);

    // The flags are read from the whole vector, also past the 200-character cap.
    ProbedProcess longer = facts(43, 1);
    longer.argv = {"/opt/chrome/chrome", std::string(400, 'x'), "--type=renderer"};
    const ProcInfo q = to_proc_info(longer);
    EXPECT_TRUE(q.renderer_arg);
    EXPECT_FALSE(q.extension_arg);
    EXPECT_EQ(q.cmd.find("--type=renderer"), std::string::npos);
    EXPECT_TRUE(to_proc_info(facts(44, 1)).cmd.empty());
}

TEST(Snapshot, FiguresFromFacts) {
    FakeSystemProbe probe;
    probe.memory.ram_total_bytes = 16ull << 30;
    probe.memory.ram_used_bytes = (9ull << 30) + 12345;
    probe.memory.swap_total_bytes = 4ull << 30;
    probe.memory.swap_used_bytes = 1ull << 30;
    probe.memory.compressed_bytes = 300ull << 20;
    probe.memory.pressure_free_pct = 44;
    probe.memory.load_1m = 1.25;
    probe.memory.ncpu = 0;  // never reported as less than one
    probe.processes = {facts(9, 5, "a"), facts(8, 50, "b")};
    const auto snap = take_snapshot(probe);
    ASSERT_TRUE(snap.ok());
    const Snapshot& s = snap.value();
    EXPECT_EQ(s.ram_total_mb, 16384u);
    EXPECT_EQ(s.ram_used_mb, 9216u);
    EXPECT_EQ(s.swap_total_mb, 4096u);
    EXPECT_EQ(s.swap_used_mb, 1024u);
    EXPECT_DOUBLE_EQ(s.swap_pct, 25.0);
    EXPECT_EQ(s.compressed_mb, std::optional<std::uint64_t>(300));
    EXPECT_EQ(s.pressure_free_pct, std::optional<std::uint8_t>(44));
    EXPECT_FALSE(s.pressure_level.has_value());
    EXPECT_FALSE(s.pageins.has_value());
    EXPECT_EQ(s.ncpu, 1u);
    EXPECT_EQ(s.process_names, (std::vector<std::string>{"b", "a"}));
    EXPECT_TRUE(s.browser_tabs.empty());
}

TEST(Snapshot, NoSwapAndOddLoads) {
    struct Row {
        double load;
        double expected;
    };
    const Row rows[] = {{0.5, 0.5},
                        {-1.0, 0.0},
                        {std::numeric_limits<double>::quiet_NaN(), 0.0},
                        {std::numeric_limits<double>::infinity(), 0.0}};
    for (const auto& r : rows) {
        MemoryFacts m;
        m.load_1m = r.load;
        Snapshot s;
        apply_memory_facts(m, s);
        EXPECT_EQ(s.load_1m, r.expected);
        EXPECT_EQ(s.swap_pct, 0.0);
        EXPECT_EQ(s.swap_total_mb, 0u);
        EXPECT_FALSE(s.compressed_mb.has_value());
    }
}

}  // namespace
}  // namespace tarnwick

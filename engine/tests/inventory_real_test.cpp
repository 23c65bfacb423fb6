#include <gtest/gtest.h>

#include "collect/inventory.h"
#include "collect/snapshot.h"
#include "platform/platform.h"
#include "testing/helper_processes.h"

namespace tarnwick {
namespace {

namespace fs = std::filesystem;

const ProcInfo* find_pid(const std::vector<ProcInfo>& list, std::int32_t pid) {
    for (const auto& p : list) {
        if (p.pid == pid) return &p;
    }
    return nullptr;
}

std::vector<ProcInfo> inventory_now() {
    auto probe = make_system_probe();
    return take_inventory(*probe);
}

TEST(InventoryOnThisMachine, LongCommandLineKeepsHeadlessFlag) {
    const std::string pad(300, 'p');
    testing::HelperProcesses helpers(testing::Orphans::goToTheSystem);
    const auto helper =
        helpers.startAs(PELLMARK_TEST_HELPER, {"/opt/browser/chrome", pad, "--headless"});
    const auto list = inventory_now();
    const ProcInfo* p = find_pid(list, helper.pid());
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(p->cmd, "/opt/browser/chrome " + std::string(177, 'p') + "... --headless");
    EXPECT_EQ(p->exe, "chrome");
    EXPECT_EQ(p->ppid, static_cast<std::int32_t>(::getpid()));
    EXPECT_FALSE(p->adopted);
}

TEST(InventoryOnThisMachine, SecretsInArgumentsAreRedacted) {
    testing::HelperProcesses helpers(testing::Orphans::goToTheSystem);
    const auto helper = helpers.startAs(
        PELLMARK_TEST_HELPER,
        {"worker", "--db", "postgres://app:hunter2secret@db.internal:5432/main", "bad\xFF"});
    const auto list = inventory_now();
    const ProcInfo* p = find_pid(list, helper.pid());
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(p->cmd, "worker --db postgres://app:***@db.internal:5432/main bad\xEF\xBF\xBD");
}

TEST(InventoryOnThisMachine, NamesFootprintAndFlags) {
    testing::TempFolder dir;
    const auto long_name = dir.path() / "pellmark-long-process-name";
    const auto firefox = dir.path() / "firefox";
    fs::create_symlink(PELLMARK_TEST_HELPER, long_name);
    fs::create_symlink(PELLMARK_TEST_HELPER, firefox);

    testing::HelperProcesses helpers(testing::Orphans::goToTheSystem);
    const auto widened = helpers.startAs(long_name.string(), {long_name.string()});
    const auto renamed = helpers.startAs(
        firefox.string(),
        {firefox.string(), "-contentproc", std::string(250, 'x'), "--type=renderer"},
        {{"COMM", "Isolated Web Co"}});
    const auto list = inventory_now();

    const ProcInfo* w = find_pid(list, widened.pid());
    ASSERT_NE(w, nullptr);
    EXPECT_EQ(w->name, "pellmark-long-process-name");

    const ProcInfo* r = find_pid(list, renamed.pid());
    ASSERT_NE(r, nullptr);
    EXPECT_EQ(r->name, "Isolated Web Co");
    EXPECT_EQ(r->exe, "firefox");
    EXPECT_TRUE(r->renderer_arg);

    // Heaviest first.
    for (std::size_t i = 1; i < list.size(); ++i) EXPECT_GE(list[i - 1].mb, list[i].mb);
}

TEST(InventoryOnThisMachine, FootprintCountsPrivateMemory) {
    // 64 MiB of touched private memory in this very process.
    std::vector<char> block(64u << 20);
    for (std::size_t i = 0; i < block.size(); i += 4096) block[i] = static_cast<char>(i | 1);
    volatile char sink = block[block.size() / 2];
    (void)sink;
    const auto list = inventory_now();
    const ProcInfo* self = find_pid(list, static_cast<std::int32_t>(::getpid()));
    ASSERT_NE(self, nullptr);
    EXPECT_GE(self->mb, 64u);
}

TEST(InventoryOnThisMachine, DetachedProcessIsAdopted) {
    testing::HelperProcesses helpers(testing::Orphans::goToTheSystem);
    const auto detached =
        helpers.startAs(PELLMARK_TEST_HELPER, {"leftover-runtime", "script.js"}, {{"DETACH", "1"}});
    const auto list = inventory_now();
    const ProcInfo* p = find_pid(list, detached.pid());
    ASSERT_NE(p, nullptr);
    EXPECT_NE(p->ppid, static_cast<std::int32_t>(::getpid()));
    if (p->ppid == 1) {
        EXPECT_TRUE(p->adopted);
    } else {
        GTEST_SKIP() << "adopted by subreaper " << p->ppid << ", not pid 1";
    }
}

TEST(SnapshotOnThisMachine, RamTotalMatchesMeminfo) {
    std::ifstream meminfo("/proc/meminfo");
    std::string key;
    std::uint64_t kb = 0;
    while (meminfo >> key) {
        if (key == "MemTotal:") {
            meminfo >> kb;
            break;
        }
        meminfo.ignore(1 << 10, '\n');
    }
    ASSERT_GT(kb, 0u);
    auto probe = make_system_probe();
    const auto snap = take_snapshot(*probe);
    ASSERT_TRUE(snap.ok());
    EXPECT_EQ(snap.value().ram_total_mb, kb >> 10);
    EXPECT_LE(snap.value().ram_used_mb, snap.value().ram_total_mb);
    EXPECT_GE(snap.value().ncpu, 1u);
    EXPECT_FALSE(snap.value().processes.empty());
    EXPECT_EQ(snap.value().process_names.size(), snap.value().processes.size());
}

}  // namespace
}  // namespace tarnwick

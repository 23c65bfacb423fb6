#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/platform.h"

namespace tarnwick {

// The /proc/meminfo lines the engine reads, in kB as the kernel writes them.
struct MeminfoKb {
    std::optional<std::uint64_t> mem_total, mem_available, swap_total, swap_free, zswap;
};
MeminfoKb parse_meminfo(std::string_view text);

// The ten-second averages of /proc/pressure/memory; absent when the text has no such line.
struct MemoryPsi {
    double some_avg10 = 0.0;
    double full_avg10 = 0.0;
};
std::optional<MemoryPsi> parse_memory_psi(std::string_view text);

// The kernel pressure level from PSI (4 critical, 2 warning, 1 normal); always 1 while at
// least half of RAM is available, since PSI alone raises false alarms then.
std::uint8_t pressure_level_from_psi(const MemoryPsi& psi, std::uint64_t available_kb,
                                     std::uint64_t total_kb);

// "pgmajfault" of /proc/vmstat.
std::optional<std::uint64_t> parse_vmstat_pgmajfault(std::string_view text);

// Memory used by one zram device: the third field of its mm_stat, in bytes.
std::optional<std::uint64_t> parse_zram_mm_stat(std::string_view text);

// All memory figures, from files under `proc_root` (normally "/proc") and `sys_root`
// (normally "/sys"), plus getloadavg and the CPUs this process may use.
MemoryFacts read_linux_memory(const std::string& proc_root, const std::string& sys_root);

// The memory figures of the cgroup v2 scopes each group's processes run in: processes' cgroups
// from `proc_root`, the hierarchy under `cgroup_root` (normally "/sys/fs/cgroup"). Empty figures
// where the memory controller is not on a unified hierarchy.
std::vector<GroupMemoryFacts> read_linux_group_memory(
    const std::string& proc_root, const std::string& cgroup_root,
    const std::vector<std::vector<std::int32_t>>& groups);

}  // namespace tarnwick
